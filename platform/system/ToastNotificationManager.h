// The process-wide side of toasts: the presenters that show them and the handler that launches the
// application when one is clicked. The application's start-up registers the presenters (the terminal
// presenter, a desktop notification where one is available) and the launch handler.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/IToastPresenter.h"
#include "platform/system/ToastNotifier.h"

namespace tarvolin::platform::system {

class ToastNotificationManager {
 public:
  static ToastNotifier CreateToastNotifier() { return {}; }

  /// Adds a presenter (once; adding it again changes nothing). Safe from any thread.
  static void AddPresenter(std::shared_ptr<IToastPresenter> presenter);
  static void RemovePresenter(const std::shared_ptr<IToastPresenter>& presenter);
  static std::vector<std::shared_ptr<IToastPresenter>> Presenters();

  /// Sets what a click on a toast does: launch the application with the toast's argument.
  static void SetLaunchHandler(std::function<void(const std::string& arguments)> handler);
  /// Runs the launch handler with `arguments` (nothing happens without a handler).
  static void LaunchApplication(const std::string& arguments);
};

}  // namespace tarvolin::platform::system
