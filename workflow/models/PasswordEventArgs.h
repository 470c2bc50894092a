// Arguments of the engine's password request. A handler answers by completing PasswordTaskSource with
// the password the user entered, at once or later from any thread; the engine's run waits for that
// answer (or for its own cancellation). The source is a shared handle: the first completion wins, so
// with several handlers added only one answer counts; an empty text refuses, and a source that every
// handler dropped without completing fails as a broken promise, which the engine takes as a refusal.
#pragma once

#include <string>

#include "platform/async/TaskCompletionSource.h"
#include "platform/core/EventArgs.h"

namespace tarvolin::workflow {

class PasswordEventArgs : public platform::EventArgs {
 public:
  PasswordEventArgs() = default;
  explicit PasswordEventArgs(platform::async::TaskCompletionSource<std::string> source)
      : PasswordTaskSource(std::move(source)) {}

  platform::async::TaskCompletionSource<std::string> PasswordTaskSource;
};

using PasswordEventHandler = platform::EventHandler<PasswordEventArgs>;

}  // namespace tarvolin::workflow
