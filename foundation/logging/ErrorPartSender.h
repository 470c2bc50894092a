// ErrorPartSender: sends the next part of one error record to the logging web service as a SOAP
// SaveExceptionPart request and tells what the service answered. The answer's body is not read; a
// status from 200 to 299 is success, anything else (no answer, a transfer error, the time-out, another
// status) is failure, and a client error other than "try later" is a refusal that sending the same
// bytes again will not change. Deciding what follows is the caller's (Logger's) business.
#pragma once

#include <memory>

#include "foundation/logging/LogRequestState.h"
#include "foundation/logging/LoggingServiceSettings.h"
#include "platform/async/Task.h"
#include "platform/net/HttpRequestMessage.h"

namespace tarvolin::foundation::logging {

/// The service's answer to one part, read from its status code (0: no answer came, from a transfer
/// error, the time-out or delivery being off).
struct PartAnswer {
  int StatusCode = 0;

  bool Accepted() const noexcept { return StatusCode >= 200 && StatusCode <= 299; }
  /// A client error (4xx) other than 408 and 429, which only ask to try later.
  bool IsRefusal() const noexcept {
    return StatusCode >= 400 && StatusCode <= 499 && StatusCode != 408 && StatusCode != 429;
  }
  /// A server error (5xx) other than 503, which only asks to try later: the record may be what the
  /// service fails on.
  bool IsServerFailure() const noexcept { return StatusCode >= 500 && StatusCode <= 599 && StatusCode != 503; }
};

class ErrorPartSender {
 public:
  ErrorPartSender() = delete;

  /// Takes the next part from `state` and builds its request (method, address, SOAPAction, body).
  static platform::net::HttpRequestMessage BuildNextPartRequest(LogRequestState& state,
                                                                const LoggingServiceSettings& settings);

  /// Sends the next part of `state`; completes on a thread-pool thread with the answer's status code
  /// (0 for no answer; see PartAnswer). Faults only when the request cannot be built. With delivery
  /// off, 0 at once and nothing is taken from `state`.
  static platform::async::Task<int> SendNextPartAsync(std::shared_ptr<LogRequestState> state,
                                                       LoggingServiceSettings settings);
};

}  // namespace tarvolin::foundation::logging
