// Logger: the error log on local storage ("/Exceptions/{id}", one file per record, named by the
// record's GUID) and its delivery to the logging web service.
//
// Delivery runs as one chain at a time: it takes the first stored record, sends its parts one request
// after another (ErrorPartSender), removes the record once the last part was accepted, and goes on with
// the next record until none is left or a request fails. A failed request (no answer, a server error,
// a "try later") ends the chain and leaves the record for the next BeginSendLoggedErrors, which starts
// it again from its first part under a new request id. A record the service refuses with a client
// error is tried again at once, each time from its first part under a new request id; refused
// RefusalsBeforeSetAside times in a row it is set aside ("{id}.refused" in the same folder, kept but
// never sent again) and the chain goes on with the next record, so one record the service will never
// take cannot hold back the others. A record the service fails on with a server error (5xx but 503)
// counts one failed round ("{id}.rounds" beside it keeps the count across runs) and the chain goes on
// with the records after it; failed FailedRoundsBeforeSetAside rounds, it is set aside as a refused one
// is. No answer, 503 and the other "try later" answers end the chain without counting. A BeginSendLoggedErrors while the chain runs does not start a
// second one; the chain looks once more for records when it ends. A file in the folder that is not a
// record (a name that is not a GUID, or content that does not read as a record) is passed over and
// left alone.
//
// Records are written whole or not at all (the file appears only once its bytes are on the disk).
// Whether or not they are delivered, the folder stays within LogStorageLimits: after each write the
// oldest records (set-aside ones included, by modification time) are deleted until the rest fit; the
// record just written is always kept.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/files/IFileSystemProvider.h"
#include "foundation/logging/ILogger.h"
#include "foundation/logging/LogRequestState.h"
#include "foundation/logging/LoggingServiceSettings.h"
#include "platform/async/TaskCompletionSource.h"

namespace tarvolin::foundation::logging {

/// How much the error log keeps on disk: at most this many records and bytes, newest first.
struct LogStorageLimits {
  std::size_t MaxRecords = 1000;
  std::uint64_t MaxBytes = 32ull * 1024 * 1024;
};

class Logger final : public ILogger, public std::enable_shared_from_this<Logger> {
 public:
  static constexpr const char* ExceptionsFolder = "Exceptions";
  static constexpr const char* ExceptionFilePathPattern = "/Exceptions/{0}";
  static constexpr const char* ExceptionFilePathSearchPattern = "/Exceptions/*";
  /// Appended to the name of a record the service refused for good.
  static constexpr const char* SetAsideSuffix = ".refused";
  /// Client-error refusals in a row after which a record is set aside.
  static constexpr int RefusalsBeforeSetAside = 3;
  /// Beside a record: how many rounds it failed with a server error.
  static constexpr const char* FailedRoundsSuffix = ".rounds";
  /// Rounds failed with a server error after which a record is set aside.
  static constexpr int FailedRoundsBeforeSetAside = 3;

  /// Takes the file system provider from the factory and the service settings from the local settings.
  Logger();
  Logger(std::shared_ptr<files::IFileSystemProvider> fileSystemProvider, LoggingServiceSettings settings,
         LogStorageLimits limits = {});

  platform::async::Task<platform::Guid> WriteErrorIntoLog(const LoggedError& loggedError) override;
  platform::async::Task<> BeginSendLoggedErrors() override;
  platform::async::Task<> ClearLogs() override;

  /// The first stored record, ready to send; null when there is none.
  platform::async::Task<std::shared_ptr<LogRequestState>> GetLoggedErrorBytesAsync();
  /// Deletes the record `fileId` (a missing one is no error).
  platform::async::Task<> RemoveError(platform::Guid fileId);

  /// True while a delivery chain runs.
  bool IsDelivering() const;
  /// Completes when the delivery chain running now has ended (at once when none runs); for an orderly
  /// shutdown and for tests.
  platform::async::Task<> WhenDeliveryEnds() const;

 private:
  platform::async::Task<> Initialize();
  static std::string GetErrorFilePath(const platform::Guid& errorId);
  /// Sends the parts of one record until one is not accepted; a refusal starts the record again as
  /// a new attempt, at most RefusalsBeforeSetAside times. The status of the last answer.
  platform::async::Task<int> BeginSendErrorPart(std::shared_ptr<LogRequestState> state);
  /// Renames the record so that it is kept but never sent again.
  platform::async::Task<> SetErrorAside(platform::Guid fileId);
  /// The first stored record not in `skipped`; null when there is none.
  platform::async::Task<std::shared_ptr<LogRequestState>> FirstRecordAsync(std::vector<platform::Guid> skipped);
  /// Counts one more failed round of the record; true once it has failed enough to be set aside.
  platform::async::Task<bool> CountFailedRound(platform::Guid fileId);
  /// Deletes the record's count of failed rounds.
  platform::async::Task<> ForgetFailedRounds(platform::Guid fileId);
  /// Deletes the oldest records until the folder fits the limits; `newest` is always kept.
  platform::async::Task<> TrimLog(platform::Guid newest);
  /// The chain: delivers `state` and the records after it.
  platform::async::Task<> DeliverRecords(std::shared_ptr<LogRequestState> state);

  std::shared_ptr<files::IFileSystemProvider> fileSystemProvider;
  LoggingServiceSettings settings;
  LogStorageLimits limits;
  platform::async::Task<> initializationTask;

  mutable std::mutex chainMutex;
  bool chainRunning = false;
  bool lookAgain = false;
  std::shared_ptr<platform::async::TaskCompletionSource<>> chainEnded;
  /// Marks the chain as ended (caller holds chainMutex); returns what to complete after unlocking.
  std::shared_ptr<platform::async::TaskCompletionSource<>> EndChain();
};

}  // namespace tarvolin::foundation::logging
