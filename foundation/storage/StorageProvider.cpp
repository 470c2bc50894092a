// Every awaited task is held in a named variable first: GCC 12 can destroy temporaries of a co_await
// expression twice.

#include "foundation/storage/StorageProvider.h"

#include <algorithm>
#include <fstream>

#include "foundation/injection/Factory.h"
#include "foundation/logging/ILogger.h"
#include "foundation/serialization/JsonSerializer.h"
#include "foundation/storage/TaskContinuations.h"
#include "platform/async/Tasks.h"
#include "platform/storage/ApplicationData.h"

namespace tarvolin::foundation::storage {

namespace async = platform::async;
using platform::storage::PropertyValue;

namespace {
// Looked up anew on each use, so no reference to the container is kept between calls.
platform::storage::ApplicationDataContainerSettings& Values() {
  return platform::storage::ApplicationData::Current()->LocalSettings()->Values();
}
}  // namespace

// Uses the Linux process status, where a TracerPid of 0 means no tracer. "TracerPid:" is 10
// characters long, so the number is parsed from position 10, with stoi skipping the blank before
// it. If the file cannot be opened, the loop does not run and the answer is false.
bool detail::IsDebuggerAttached() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("TracerPid:", 0) == 0) return std::stoi(line.substr(10)) != 0;
  return false;
}

StorageProvider::StorageProvider()
    : StorageProvider(Factory::CommonFactory().GetInstance<files::IFileSystemProvider>()) {}

StorageProvider::StorageProvider(std::shared_ptr<files::IFileSystemProvider> fileSystemProvider)
    : fileSystemProvider_(std::move(fileSystemProvider)),
      serializer_(std::make_shared<serialization::JsonSerializer>()) {
  if (!fileSystemProvider_) throw platform::ArgumentNullException("fileSystemProvider");
}

// Returns a shared pointer copied under the lock, so an operation that has fetched its serializer
// keeps it even if SetSerializer replaces it before the file work runs.
std::shared_ptr<serialization::ISerializer> StorageProvider::Serializer() const {
  std::lock_guard lock(serializerLock_);
  return serializer_;
}

void StorageProvider::SetSerializer(std::shared_ptr<serialization::ISerializer> value) {
  std::lock_guard lock(serializerLock_);
  serializer_ = std::move(value);
}

// Setting an empty handler brings back the fallback in WriteLoopAsync, which reports to the bound
// logger.
void StorageProvider::SetWriteFailureHandler(
    std::function<void(const std::string&, std::exception_ptr)> handler) {
  std::lock_guard lock(handlerLock_);
  writeFailureHandler_ = std::move(handler);
}

// The dictionary lock covers only finding or creating the entry; the caller locks the returned
// mutex itself. Each mutex sits behind a pointer, so the reference stays valid as entries are
// added.
std::mutex& StorageProvider::GetFileAccessLockObject(const std::string& filePath) {
  if (filePath.empty()) throw platform::ArgumentNullException("filePath");
  std::lock_guard lock(dictionaryLock_);
  auto& entry = fileAccessLocks_[filePath];
  if (!entry) entry = std::make_unique<std::mutex>();
  return *entry;
}

// Failures are not caught here; ReadFromSettings decides whether they become a default value or
// reach the caller.
PropertyValue StorageProvider::ReadSettingValue(const std::string& key) {
  std::lock_guard lock(GetFileAccessLockObject(StorageSettingsFileName));
  return Values().Lookup(key);
}

void StorageProvider::WriteSettingValue(const std::string& key, PropertyValue value) {
  try {
    std::lock_guard lock(GetFileAccessLockObject(StorageSettingsFileName));
    Values().Insert(key, std::move(value));
  } catch (...) {
    // The container refused the value; the setting stays as it was.
  }
}

