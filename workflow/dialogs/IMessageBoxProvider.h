// The service view models show modal message boxes through: a message with an optional title and
// either a single "Ok" button or buttons of the caller's own. Requests never overlap on screen; each
// caller awaits its own answer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/async/Task.h"
#include "workflow/dialogs/CustomButton.h"

namespace tarvolin::workflow {

class IMessageBoxProvider {
 public:
  virtual ~IMessageBoxProvider() = default;

  /// Shows `message` untitled with an "Ok" button; completes when it was closed. UI thread.
  virtual platform::async::Task<> ShowAsync(std::string message) = 0;
  /// Shows `message` under `title` with an "Ok" button; completes when it was closed. UI thread.
  virtual platform::async::Task<> ShowAsync(std::string message, std::string title) = 0;
  /// Shows `message` under `title` with `buttons`; completes with the button the user chose, the last
  /// button when the box was closed without a choice, or null for an empty list. UI thread.
  virtual platform::async::Task<std::shared_ptr<CustomButton>> ShowAsync(
      std::string message, std::string title, std::vector<std::shared_ptr<CustomButton>> buttons) = 0;
};

}  // namespace tarvolin::workflow
