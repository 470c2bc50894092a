// ErrorPartSender: sends the next part of one error record to the logging web service as a SOAP
// SaveExceptionPart request and tells whether the service took it. The answer's body is not read; a
// status from 200 to 299 is success, anything else (no answer, a transfer error, the time-out, another
// status) is failure. Deciding what follows is the caller's (Logger's) business.
#pragma once

#include <memory>

#include "foundation/logging/LogRequestState.h"
#include "foundation/logging/LoggingServiceSettings.h"
#include "platform/async/Task.h"
#include "platform/net/HttpRequestMessage.h"

namespace tarvolin::foundation::logging {

class ErrorPartSender {
 public:
  ErrorPartSender() = delete;

  /// Takes the next part from `state` and builds its request (method, address, SOAPAction, body).
  static platform::net::HttpRequestMessage BuildNextPartRequest(LogRequestState& state,
                                                                const LoggingServiceSettings& settings);

  /// Sends the next part of `state`; completes on a thread-pool thread with whether the service
  /// accepted it. Faults only when the request cannot be built. With delivery off, false at once and
  /// nothing is taken from `state`.
  static platform::async::Task<bool> SendNextPartAsync(std::shared_ptr<LogRequestState> state,
                                                       LoggingServiceSettings settings);
};

}  // namespace tarvolin::foundation::logging
