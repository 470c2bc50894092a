// The view's system back affordance: whether the title-bar back button is shown, and the back
// requests a person makes (the "back" key or the button). The presenter calls RequestBack; pages
// subscribe to BackRequested and mark a request handled once they went back.
#pragma once

#include <any>

#include "platform/core/Event.h"
#include "platform/core/EventArgs.h"

namespace tarvolin::platform::ui {

enum class AppViewBackButtonVisibility { Visible = 0, Collapsed = 1 };

class BackRequestedEventArgs : public EventArgs {
 public:
  bool Handled = false;
};

class SystemNavigationManager {
 public:
  /// The manager of the current view (one per process here). UI thread.
  static SystemNavigationManager& GetForCurrentView();

  ui::AppViewBackButtonVisibility AppViewBackButtonVisibility() const { return visibility_; }
  void SetAppViewBackButtonVisibility(ui::AppViewBackButtonVisibility visibility);
  /// Raises BackRequested; true when a handler marked it handled.
  bool RequestBack();

  /// Raised on the UI thread with the manager (SystemNavigationManager*) as sender.
  Event<const std::any&, BackRequestedEventArgs&> BackRequested;
  /// Raised when the back button's visibility changes.
  Event<const std::any&, const EventArgs&> VisibilityChanged;

 private:
  ui::AppViewBackButtonVisibility visibility_ = ui::AppViewBackButtonVisibility::Collapsed;
};

}  // namespace tarvolin::platform::ui
