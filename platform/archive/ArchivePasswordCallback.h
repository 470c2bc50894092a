// Where the engine gets passwords from. The application subscribes one handler to PasswordAsked; when a
// run meets an encrypted entry and no password is remembered, the engine calls the handler once for
// that run and blocks its own worker thread until the returned task completes (or the run is
// cancelled, which wakes the wait at once). A non-empty answer is remembered (for later runs too)
// until Reset; an empty answer, a failed task (a broken promise) or no handler at all count as refused. The callback also keeps the ArchiveError of the last run that used
// it, reset to NONE when a run starts. Shared by the application and the engine's workers; thread-safe.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/archive/ArchiveError.h"
#include "platform/async/Cancellation.h"
#include "platform/async/Task.h"
#include "platform/core/Event.h"

namespace tarvolin::platform::archive {

class ArchivePasswordCallback {
 public:
  /// Called on an engine worker thread; returns the task of the user's answer.
  using Handler = std::function<async::Task<std::string>()>;

  ArchivePasswordCallback() = default;
  ArchivePasswordCallback(const ArchivePasswordCallback&) = delete;
  ArchivePasswordCallback& operator=(const ArchivePasswordCallback&) = delete;

  /// Subscribes a handler; when several are subscribed, the latest one is asked.
  EventToken AddPasswordAsked(Handler handler);
  void RemovePasswordAsked(EventToken token);

  /// Forgets the remembered password, so the next run that needs one asks again.
  void Reset();
  ArchiveError LastExceptionErrorCode() const { return lastError_.load(); }

  // Engine side.
  std::optional<std::string> RememberedPassword() const;
  /// Asks the handler and waits for its answer, giving up (refused) as soon as `cancellation` is
  /// cancelled. Remembers a given password. Runs on the engine's worker thread.
  std::optional<std::string> Ask(const async::CancellationToken& cancellation);
  void SetLastExceptionErrorCode(ArchiveError code) { lastError_.store(code); }

 private:
  mutable std::mutex mutex_;
  std::map<EventToken, Handler> handlers_;
  EventToken lastToken_ = 0;
  std::optional<std::string> remembered_;
  std::atomic<ArchiveError> lastError_{ArchiveError::NONE};
};

}  // namespace tarvolin::platform::archive
