/*
 * Passes an engine run's password request to a handler and blocks the asking thread until there is
 * an answer or the run is cancelled. The mutex guards the handlers and the remembered password but
 * is not held during the wait, so both can change meanwhile.
 */
#include "platform/archive/ArchivePasswordCallback.h"

#include <condition_variable>
#include <memory>

namespace tarvolin::platform::archive {

EventToken ArchivePasswordCallback::AddPasswordAsked(Handler handler) {
  std::lock_guard lock(mutex_);
  EventToken token = ++lastToken_;
  handlers_.emplace(token, std::move(handler));
  return token;
}

void ArchivePasswordCallback::RemovePasswordAsked(EventToken token) {
  std::lock_guard lock(mutex_);
  handlers_.erase(token);
}

void ArchivePasswordCallback::Reset() {
  std::lock_guard lock(mutex_);
  remembered_.reset();
}

std::optional<std::string> ArchivePasswordCallback::RememberedPassword() const {
  std::lock_guard lock(mutex_);
  return remembered_;
}

std::optional<std::string> ArchivePasswordCallback::Ask(const async::CancellationToken& cancellation) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    if (handlers_.empty()) return std::nullopt;
    // Tokens only grow, so the last entry is the handler added latest. It is copied to be called
    // outside the lock.
    handler = handlers_.rbegin()->second;
  }
  // The dialog may stay open for a long time: the worker sleeps until the answer comes or the run is
  // cancelled, whichever is first; both wake it.
  struct Wake {
    std::mutex mutex;
    std::condition_variable signal;
    bool woken = false;
    void Set() {
      {
        std::lock_guard lock(mutex);
        woken = true;
      }
      signal.notify_all();
    }
  };
  std::string answer;
  try {
    async::Task<std::string> task = handler();
    if (!task.IsValid()) return std::nullopt;
    // Shared because the task may complete after a cancelled Ask() has returned, and its callback
    // still needs the object.
    auto wake = std::make_shared<Wake>();
    task.State()->OnCompleted([wake] { wake->Set(); });
    auto registration = cancellation.Register([wake] { wake->Set(); });
    {
      std::unique_lock lock(wake->mutex);
      // The flag keeps a wake-up that came before the wait.
      wake->signal.wait(lock, [&] { return wake->woken; });
    }
    // After a cancellation the task is normally unfinished, which counts as a refusal.
    if (!task.IsCompletedSuccessfully()) return std::nullopt;
    answer = task.Get();
  } catch (...) {
    return std::nullopt;
  }
  if (answer.empty()) return std::nullopt;
  std::lock_guard lock(mutex_);
  remembered_ = answer;
  return answer;
}

}  // namespace tarvolin::platform::archive
