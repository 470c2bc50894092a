// Arguments of the engine's password request. The handler answers by completing PasswordTaskSource with
// the password the user entered; the engine thread waits on the matching future until then. The promise
// is shared so that the handler may complete it later, from another thread, after the call returned.
#pragma once

#include <future>
#include <memory>
#include <string>

#include "platform/core/EventArgs.h"

namespace tarvolin::workflow {

class PasswordEventArgs : public platform::EventArgs {
 public:
  PasswordEventArgs() : PasswordTaskSource(std::make_shared<std::promise<std::string>>()) {}
  explicit PasswordEventArgs(std::shared_ptr<std::promise<std::string>> source)
      : PasswordTaskSource(std::move(source)) {}

  /// Completed once, from any thread; completing it twice throws std::future_error.
  std::shared_ptr<std::promise<std::string>> PasswordTaskSource;
};

using PasswordEventHandler = platform::EventHandler<PasswordEventArgs>;

}  // namespace tarvolin::workflow
