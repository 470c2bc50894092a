#include "platform/archive/ArchivePasswordCallback.h"

#include <chrono>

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

std::optional<std::string> ArchivePasswordCallback::Ask(const std::atomic<bool>& canceled) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    if (handlers_.empty()) return std::nullopt;
    handler = handlers_.rbegin()->second;
  }
  std::string answer;
  try {
    std::future<std::string> future = handler();
    if (!future.valid()) return std::nullopt;
    // The dialog may stay open for a long time; the wait is sliced only so that cancelling the run
    // releases the worker.
    while (future.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
      if (canceled.load()) return std::nullopt;
    answer = future.get();
  } catch (...) {
    return std::nullopt;
  }
  if (answer.empty()) return std::nullopt;
  std::lock_guard lock(mutex_);
  remembered_ = answer;
  return answer;
}

}  // namespace tarvolin::platform::archive
