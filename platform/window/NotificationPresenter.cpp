/*
 * Turns a toast's first two texts and its launch argument into one desktop notification.
 */
#include "platform/window/NotificationPresenter.h"

#include <string>

#include "platform/system/ToastNotification.h"
#include "platform/window/DesktopApplication.h"

namespace tarvolin::platform::window {

NotificationPresenter::NotificationPresenter(DesktopApplication& application) : application_(application) {}

void NotificationPresenter::Show(const std::shared_ptr<const system::ToastNotification>& toast) {
  if (!toast || toast->TextCount() == 0) return;
  std::string body = toast->TextCount() > 1 ? toast->Text(1) : std::string();
  // The counter makes each id new (toast-1, toast-2), so a later toast doesn't replace an earlier
  // one.
  application_.SendNotification("toast-" + std::to_string(++shown_), toast->Text(0), body, toast->Launch());
}

}  // namespace tarvolin::platform::window
