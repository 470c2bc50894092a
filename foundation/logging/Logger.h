// Logger: the error log on local storage ("/Exceptions/{id}", one file per record, named by the
// record's GUID) and its delivery to the logging web service.
//
// Delivery runs as one chain at a time: it takes the first stored record, sends its parts one request
// after another (ErrorPartSender), removes the record once the last part was accepted, and goes on with
// the next record until none is left or a request fails. A failed request ends the chain and leaves
// the record for the next BeginSendLoggedErrors, which starts it again from its first part under a new
// request id. A BeginSendLoggedErrors while the chain runs does not start a second one; the chain looks
// once more for records when it ends. A file in the folder that is not a record (a name that is not a
// GUID, or content that does not read as a record) is passed over and left alone.
//
// Records are written whole or not at all (the file appears only once its bytes are on the disk).
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "foundation/files/IFileSystemProvider.h"
#include "foundation/logging/ILogger.h"
#include "foundation/logging/LogRequestState.h"
#include "foundation/logging/LoggingServiceSettings.h"
#include "platform/async/TaskCompletionSource.h"

namespace tarvolin::foundation::logging {

class Logger final : public ILogger, public std::enable_shared_from_this<Logger> {
 public:
  static constexpr const char* ExceptionsFolder = "Exceptions";
  static constexpr const char* ExceptionFilePathPattern = "/Exceptions/{0}";
  static constexpr const char* ExceptionFilePathSearchPattern = "/Exceptions/*";

  /// Takes the file system provider from the factory and the service settings from the local settings.
  Logger();
  Logger(std::shared_ptr<files::IFileSystemProvider> fileSystemProvider, LoggingServiceSettings settings);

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
  /// Sends every part of one record; true when the service accepted all of them.
  platform::async::Task<bool> BeginSendErrorPart(std::shared_ptr<LogRequestState> state);
  /// The chain: delivers `state` and the records after it.
  platform::async::Task<> DeliverRecords(std::shared_ptr<LogRequestState> state);

  std::shared_ptr<files::IFileSystemProvider> fileSystemProvider;
  LoggingServiceSettings settings;
  platform::async::Task<> initializationTask;

  mutable std::mutex chainMutex;
  bool chainRunning = false;
  bool lookAgain = false;
  std::shared_ptr<platform::async::TaskCompletionSource<>> chainEnded;
  /// Marks the chain as ended (caller holds chainMutex); returns what to complete after unlocking.
  std::shared_ptr<platform::async::TaskCompletionSource<>> EndChain();
};

}  // namespace tarvolin::foundation::logging
