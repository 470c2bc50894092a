/*
 * Looks once for a marker item in the music library and shares the result: the constructor stores
 * the look-up's task, and each query hands out that same task instead of searching again.
 */
#include "services/common/DeviceCheckerProvider.h"

#include "foundation/storage/IStorageProvider.h"
#include "platform/core/Exceptions.h"
#include "platform/storage/KnownFolders.h"

namespace tarvolin::services::common {

DeviceCheckerProvider::DeviceCheckerProvider() : checkTask_(CheckDeviceAsync()) {}

platform::async::Task<bool> DeviceCheckerProvider::IsTestDeviceAsync() { return checkTask_; }

platform::async::Task<bool> DeviceCheckerProvider::CheckDeviceAsync() {
  bool denied = false;
  try {
    auto looking = platform::storage::KnownFolders::MusicLibrary()->GetItemAsync(TestFileName);
    auto item = co_await looking.ConfigureAwait(false);
    co_return item != nullptr;
  } catch (const platform::UnauthorizedAccessException&) {
    denied = true;
  } catch (const std::exception&) {
    co_return false;
  }
  // The throw stands outside the try block, so the catch for std::exception can't turn it into
  // false and it reaches whoever awaits the task.
  if (denied && foundation::storage::detail::IsDebuggerAttached())
    throw platform::UnauthorizedAccessException(
        "Access denied to the Music Library. Please, include Music Library to capabilities for checkin test device");
  co_return false;
}

}  // namespace tarvolin::services::common
