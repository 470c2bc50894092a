// Awaited tasks are held in named variables: GCC 12 can destroy temporaries of a co_await expression
// twice.

#include "foundation/logging/Logger.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/injection/Factory.h"
#include "foundation/logging/ErrorPartSender.h"
#include "foundation/serialization/BinarySerializer.h"
#include "foundation/serialization/ObjectBinaryReader.h"
#include "foundation/serialization/ObjectBinaryWriter.h"
#include "platform/async/Tasks.h"
#include "platform/io/MemoryStream.h"
#include "platform/storage/StorageFile.h"

namespace tarvolin::foundation::logging {

namespace {

using platform::async::Task;

/// Lets a task run on without anyone waiting for it or hearing of its failure.
template <typename T>
void Detach(const Task<T>&) {}

/// True when `bytes` are exactly one stored record: the presence byte and three nullable strings.
bool IsRecord(const std::vector<std::uint8_t>& bytes) {
  try {
    platform::io::MemoryStream stream(bytes, false);
    serialization::ObjectBinaryReader reader(stream);
    if (reader.ReadByte() != 0x01) return false;
    for (int field = 0; field < 3; ++field) (void)reader.ReadString();  // name, version, description
    return reader.Remaining() == 0;
  } catch (const std::exception&) {
    return false;
  }
}

/// The record's id when `name` names a record, waiting or set aside; none for anything else.
std::optional<platform::Guid> StoredRecordId(std::string_view name) {
  if (auto id = platform::Guid::TryParse(name)) return id;
  const std::string_view suffix = Logger::SetAsideSuffix;
  if (name.ends_with(suffix)) return platform::Guid::TryParse(name.substr(0, name.size() - suffix.size()));
  return std::nullopt;
}

/// The file's size and dates; none when it cannot be read (removed meanwhile).
Task<std::optional<platform::storage::BasicProperties>> TryGetProperties(std::shared_ptr<platform::storage::StorageFile> file) {
  std::optional<platform::storage::BasicProperties> properties;
  try {
    auto reading = file->GetBasicPropertiesAsync();
    properties = co_await reading.ConfigureAwait(false);
  } catch (...) {
  }
  co_return properties;
}

/// Deletes a file; a failure leaves it for the next trim.
Task<> TryDeleteFile(std::shared_ptr<files::IFileSystemProvider> provider, std::string path) {
  try {
    auto deletion = provider->DeleteFileAsync(std::move(path));
    co_await deletion.ConfigureAwait(false);
  } catch (...) {
  }
}

}  // namespace

Logger::Logger() : Logger(Factory::CommonFactory().GetInstance<files::IFileSystemProvider>(), LoggingServiceSettings::FromLocalSettings()) {}

Logger::Logger(std::shared_ptr<files::IFileSystemProvider> fileSystemProvider, LoggingServiceSettings settings,
               LogStorageLimits limits)
    : fileSystemProvider(std::move(fileSystemProvider)), settings(std::move(settings)), limits(limits) {
  initializationTask = Initialize();
}

Task<> Logger::Initialize() {
  auto creation = fileSystemProvider->CreateDirectoryAsync(ExceptionsFolder);
  co_await creation.ConfigureAwait(false);
}

std::string Logger::GetErrorFilePath(const platform::Guid& errorId) {
  return std::string("/") + ExceptionsFolder + "/" + errorId.ToString();
}

Task<platform::Guid> Logger::WriteErrorIntoLog(const LoggedError& loggedError) {
  // The record's bytes are taken before the first suspension: the caller's object may be gone after.
  platform::io::MemoryStream buffer;
  {
    serialization::ObjectBinaryWriter writer(buffer);
    serialization::BinarySerializer().Serialize(writer, loggedError);
    writer.Flush();
  }
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(buffer.ToArray());
  auto initialization = initializationTask;
  co_await initialization.ConfigureAwait(false);
  const auto id = platform::Guid::NewGuid();
  // The record is written beside and moved into place once complete, so a crash never leaves a
  // truncated record that would later be sent as if it were whole.
  std::function<void(platform::io::Stream&)> write = [bytes](platform::io::Stream& stream) {
    stream.Write(bytes->data(), bytes->size());
  };
  auto writing = fileSystemProvider->ReplaceFileAsync(GetErrorFilePath(id), std::move(write));
  co_await writing.ConfigureAwait(false);
  try {
    auto trimming = TrimLog(id);
    co_await trimming.ConfigureAwait(false);
  } catch (...) {
    // The record is stored; the folder is trimmed again after the next write.
  }
  co_return id;
}

Task<> Logger::TrimLog(platform::Guid newest) {
  struct Stored {
    std::string name;
    bool isNewest;
    std::chrono::system_clock::time_point modified;
    std::uint64_t size;
  };
  auto search = fileSystemProvider->FindFilesAsync(ExceptionFilePathSearchPattern);
  const auto files = co_await search.ConfigureAwait(false);
  std::vector<Stored> stored;
  stored.reserve(files.size());
  for (const auto& file : files) {
    const auto id = StoredRecordId(file->Name());
    if (!id) continue;  // not one of ours: left alone
    auto reading = TryGetProperties(file);
    const auto properties = co_await reading.ConfigureAwait(false);
    if (properties) stored.push_back({file->Name(), *id == newest, properties->DateModified.Value, properties->Size});
  }
  std::sort(stored.begin(), stored.end(), [](const Stored& a, const Stored& b) {
    if (a.isNewest != b.isNewest) return a.isNewest;
    if (a.modified != b.modified) return a.modified > b.modified;
    return a.name > b.name;
  });
  std::size_t kept = 0;
  std::uint64_t bytes = 0;
  bool full = false;  // once one record does not fit, every older one goes too: the oldest are dropped first
  for (const auto& record : stored) {
    full = full || kept + 1 > limits.MaxRecords || bytes + record.size > limits.MaxBytes;
    if (!full || record.isNewest) {
      ++kept;
      bytes += record.size;
      continue;
    }
    auto deletion = TryDeleteFile(fileSystemProvider, std::string("/") + ExceptionsFolder + "/" + record.name);
    co_await deletion.ConfigureAwait(false);
    auto id = StoredRecordId(record.name);
    auto forgetting = ForgetFailedRounds(*id);
    co_await forgetting.ConfigureAwait(false);
  }
}

Task<> Logger::SetErrorAside(platform::Guid fileId) {
  auto lookup = fileSystemProvider->GetFileAsync(GetErrorFilePath(fileId));
  auto file = co_await lookup.ConfigureAwait(false);
  if (!file) co_return;  // removed meanwhile
  auto renaming = file->RenameAsync(fileId.ToString() + SetAsideSuffix, platform::storage::NameCollisionOption::ReplaceExisting);
  co_await renaming.ConfigureAwait(false);
}

Task<std::shared_ptr<LogRequestState>> Logger::GetLoggedErrorBytesAsync() { return FirstRecordAsync({}); }

Task<bool> Logger::CountFailedRound(platform::Guid fileId) {
  const auto path = GetErrorFilePath(fileId) + FailedRoundsSuffix;
  int rounds = 0;
  auto opening = fileSystemProvider->OpenFileAsync(path, files::FileMode::OpenIfExist);
  auto stream = co_await opening.ConfigureAwait(false);
  if (stream) {
    std::vector<std::uint8_t> bytes;
    try {
      bytes = stream->ReadToEnd();
    } catch (...) {
    }
    stream->Dispose();
    std::string text(bytes.begin(), bytes.end());
    std::from_chars(text.data(), text.data() + text.size(), rounds);
  }
  ++rounds;
  if (rounds >= FailedRoundsBeforeSetAside) co_return true;
  auto count = std::to_string(rounds);
  auto writing = fileSystemProvider->ReplaceFileAsync(path, [count](platform::io::Stream& out) {
    out.Write(reinterpret_cast<const std::uint8_t*>(count.data()), count.size());
  });
  co_await writing.ConfigureAwait(false);
  co_return false;
}

Task<> Logger::ForgetFailedRounds(platform::Guid fileId) {
  auto deletion = TryDeleteFile(fileSystemProvider, GetErrorFilePath(fileId) + FailedRoundsSuffix);
  co_await deletion.ConfigureAwait(false);
}

Task<std::shared_ptr<LogRequestState>> Logger::FirstRecordAsync(std::vector<platform::Guid> skipped) {
  auto initialization = initializationTask;
  co_await initialization.ConfigureAwait(false);
  auto search = fileSystemProvider->FindFilesAsync(ExceptionFilePathSearchPattern);
  const auto files = co_await search.ConfigureAwait(false);
  std::shared_ptr<LogRequestState> first;
  for (const auto& file : files) {
    const auto fileId = platform::Guid::TryParse(file->Name());
    if (!fileId) continue;  // not one of ours: never sent, never deleted
    if (std::find(skipped.begin(), skipped.end(), *fileId) != skipped.end()) continue;
    auto opening = fileSystemProvider->OpenFileAsync(GetErrorFilePath(*fileId), files::FileMode::OpenIfExist);
    auto stream = co_await opening.ConfigureAwait(false);
    if (!stream) continue;  // removed meanwhile (by another delivery or ClearLogs)
    std::vector<std::uint8_t> buffer;
    try {
      buffer = stream->ReadToEnd();
    } catch (...) {
      stream->Dispose();
      throw;
    }
    stream->Dispose();
    if (!IsRecord(buffer)) continue;
    first = std::make_shared<LogRequestState>(*fileId, std::move(buffer));
    break;
  }
  co_return first;
}

Task<> Logger::RemoveError(platform::Guid fileId) {
  auto initialization = initializationTask;
  co_await initialization.ConfigureAwait(false);
  auto deletion = fileSystemProvider->DeleteFileAsync(GetErrorFilePath(fileId));
  co_await deletion.ConfigureAwait(false);
}

bool Logger::IsDelivering() const {
  std::lock_guard lock(chainMutex);
  return chainRunning;
}

Task<> Logger::WhenDeliveryEnds() const {
  std::lock_guard lock(chainMutex);
  if (!chainRunning) return platform::async::CompletedTask();
  return chainEnded->GetTask();
}

std::shared_ptr<platform::async::TaskCompletionSource<>> Logger::EndChain() {
  chainRunning = false;
  lookAgain = false;
  return std::exchange(chainEnded, nullptr);
}

Task<> Logger::BeginSendLoggedErrors() {
  {
    std::lock_guard lock(chainMutex);
    if (chainRunning) {
      // The running chain looks for records once more before it ends, so this record is not missed.
      lookAgain = true;
      co_return;
    }
    chainRunning = true;
    lookAgain = false;
    chainEnded = std::make_shared<platform::async::TaskCompletionSource<>>();
  }
  std::shared_ptr<LogRequestState> state;
  std::exception_ptr failure;
  try {
    auto loading = GetLoggedErrorBytesAsync();
    state = co_await loading.ConfigureAwait(false);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    std::shared_ptr<platform::async::TaskCompletionSource<>> ended;
    {
      std::lock_guard lock(chainMutex);
      ended = EndChain();
    }
    if (ended) ended->TrySetResult();
    std::rethrow_exception(failure);
  }
  Detach(DeliverRecords(std::move(state)));
}

Task<int> Logger::BeginSendErrorPart(std::shared_ptr<LogRequestState> state) {
  int status = 0;
  int refusals = 0;
  for (;;) {
    auto sending = ErrorPartSender::SendNextPartAsync(state, settings);
    status = co_await sending.ConfigureAwait(false);
    if (PartAnswer{status}.Accepted()) {
      if (state->PartsEnded()) break;
      continue;
    }
    if (!PartAnswer{status}.IsRefusal()) break;
    ++refusals;
    if (refusals >= RefusalsBeforeSetAside) break;
    // A new attempt, as a later delivery would make it: from the first part, under a new request id.
    state = std::make_shared<LogRequestState>(state->FileId(), state->Content());
  }
  co_return status;
}

Task<> Logger::DeliverRecords(std::shared_ptr<LogRequestState> state) {
  auto self = weak_from_this().lock();  // the chain keeps a shared logger alive until it ends
  std::vector<platform::Guid> failedThisRound;  // server errors: tried again at the next round
  for (;;) {
    try {
      while (state) {
        auto delivery = BeginSendErrorPart(state);
        const PartAnswer answer{co_await delivery.ConfigureAwait(false)};
        bool setAside = answer.IsRefusal();
        if (answer.IsServerFailure()) {
          auto counting = CountFailedRound(state->FileId());
          setAside = co_await counting.ConfigureAwait(false);
          if (!setAside) failedThisRound.push_back(state->FileId());
        } else if (!answer.Accepted() && !setAside) {
          break;
        }
        if (answer.Accepted()) {
          auto removal = RemoveError(state->FileId());
          co_await removal.ConfigureAwait(false);
        } else if (setAside) {
          auto settingAside = SetErrorAside(state->FileId());
          co_await settingAside.ConfigureAwait(false);
        }
        if (answer.Accepted() || setAside) {
          auto forgetting = ForgetFailedRounds(state->FileId());
          co_await forgetting.ConfigureAwait(false);
        }
        auto loading = FirstRecordAsync(failedThisRound);
        state = co_await loading.ConfigureAwait(false);
      }
    } catch (...) {
      // A failure of the storage ends this attempt; the records stay for the next one.
    }
    std::shared_ptr<platform::async::TaskCompletionSource<>> ended;
    {
      std::lock_guard lock(chainMutex);
      if (lookAgain) lookAgain = false;
      else ended = EndChain();
    }
    if (ended) {
      ended->TrySetResult();
      co_return;
    }
    state = nullptr;
    try {
      auto loading = FirstRecordAsync(failedThisRound);
      state = co_await loading.ConfigureAwait(false);
    } catch (...) {
    }
  }
}

Task<> Logger::ClearLogs() {
  auto initialization = initializationTask;
  co_await initialization.ConfigureAwait(false);
  auto search = fileSystemProvider->FindFilesAsync(ExceptionFilePathSearchPattern);
  const auto files = co_await search.ConfigureAwait(false);
  std::vector<Task<bool>> deletions;
  deletions.reserve(files.size());
  for (const auto& file : files)
    deletions.push_back(fileSystemProvider->DeleteFileAsync(std::string("/") + ExceptionsFolder + "/" + file->Name()));
  auto all = platform::async::WhenAll(std::move(deletions));
  co_await all.ConfigureAwait(false);
}

}  // namespace tarvolin::foundation::logging
