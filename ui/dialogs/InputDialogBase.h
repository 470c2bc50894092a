// What the application's masked-input dialogs share: a templated control that, while shown, leaves its
// place in the page for a popup covering the hosting panel, creates one button per label, plays its
// open and close states, moves up above the on-screen keyboard, fits its boxes to the window and
// completes with the label of the button that closed it (or the cancel label on Escape, a light-dismiss
// tap or PressCancelButton). What a click on a button means is left to each dialog.
//
// CancelButton and AcceptButton count as not set while empty; without CancelButton the last of two or
// more buttons cancels.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/Task.h"
#include "platform/async/TaskCompletionSource.h"
#include "platform/core/Event.h"
#include "platform/ui/Border.h"
#include "platform/ui/Brush.h"
#include "platform/ui/Button.h"
#include "platform/ui/ContentControl.h"
#include "platform/ui/Control.h"
#include "platform/ui/InputEventArgs.h"
#include "platform/ui/InputPane.h"
#include "platform/ui/Panel.h"
#include "platform/ui/PasswordBox.h"
#include "platform/ui/Popup.h"
#include "platform/ui/Style.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/UiEnums.h"
#include "platform/ui/Window.h"

namespace tarvolin::ui {

class InputDialogBase : public platform::ui::Control {
 public:
  using DependencyProperty = platform::ui::DependencyProperty;

  ~InputDialogBase() override;

  static const DependencyProperty* ButtonStyleProperty();
  static const DependencyProperty* InputTextProperty();
  static const DependencyProperty* IsWindowsPhoneProperty();
  static const DependencyProperty* AcceptButtonProperty();
  static const DependencyProperty* CancelButtonProperty();
  static const DependencyProperty* BackgroundScreenBrushProperty();
  static const DependencyProperty* TitleStyleProperty();
  static const DependencyProperty* TextStyleProperty();
  static const DependencyProperty* InputTextStyleProperty();
  static const DependencyProperty* IsLightDismissEnabledProperty();
  static const DependencyProperty* AwaitsCloseTransitionProperty();
  static const DependencyProperty* ButtonsPanelOrientationProperty();

  std::shared_ptr<platform::ui::Style> ButtonStyle() const;
  void SetButtonStyle(std::shared_ptr<platform::ui::Style> value);
  std::string InputText() const { return Get<std::string>(InputTextProperty()); }
  void SetInputText(std::string value) { Set(InputTextProperty(), std::move(value)); }
  bool IsWindowsPhone() const { return Get<bool>(IsWindowsPhoneProperty()); }
  void SetIsWindowsPhone(bool value) { Set(IsWindowsPhoneProperty(), value); }
  std::string AcceptButton() const { return Get<std::string>(AcceptButtonProperty()); }
  void SetAcceptButton(std::string value) { Set(AcceptButtonProperty(), std::move(value)); }
  std::string CancelButton() const { return Get<std::string>(CancelButtonProperty()); }
  void SetCancelButton(std::string value) { Set(CancelButtonProperty(), std::move(value)); }
  std::shared_ptr<platform::ui::Brush> BackgroundScreenBrush() const;
  void SetBackgroundScreenBrush(std::shared_ptr<platform::ui::Brush> value);
  std::shared_ptr<platform::ui::Style> TitleStyle() const;
  void SetTitleStyle(std::shared_ptr<platform::ui::Style> value);
  std::shared_ptr<platform::ui::Style> TextStyle() const;
  void SetTextStyle(std::shared_ptr<platform::ui::Style> value);
  std::shared_ptr<platform::ui::Style> InputTextStyle() const;
  void SetInputTextStyle(std::shared_ptr<platform::ui::Style> value);
  bool IsLightDismissEnabled() const { return Get<bool>(IsLightDismissEnabledProperty()); }
  void SetIsLightDismissEnabled(bool value) { Set(IsLightDismissEnabledProperty(), value); }
  bool AwaitsCloseTransition() const { return Get<bool>(AwaitsCloseTransitionProperty()); }
  void SetAwaitsCloseTransition(bool value) { Set(AwaitsCloseTransitionProperty(), value); }
  platform::ui::Orientation ButtonsPanelOrientation() const {
    return Get<platform::ui::Orientation>(ButtonsPanelOrientationProperty());
  }
  void SetButtonsPanelOrientation(platform::ui::Orientation value) { Set(ButtonsPanelOrientationProperty(), value); }

