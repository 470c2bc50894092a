// StorageProvider: IStorageProvider over the platform's local settings container and the file system
// provider.
//
// Settings: every settings call takes the one settings lock ("__ApplicationSettings") and runs on the
// caller's thread; the container persists itself (see ApplicationDataContainerSettings).
//
// Files: a read opens the file if it exists and deserializes it, on the thread pool; whatever fails
// gives the type's default. A write waits for the writes to the same key that were asked for before it,
// then makes attempts: each attempt replaces the file through a temporary file (or deletes it for a
// default value), so a failure or a crash leaves the old content whole. While the storage is
// suspended no attempt starts; held-back writes go on after ActivateStorage. An attempt that fails is
// retried after a growing delay (FirstRetryDelay, doubling, on the default clock), at most
// MaxWriteAttempts attempts in all; then the write gives up: its task fails with the last failure, which
// also goes to the write-failure handler when one is set, else to the logger when one is bound. Writes
// never wait for a reactivation that is not coming.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/files/IFileSystemProvider.h"
#include "foundation/storage/IStorageProvider.h"
#include "foundation/threading/AsyncLock.h"
#include "platform/async/TaskCompletionSource.h"

namespace tarvolin::foundation::storage {

class StorageProvider : public IStorageProvider {
 public:
  static constexpr const char* StorageSettingsFileName = "__ApplicationSettings";
  static constexpr int MaxWriteAttempts = 5;
  static constexpr std::chrono::milliseconds FirstRetryDelay{200};

  /// Takes the file system provider from the common factory.
  StorageProvider();
  explicit StorageProvider(std::shared_ptr<files::IFileSystemProvider> fileSystemProvider);

  std::shared_ptr<serialization::ISerializer> Serializer() const override;
  void SetSerializer(std::shared_ptr<serialization::ISerializer> value) override;

  bool DeleteFromSetting(const std::string& key) override;
  platform::async::Task<bool> DeleteFromFileAsync(std::string fileName) override;
  platform::async::Task<std::vector<std::string>> FindKeysAsync(std::string searchPattern) override;
  /// Blocks the calling thread until the attempts in flight have ended; raises the first failure
  /// among them. A second call while suspended changes nothing but waiting again.
  void SuspendStorage() override;
  void ActivateStorage() override;

  platform::storage::PropertyValue ReadSettingValue(const std::string& key) override;
  void WriteSettingValue(const std::string& key, platform::storage::PropertyValue value) override;
  platform::async::Task<> ReadFileAsync(std::string fileName, Reader read) override;
  platform::async::Task<> WriteFileAsync(std::string fileName, Writer write) override;

  /// One write attempt of `value`, on the thread pool, with no retry and no suspension gate.
  template <typename T>
  platform::async::Task<> PerformWriteToFileAsync(std::string fileName, T value,
                                                  std::shared_ptr<serialization::ISerializer> serializer) {
    return PerformWriteAsync(std::move(fileName), MakeWriter<T>(std::move(value), std::move(serializer)));
  }

  /// Receives the failure of a write that has given up instead of the logger (called on the thread
  /// that gave up).
  void SetWriteFailureHandler(
      std::function<void(const std::string& fileName, std::exception_ptr failure)> handler);

 private:
  std::mutex& GetFileAccessLockObject(const std::string& filePath);
  std::shared_ptr<AsyncLock> GetWriteOrderLock(const std::string& fileName);
  platform::async::Task<> PerformWriteAsync(std::string fileName, Writer write);
  platform::async::Task<> ReadCoreAsync(std::string fileName, Reader read);
  platform::async::Task<> WriteLoopAsync(std::string fileName, Writer write,
                                         platform::async::Task<std::shared_ptr<AsyncLockReleaser>> turn);
  platform::async::Task<bool> CurrentReactivation();

  std::shared_ptr<files::IFileSystemProvider> fileSystemProvider_;
  std::mutex writesPendingLock_;
  std::mutex dictionaryLock_;
  std::map<std::string, std::unique_ptr<std::mutex>> fileAccessLocks_;
  std::atomic<bool> isApplicationClosed_{false};
  platform::async::TaskCompletionSource<bool> applicationReactivatedTaskSource_;
  std::vector<platform::async::Task<>> notCompletedWrites_;
  mutable std::mutex serializerLock_;
  std::shared_ptr<serialization::ISerializer> serializer_;

  std::mutex writeOrderLock_;
  std::map<std::string, std::shared_ptr<AsyncLock>> writeOrder_;
  std::mutex handlerLock_;
  std::function<void(const std::string&, std::exception_ptr)> writeFailureHandler_;
};

}  // namespace tarvolin::foundation::storage
