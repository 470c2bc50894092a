// One HTTP exchange of a promotion request, the part that does not depend on the answer's type: a new
// client per exchange with a 60-second time-out, answers decoded from gzip or deflate, at most 4 MiB of
// answer, the headers copied in order (their values cleaned of control characters), and the outcome
// sorted into: no answer (unreachable, broken, too slow, too large or badly encoded), a success status
// with its body, or another status with the reason to report. The banner requests share its
// reason phrases.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/async/Task.h"
#include "platform/net/HttpMethod.h"

namespace tarvolin::services::common {

struct ExchangeRequest {
  platform::net::HttpMethod Method = platform::net::HttpMethod::Get();
  /// The absolute address, the query already appended for a GET.
  std::string Link;
  std::vector<std::pair<std::string, std::string>> Headers;
  std::vector<std::pair<std::string, std::string>> Cookies;
  /// A POST body and its media type ("text/plain", "application/json"); sent as UTF-8 text.
  std::optional<std::string> Body;
  std::string BodyMediaType;
};

struct ExchangeAnswer {
  bool Answered = false;
  bool Success = false;
  /// The decoded body of a success.
  std::string Body;
  /// For another status: the first "X-Rejected-Reason" value, else the reason phrase (the status's
  /// standard phrase when the server sent none).
  std::string ErrorMessage;
};

class RequestExchange {
 public:
  static constexpr int TimeoutSeconds = 60;
  static constexpr const char* RejectedReasonHeader = "X-Rejected-Reason";

  /// Runs the exchange; completes on a thread-pool thread. Faults only for a request that can't be
  /// sent at all (ArgumentException for a link that is not an absolute http address).
  static platform::async::Task<ExchangeAnswer> SendAsync(ExchangeRequest request);
  /// The standard reason phrase of an HTTP status code ("Not Found"); empty for an unknown one.
  static std::string StandardReasonPhrase(int statusCode);
};

}  // namespace tarvolin::services::common