  /// Completes the current show as a dismissal (with the cancel label); nothing before the first show
  /// or after the show already completed. UI thread.
  void PressCancelButton();
  /// What a dismissal (Esc, PressCancelButton, a light-dismiss tap) completes with: CancelButton, else
  /// the last of two or more buttons of the current show; empty when there is none.
  std::string CancelLabel() const;

  /// True from the start of a show until its closing has finished.
  bool IsShown() const { return _shown; }
  /// The buttons of the current show, in label order.
  const std::vector<std::shared_ptr<platform::ui::Button>>& Buttons() const { return _buttons; }

  /// "Snapped", "FullScreenPortrait" or "FullScreenLandscape" for the current window.
  static std::string DetermineState();

 protected:
  explicit InputDialogBase(const std::string& styleKey);

  /// Shows the dialog with one button per label and completes with the label that closed it.
  /// `assignLabels` runs once the show is accepted, before anything else changes. UI thread.
  platform::async::Task<std::string> ShowCoreAsync(std::string title, std::string text,
                                                   std::vector<std::string> labels,
                                                   std::function<void()> assignLabels);
  /// Completes the current show with `label` (the first completion of a show wins).
  void Complete(const std::string& label);
  /// Gives the focus to the button labelled `label` (the first button when there is none such).
  void FocusButtonLabelled(const std::string& label);
  /// Enter and Escape typed in an input box move the focus to the accept and cancel buttons.
  void OnInputBoxKeyUp(platform::ui::KeyRoutedEventArgs& args);

  void OnApplyTemplate() override;
  void OnPropertyChanged(const platform::ui::DependencyPropertyChangedEventArgs& args) override;

  /// The input boxes the window size fits (the first one measures the buttons).
  virtual std::vector<std::shared_ptr<platform::ui::PasswordBox>> InputBoxes() const = 0;
  /// A created button was clicked.
  virtual void OnButtonClick(const std::string& label) = 0;
  /// The parts were looked up; subscribe what the dialog needs of them.
  virtual void OnTemplatePartsReady() {}

  std::shared_ptr<platform::ui::Panel> _layoutRoot;
  std::shared_ptr<platform::ui::Border> _contentBorder;
  std::shared_ptr<platform::ui::TextBlock> _titleTextBlock;
  std::shared_ptr<platform::ui::TextBlock> _textTextBlock;
  std::shared_ptr<platform::ui::Panel> _buttonsPanel;
  std::string primaryLabel;

 private:
  struct CreatedButton {
    std::shared_ptr<platform::ui::Button> button;
    platform::EventToken click = 0;
    platform::EventToken keyUp = 0;
  };

  platform::async::Task<> CloseAsync();
  void OnLoaded();
  void OnCurrentSizeChanged();
  void OnGlobalKeyUp(platform::ui::KeyRoutedEventArgs& args);
  void OnLayoutRootTapped(platform::ui::TappedRoutedEventArgs& args);
  void OnContentBorderTapped(platform::ui::TappedRoutedEventArgs& args);
  void OnInputPaneShowing(const platform::ui::InputPaneVisibilityEventArgs& args);
  void OnInputPaneHiding();
  void ResizeLayoutRoot();
  std::shared_ptr<platform::ui::FrameworkElement> Host() const;
  void UnsubscribeInputPane();

  bool _shown = false;
  std::optional<platform::async::TaskCompletionSource<std::string>> _dismissTaskSource;
  std::vector<std::shared_ptr<platform::ui::Button>> _buttons;
  std::vector<CreatedButton> _buttonHandlers;
  std::shared_ptr<platform::ui::Popup> _dialogPopup;
  std::shared_ptr<platform::ui::Panel> _parentPanel;
  std::shared_ptr<platform::ui::ContentControl> _parentContentControl;
  std::shared_ptr<platform::ui::Panel> _temporaryParentPanel;
  platform::EventToken hostSizeToken_ = 0;
  std::weak_ptr<platform::ui::UIElement> keyUpSource_;
  platform::EventToken keyUpToken_ = 0;
  std::weak_ptr<platform::ui::Window> paneWindow_;
  platform::EventToken paneShowingToken_ = 0;
  platform::EventToken paneHidingToken_ = 0;
  std::weak_ptr<platform::ui::Window> window_;
  platform::EventToken windowSizeToken_ = 0;
  std::weak_ptr<platform::ui::Panel> tappedLayoutRoot_;
  platform::EventToken layoutRootTapToken_ = 0;
  std::weak_ptr<platform::ui::Border> tappedContentBorder_;
  platform::EventToken contentBorderTapToken_ = 0;
};

}  // namespace tarvolin::ui
