/*
 * Creates push channels through whatever source sits in a mutex-guarded slot, and answers with a
 * faulted task when the slot is empty.
 */
#include "platform/system/PushNotificationChannelManager.h"

#include <mutex>

namespace tarvolin::platform::system {

namespace {
std::mutex channelSourceMutex;
PushNotificationChannelManager::ChannelSource& ChannelSourceSlot() {
  static PushNotificationChannelManager::ChannelSource source;
  return source;
}

async::Task<PushNotificationChannel> NoPushChannel() {
  throw PushChannelUnavailableException("This system has no push notification service.");
  // Never reached, but co_return makes this a coroutine, so the exception faults the task.
  co_return PushNotificationChannel{};
}
}  // namespace

async::Task<PushNotificationChannel> PushNotificationChannelManager::CreatePushNotificationChannelForApplicationAsync() {
  ChannelSource source;
  {
    std::lock_guard lock(channelSourceMutex);
    source = ChannelSourceSlot();
  }
  // The copied source is called after the lock is released, so it may itself call
  // SetChannelSource.
  if (!source) return NoPushChannel();
  return source();
}

void PushNotificationChannelManager::SetChannelSource(ChannelSource source) {
  std::lock_guard lock(channelSourceMutex);
  ChannelSourceSlot() = std::move(source);
}

}  // namespace tarvolin::platform::system