bool StorageProvider::DeleteFromSetting(const std::string& key) {
  try {
    std::lock_guard lock(GetFileAccessLockObject(StorageSettingsFileName));
    return Values().Remove(key);
  } catch (...) {
    // False therefore means either that no entry was removed or that the removal failed.
    return false;
  }
}

// The lambda captures `this`, so the provider must outlive the read.
async::Task<> StorageProvider::ReadFileAsync(std::string fileName, Reader read) {
  return async::Run([this, fileName = std::move(fileName), read = std::move(read)]() mutable {
    return ReadCoreAsync(std::move(fileName), std::move(read));
  });
}

async::Task<> StorageProvider::ReadCoreAsync(std::string fileName, Reader read) {
  try {
    auto opening = fileSystemProvider_->OpenFileAsync(fileName, files::FileMode::OpenIfExist);
    auto stream = co_await opening.ConfigureAwait(false);
    // With no stream the reader is not called and the read still completes normally.
    if (stream) {
      try {
        read(*stream);
      } catch (...) {
        // The stream is disposed on the failure path too; the rethrown exception then ends in the
        // outer catch.
        stream->Dispose();
        throw;
      }
      stream->Dispose();
    }
  } catch (...) {
    // Missing, unreadable or corrupt: the reader keeps the type's default.
  }
}

async::Task<> StorageProvider::PerformWriteAsync(std::string fileName, Writer write) {
  // Holds the file system provider by shared pointer rather than through `this`, so it stays alive
  // for the whole attempt.
  return async::Run([provider = fileSystemProvider_, fileName = std::move(fileName),
                     write = std::move(write)]() mutable -> async::Task<> {
    // An empty writer means the value was a default one, so the file is deleted; the continuation
    // drops the bool to fit the plain task type.
    if (!write) return detail::Then(provider->DeleteFileAsync(std::move(fileName)), [](bool) {});
    return provider->ReplaceFileAsync(std::move(fileName), std::move(write));
  });
}

// Gives one lock per file name, so writes to different files do not wait for each other.
std::shared_ptr<AsyncLock> StorageProvider::GetWriteOrderLock(const std::string& fileName) {
  std::lock_guard lock(writeOrderLock_);
  auto& entry = writeOrder_[fileName];
  if (!entry) entry = std::make_shared<AsyncLock>();
  return entry;
}

async::Task<bool> StorageProvider::CurrentReactivation() {
  std::lock_guard lock(writesPendingLock_);
  return applicationReactivatedTaskSource_.GetTask();
}

async::Task<> StorageProvider::WriteFileAsync(std::string fileName, Writer write) {
  // The turn is asked for here, on the caller's thread, so writes to one key queue in call order.
  auto turn = GetWriteOrderLock(fileName)->LockAsync();
  return WriteLoopAsync(std::move(fileName), std::move(write), std::move(turn));
}

