// Shows the application's toasts as notifications of the desktop application (GNotification), which
// the desktop shows in its own way and keeps in its notification list. A click on one launches the
// application with the toast's launch argument, as a launch from outside would: the primary instance
// gets it through DesktopApplication::Launched ("folderToken=…" opens that folder).
#pragma once

#include <cstdint>

#include "platform/system/IToastPresenter.h"

namespace tarvolin::platform::window {

class DesktopApplication;

class NotificationPresenter final : public system::IToastPresenter {
 public:
  /// Sends through `application` (registered; it outlives the presenter).
  explicit NotificationPresenter(DesktopApplication& application);
  /// Called on the UI thread; each toast is a notification of its own.
  void Show(const std::shared_ptr<const system::ToastNotification>& toast) override;

 private:
  DesktopApplication& application_;
  std::uint64_t shown_ = 0;
};

}  // namespace tarvolin::platform::window
