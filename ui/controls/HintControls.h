// The hints of the pages: one hint bubble (HintControl); a row of four bubbles of equal width that is
// shown only on wide windows (HintsControl); a grid view with a hint area whose text shrinks and fades
// with the room it gets (HintableGridView); and the hint about the recent list that the user closes for
// good (ClosableHintControl). Their layout is markup ("Controls/HintControl.xaml" and so on); the code
// here adds the sizing, fading and closing rules. UI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextBlock.h"
#include "ui/controls/MarkupUserControl.h"

namespace tarvolin::ui {

/// One hint bubble: the border "ContentBorder" around the text block "ContentTextBlock".
class HintControl : public MarkupUserControl {
 public:
  static const platform::ui::DependencyProperty* AccentBrushProperty();
  static const platform::ui::DependencyProperty* TextProperty();
  HintControl();
  std::string Text() const { return Get<std::string>(TextProperty()); }
  void SetText(std::string value) { SetValue(TextProperty(), std::any(std::move(value))); }
};

/// The row of the four hints "Hint1" to "Hint4": collapsed while the window is narrower than
/// MinimumWindowWidth; every bubble as wide as the widest text seen so far (bubbles never shrink).
class HintsControl : public MarkupUserControl {
 public:
  static const platform::ui::DependencyProperty* IsNeedShowControlProperty();
  static constexpr double MinimumWindowWidth = 1100;

  HintsControl();
  bool IsNeedShowControl() const { return Get<bool>(IsNeedShowControlProperty()); }
  void SetIsNeedShowControl(bool value) { Set(IsNeedShowControlProperty(), value); }
  const std::vector<std::shared_ptr<HintControl>>& Hints() const { return hintsList_; }
  /// Widens every bubble when `hint`'s text is wider than any seen before.
  void InvalidateBordersWidth(HintControl& hint);

 private:
  void OnIsNeedShowChanged(bool show);
  void OnLayoutUpdated();
  void Subscribe();
  void Unsubscribe();

  std::vector<std::shared_ptr<HintControl>> hintsList_;
  double maxContentWidth_ = 0;
  platform::EventToken layoutToken_ = 0;
  std::vector<platform::EventToken> sizeTokens_;
};

/// A grid view ("ElementsGridView") with a hint area (the grid "HintGrid" holding the text block
/// "HintText"): the hint fades out while the area is lower than MinimumHintHeight and its text shrinks
/// while the area is narrower than MinimumHintWidth; each rule acts only when its threshold is crossed.
class HintableGridView : public MarkupUserControl {
 public:
  static const platform::ui::DependencyProperty* CustomPaddingProperty();
  static const platform::ui::DependencyProperty* CustomMarginProperty();
  static const platform::ui::DependencyProperty* ItemsSourceProperty();
  static const platform::ui::DependencyProperty* ItemTemplateSelectorProperty();
  static const platform::ui::DependencyProperty* HintLabelProperty();
  static const platform::ui::DependencyProperty* ItemsPanelProperty();
  static const platform::ui::DependencyProperty* ItemContainerStyleProperty();
  static const platform::ui::DependencyProperty* SelectedItemsProperty();
  static const platform::ui::DependencyProperty* IsHintVisibleProperty();
  static constexpr double MinimumHintHeight = 130;
  static constexpr double MinimumHintWidth = 810;
  static constexpr double SmallFontSize = 18;
  static constexpr double LargeFontSize = 30;

  HintableGridView();
  bool IsHiddenHint() const { return isHiddenHint_; }
  bool IsSmallFontSize() const { return isSmallFontSize_; }

 private:
  void OnHintGridSizeChanged(platform::ui::Grid& grid, platform::ui::Size size);
  void ShowHint(platform::ui::Grid& grid);
  void HideHint(platform::ui::Grid& grid);
  void FadeHint(platform::ui::Grid& grid, double opacity);
  void AnimateFontSize(platform::ui::TextBlock& text, double to);

  // The clock holds running storyboards weakly: the control keeps its own alive.
  std::shared_ptr<platform::ui::Storyboard> fade_;
  std::shared_ptr<platform::ui::Storyboard> fontSize_;
  bool isHiddenHint_ = false;
  bool isSmallFontSize_ = false;
};

/// The hint about the recent list: shown only while its content fits inside the window, until the user
/// closes it, which is stored under RecentHintKey and lasts across runs.
class ClosableHintControl : public MarkupUserControl {
 public:
  static constexpr const char* RecentHintKey = "RecentHintKey";
  ClosableHintControl();
  bool IsNeedVisible() const { return isNeedVisible_; }

 private:
  void OnLayoutUpdated();
  void OnCloseButtonTapped();

  bool isNeedVisible_ = false;
  std::shared_ptr<platform::ui::Storyboard> closing_;
};

}  // namespace tarvolin::ui
