/*
 * Holds one process-wide source in a function-local static guarded by a mutex.
 */
#include "platform/system/NetworkInformation.h"

#include <mutex>

#include "platform/system/LinuxNetworkInformation.h"

namespace tarvolin::platform::system {

namespace {
std::mutex& SourceMutex() {
  static std::mutex mutex;
  return mutex;
}
std::shared_ptr<INetworkInformation>& Source() {
  static std::shared_ptr<INetworkInformation> source;
  return source;
}
}  // namespace

std::shared_ptr<INetworkInformation> NetworkInformation::Current() {
  std::lock_guard lock(SourceMutex());
  // Creation happens under the lock, so two first callers cannot each build a source. Callers keep
  // the pointer they got even if SetCurrent later swaps the slot.
  if (!Source()) Source() = std::make_shared<LinuxNetworkInformation>();
  return Source();
}

void NetworkInformation::SetCurrent(std::shared_ptr<INetworkInformation> source) {
  std::lock_guard lock(SourceMutex());
  Source() = std::move(source);
}

}  // namespace tarvolin::platform::system
