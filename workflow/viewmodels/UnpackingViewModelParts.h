// What the files of the unpacking page's view model share and nothing else uses: the engine's password
// request as the view model answers it, the engine's limits as the messages name them, and the post to
// the user-interface thread.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "foundation/threading/SynchronizationContextProvider.h"
#include "platform/archive/EngineWorker.h"
#include "workflow/models/PasswordEventArgs.h"

namespace tarvolin::workflow {

/// The engine's password request as the view model answers it: completed once, and with a refusal
/// when nobody answered (the dialog failed, the page went, the posted work was dropped), so the engine
/// never waits for ever.
struct PasswordAnswer {
  explicit PasswordAnswer(PasswordEventArgs request) : args(std::move(request)) {}
  ~PasswordAnswer() { Set({}); }
  PasswordAnswer(const PasswordAnswer&) = delete;
  PasswordAnswer& operator=(const PasswordAnswer&) = delete;

  void Set(std::string text) {
    if (!done.exchange(true)) args.PasswordTaskSource.TrySetResult(std::move(text));
  }

  PasswordEventArgs args;
  std::atomic<bool> done{false};
};

namespace unpacking {

/// The engine's limits as the messages name them.
inline std::string EngineTimeLimitText() {
  return std::to_string(platform::archive::EngineWorker::SilenceLimit.count()) + " seconds";
}
inline std::string EngineMemoryLimitText() {
  return std::to_string(platform::archive::EngineWorker::AddressSpaceLimit() >> 20) + " MiB";
}

inline void PostToUi(std::function<void()> work) {
  foundation::SynchronizationContextProvider::UIThreadSyncContext()->Post(std::move(work));
}

}  // namespace unpacking

}  // namespace tarvolin::workflow
