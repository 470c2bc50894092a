// A notice the user has to confirm: a title, a message and one confirm button, shown in a popup that
// covers the first panel of the window's content and dims what is behind it. ShowAsync completes once
// the user confirmed (the button or Enter) and the closing transition has played. Escape and every
// other key that reaches the window while the dialog is shown are swallowed. The look comes from the
// template (a default one is registered with the class); it must provide "LayoutRoot" (a panel holding
// the "PopupStates" group with "OpenPopupState" and "ClosedPopupState"), "ConfirmButton",
// "TitleTextBlock" and "MessageTextBlock". Each use creates a new dialog; one may be shown again after
// it closed. UI thread only.
#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/Task.h"
#include "platform/async/TaskCompletionSource.h"
#include "platform/core/Event.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Popup.h"
#include "platform/ui/Style.h"
#include "platform/ui/TextBlock.h"
#include "workflow/dialogs/INotificationDialog.h"

namespace tarvolin::ui {

class NotificationDialog : public platform::ui::Control, public workflow::INotificationDialog {
 public:
  /// The key the default look is registered under.
  static constexpr const char* DefaultStyleKeyName = "Tarvolin.NotificationDialog";

  NotificationDialog();
  ~NotificationDialog() override;

  /// Shows the dialog and completes after the user confirmed and the dialog closed. Fails with
  /// InvalidOperationException when the dialog is already shown, or when the window's content holds no
  /// panel to host it (then nothing has changed). UI thread.
  platform::async::Task<> ShowAsync(std::string title, std::string message, std::string buttonText) override;
  /// Plays the closing transition and takes the dialog off the screen; a ShowAsync still waiting for
  /// the user then completes. Fails with InvalidOperationException when the dialog isn't shown; while a
  /// close is already under way, completes with it. UI thread.
  platform::async::Task<> CloseAsync();
  /// Confirms the dialog, as its button does; nothing when it is not waiting for the user.
  void SetResult();

  bool IsShowing() const { return isShowing_; }

 protected:
  void OnApplyTemplate() override;

 private:
  void OnConfirmButtonClick(const std::any& sender, const platform::ui::RoutedEventArgs& args);
  void OnGlobalKeyUp(const std::any& sender, platform::ui::KeyRoutedEventArgs& args);
  void OnParentSizeChanged(const std::any& sender, const platform::ui::SizeChangedEventArgs& args);
  void ResizeLayoutRoot();
  platform::async::Task<> CloseCoreAsync();

  std::shared_ptr<platform::ui::Panel> layoutRoot_;
  std::shared_ptr<platform::ui::Button> confirmButton_;
  std::shared_ptr<platform::ui::TextBlock> titleTextBlock_;
  std::shared_ptr<platform::ui::TextBlock> messageTextBlock_;
  bool isShowing_ = false;
  std::optional<platform::async::TaskCompletionSource<>> dismissTaskSource_;
  std::shared_ptr<platform::ui::Popup> dialogPopup_;
  std::shared_ptr<platform::ui::Panel> parentPanel_;

  platform::EventToken confirmClickToken_ = 0;
  platform::EventToken parentSizeChangedToken_ = 0;
  std::optional<platform::async::Task<>> closing_;
};

}  // namespace tarvolin::ui
