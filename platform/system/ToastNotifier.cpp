/*
 * Delivers a toast, on the calling thread, to a snapshot of the registered presenters.
 */
#include "platform/system/ToastNotifier.h"

#include <exception>

#include "platform/system/ToastNotificationManager.h"

namespace tarvolin::platform::system {

void ToastNotifier::Show(const std::shared_ptr<const ToastNotification>& toast) const {
  if (!toast) return;
  std::exception_ptr firstFailure;
  for (const auto& presenter : ToastNotificationManager::Presenters()) {
    try {
      presenter->Show(toast);
    } catch (...) {
      // If the first and third presenters throw, the first one's exception is rethrown after the
      // loop and the third's is dropped.
      if (!firstFailure) firstFailure = std::current_exception();
    }
  }
  if (firstFailure) std::rethrow_exception(firstFailure);
}

}  // namespace tarvolin::platform::system
