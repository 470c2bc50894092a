// Shows one element over the whole window in a popup of the window's host panel (the first panel of
// the window's content: the root control's layout grid, whose rows the popup spans), sized to the
// panel and following its size, until it is dismissed: by CloseOpenedPopup, or by Escape or the
// gamepad B button. One popup at a time can be dismissed through this class (the teaser queue shows one
// teaser at a time). UI thread.
#pragma once

#include <functional>
#include <memory>

#include "platform/async/Task.h"
#include "platform/ui/FrameworkElement.h"
#include "platform/ui/InputEventArgs.h"
#include "platform/ui/Panel.h"

namespace tarvolin::services::promotion::display {

class PopupExtensions {
 public:
  /// Shows `element` until dismissed, then runs `closedAction` and takes the popup down; completes
  /// after that, later on the UI thread than the dismissing call. Without an element or a host panel
  /// nothing is shown and the task completes at once (the closed action does not run).
  static platform::async::Task<> ShowInPopupAsync(std::shared_ptr<platform::ui::FrameworkElement> element,
                                                  std::function<void()> closedAction);
  /// Dismisses the open popup, if any; a second call changes nothing.
  static void CloseOpenedPopup();
  /// Whether a popup shown here is open.
  static bool IsPopupOpen();
  /// Whether `element` is on screen in the open popup and not yet dismissed.
  static bool IsShowing(const platform::ui::FrameworkElement& element);
  /// The panel that hosts popups inside `element`, or null.
  static std::shared_ptr<platform::ui::Panel> GetRootPanel(const std::shared_ptr<platform::ui::DependencyObject>& element);
  /// The window's key handler: Escape and the gamepad B button dismiss the popup.
  static void OnCoreWindowKeyDown(const std::any& sender, platform::ui::KeyRoutedEventArgs& args);
};

}  // namespace tarvolin::services::promotion::display