async::Task<> StorageProvider::WriteLoopAsync(std::string fileName, Writer write,
                                              async::Task<std::shared_ptr<AsyncLockReleaser>> turn) {
  // The turn is held until this coroutine ends, through retries and suspensions, so a later write
  // to the same file cannot overtake this one.
  auto releaser = co_await turn.ConfigureAwait(false);
  int failures = 0;
  for (;;) {
    // Checked on each pass, so a retry that comes due after a suspension is held back as well.
    if (!isApplicationClosed_.load()) {
      // Name and writer are passed as copies, because a further attempt needs them again.
      auto attempt = PerformWriteAsync(fileName, write);
      {
        std::lock_guard lock(writesPendingLock_);
        // Registered so that SuspendStorage can wait for the attempt.
        notCompletedWrites_.push_back(attempt);
      }
      std::exception_ptr failure;
      try {
        co_await attempt.ConfigureAwait(false);
      } catch (...) {
        // The failure is carried out of the handler because C++ forbids co_await inside a catch
        // block, and because the attempt must be unregistered whether it succeeded or not.
        failure = std::current_exception();
      }
      {
        std::lock_guard lock(writesPendingLock_);
        // Copies of a task share one state, so comparing states finds exactly this attempt.
        std::erase_if(notCompletedWrites_,
                      [&](const async::Task<>& t) { return t.State() == attempt.State(); });
      }
      if (!failure) co_return;
      if (++failures >= MaxWriteAttempts) {
        std::function<void(const std::string&, std::exception_ptr)> handler;
        {
          std::lock_guard lock(handlerLock_);
          // Copied under the lock but called outside it, so a handler may itself call
          // SetWriteFailureHandler without deadlocking.
          handler = writeFailureHandler_;
        }
        try {
          if (handler) {
            handler(fileName, failure);
          } else if (Factory::CommonFactory().IsBindingExist<logging::ILogger>()) {
            auto logging = Factory::CommonFactory().GetInstance<logging::ILogger>()->WriteErrorIntoLog(
                logging::LoggedError(failure));
            // The log write is not awaited, so it does not delay the failure reaching the caller.
            async::FireAndForget(logging);
          }
        } catch (...) {
          // Reporting must not hide the write's own failure.
        }
        std::rethrow_exception(failure);
      }
      // The pause doubles after each failure: one, two, then four times FirstRetryDelay after the
      // first, second and third.
      auto pause = async::Delay(FirstRetryDelay * (1 << (failures - 1)));
      co_await pause.ConfigureAwait(false);
      continue;
    }
    // Waiting here does not count as a failed attempt. If storage was activated just after the
    // flag was checked, the fetched task is one that the activation completes, so the write does
    // not stay stuck.
    auto reactivation = CurrentReactivation();
    co_await reactivation.ConfigureAwait(false);
  }
}

// Makes a single attempt, without taking a write turn, retrying or waiting for activation.
async::Task<bool> StorageProvider::DeleteFromFileAsync(std::string fileName) {
  return async::Run([provider = fileSystemProvider_, fileName = std::move(fileName)]() mutable {
    return provider->DeleteFileAsync(std::move(fileName));
  });
}

async::Task<std::vector<std::string>> StorageProvider::FindKeysAsync(std::string searchPattern) {
  return async::Run([provider = fileSystemProvider_, searchPattern = std::move(searchPattern)]() mutable {
    return detail::Then(provider->FindFilesAsync(std::move(searchPattern)),
                        [](std::vector<std::shared_ptr<platform::storage::StorageFile>> files) {
                          std::vector<std::string> names;
                          for (const auto& file : files) names.push_back(file->Name());
                          return names;
                        });
  });
}

void StorageProvider::SuspendStorage() {
  std::vector<async::Task<>> inFlight;
  {
    std::lock_guard lock(writesPendingLock_);
    // A second suspension keeps the signal the held-back writes already wait on.
    if (!isApplicationClosed_.exchange(true)) applicationReactivatedTaskSource_ = {};
    // The running attempts are copied so that the waiting happens outside the lock, which the
    // write loops need to unregister their finished attempts.
    inFlight = notCompletedWrites_;
  }
  std::exception_ptr first;
  for (auto& attempt : inFlight) {
    attempt.Wait();
    // Only the first failure, in list order, is kept, and it is rethrown after the loop has gone
    // through the other attempts.
    if (!first && attempt.IsFaulted()) first = attempt.Exception();
  }
  if (first) std::rethrow_exception(first);
}

void StorageProvider::ActivateStorage() {
  async::TaskCompletionSource<bool> signal;
  {
    std::lock_guard lock(writesPendingLock_);
    // The flag is cleared before the signal is given, otherwise a woken write would find storage
    // still suspended and wait again.
    isApplicationClosed_.store(false);
    signal = applicationReactivatedTaskSource_;
  }
  // Signalled outside the lock, because woken write loops take the same lock to register their
  // attempts. Without a preceding suspension this completes a signal nobody needs, and the next
  // suspension creates a new one.
  signal.TrySetResult(true);
}

}  // namespace tarvolin::foundation::storage
