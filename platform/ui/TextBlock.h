// Shows read-only text. Text is measured by the window's text measurer (the fixed-pitch rule unless
// the back end set another: each character FontSize / 2 wide and each line FontSize high, so 16-pixel
// text is one cell of 8 x 16). With TextWrapping::Wrap, lines break between words to fit the available
// width; with TextTrimming::CharacterEllipsis a line too wide ends in "…" when drawn, and with
// MiddleEllipsis it keeps its start and its end around a "…" (a path keeps its file name).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Brush.h"
#include "platform/ui/FrameworkElement.h"
#include "platform/ui/render/TextMeasurer.h"

namespace tarvolin::platform::ui {

enum class TextTrimming { None = 0, CharacterEllipsis = 1, WordEllipsis = 2, MiddleEllipsis = 3 };

class TextBlock : public FrameworkElement {
 public:
  TextBlock() = default;
  explicit TextBlock(std::string text) { SetText(std::move(text)); }

  static const DependencyProperty* TextProperty();
  static const DependencyProperty* FontSizeProperty();
  static const DependencyProperty* ForegroundProperty();
  static const DependencyProperty* TextWrappingProperty();
  static const DependencyProperty* PaddingProperty();
  static const DependencyProperty* FontWeightProperty();
  static const DependencyProperty* TextTrimmingProperty();
  static const DependencyProperty* TextAlignmentProperty();

  std::string Text() const { return Get<std::string>(TextProperty()); }
  void SetText(std::string value) { Set(TextProperty(), std::move(value)); }
  double FontSize() const { return Get<double>(FontSizeProperty()); }
  void SetFontSize(double value) { Set(FontSizeProperty(), value); }
  std::shared_ptr<Brush> Foreground() const { return Get<std::shared_ptr<Brush>>(ForegroundProperty()); }
  void SetForeground(std::shared_ptr<Brush> brush) { SetValue(ForegroundProperty(), std::any(std::move(brush))); }
  ui::TextWrapping TextWrapping() const { return Get<ui::TextWrapping>(TextWrappingProperty()); }
  void SetTextWrapping(ui::TextWrapping value) { Set(TextWrappingProperty(), value); }
  Thickness Padding() const { return Get<Thickness>(PaddingProperty()); }
  void SetPadding(Thickness value) { Set(PaddingProperty(), value); }
  render::FontWeight FontWeight() const { return Get<render::FontWeight>(FontWeightProperty()); }
  void SetFontWeight(render::FontWeight value) { Set(FontWeightProperty(), value); }
  ui::TextTrimming TextTrimming() const { return Get<ui::TextTrimming>(TextTrimmingProperty()); }
  void SetTextTrimming(ui::TextTrimming value) { Set(TextTrimmingProperty(), value); }
  /// Left, Center or Right (the horizontal alignment values) of each line inside the block.
  ui::HorizontalAlignment TextAlignment() const { return Get<ui::HorizontalAlignment>(TextAlignmentProperty()); }
  void SetTextAlignment(ui::HorizontalAlignment value) { Set(TextAlignmentProperty(), value); }

  /// The lines the text was broken into by the last measure.
  const std::vector<std::string>& Lines() const { return lines_; }

  /// The width of `text` at `fontSize` under the fixed-pitch rule.
  static double MeasureText(const std::string& text, double fontSize);
  /// `text` broken into lines no wider than `width` (one line when not wrapping).
  static std::vector<std::string> BreakLines(const std::string& text, double fontSize, double width, bool wrap);
  /// The same with `measurer`'s widths.
  static std::vector<std::string> BreakLines(const std::string& text, double fontSize, render::FontWeight weight,
                                             double width, bool wrap, const render::ITextMeasurer& measurer);
  /// The measurer of this element's window (the fixed-pitch one while it is in none).
  const render::ITextMeasurer& Measurer() const;

 protected:
  Size MeasureOverride(Size availableSize) override;

 private:
  std::vector<std::string> lines_;
};

}  // namespace tarvolin::platform::ui
