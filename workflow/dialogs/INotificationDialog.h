// A notice the user confirms with its one button. The user interface provides it (bound in the
// factory, a new dialog per notice).
#pragma once

#include <string>

#include "platform/async/Task.h"

namespace tarvolin::workflow {

class INotificationDialog {
 public:
  virtual ~INotificationDialog() = default;
  /// Shows the notice and completes once the user confirmed it and it closed. UI thread.
  virtual platform::async::Task<> ShowAsync(std::string title, std::string text, std::string buttonText) = 0;
};

}  // namespace tarvolin::workflow
