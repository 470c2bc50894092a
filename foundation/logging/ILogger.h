// ILogger: the error log. Unhandled errors are stored on local storage and delivered, one record
// after another, to the logging web service; a record is removed once the service took all of it.
#pragma once

#include <memory>

#include "foundation/logging/LoggedError.h"
#include "platform/async/Task.h"
#include "platform/core/Guid.h"

namespace tarvolin::foundation::logging {

class ILogger {
 public:
  virtual ~ILogger() = default;
  /// Stores `loggedError` as a new record; completes (on the thread pool) with the record's id.
  virtual platform::async::Task<platform::Guid> WriteErrorIntoLog(const LoggedError& loggedError) = 0;
  /// Starts delivering the stored records; completes once the first request is under way or there is
  /// nothing to send, long before the delivery ends. The delivery runs on its own, reporting to nobody.
  virtual platform::async::Task<> BeginSendLoggedErrors() = 0;
  /// Deletes every stored record.
  virtual platform::async::Task<> ClearLogs() = 0;
};

}  // namespace tarvolin::foundation::logging
