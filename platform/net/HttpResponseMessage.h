// HttpResponseMessage: a server's answer as the client received it. Content holds the body already
// decoded when the server compressed it with gzip or deflate; the answer's Content-Encoding and
// Content-Length lines are then dropped, since they describe bytes the caller never sees.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/HttpHeaders.h"

namespace tarvolin::platform::net {

class HttpResponseMessage {
 public:
  int StatusCode() const noexcept { return statusCode_; }
  void SetStatusCode(int code) noexcept { statusCode_ = code; }
  const std::string& ReasonPhrase() const noexcept { return reasonPhrase_; }
  void SetReasonPhrase(std::string phrase) { reasonPhrase_ = std::move(phrase); }
  /// The address that answered: the request's, or the last one a redirect led to.
  const std::string& RequestUri() const noexcept { return requestUri_; }
  void SetRequestUri(std::string uri) { requestUri_ = std::move(uri); }

  HttpHeaders& Headers() noexcept { return headers_; }
  const HttpHeaders& Headers() const noexcept { return headers_; }
  const std::vector<std::uint8_t>& Content() const noexcept { return content_; }
  void SetContent(std::vector<std::uint8_t> content) { content_ = std::move(content); }
  /// The body as text (bytes unchanged).
  std::string ContentString() const { return std::string(content_.begin(), content_.end()); }

  /// True for status codes 200 to 299.
  bool IsSuccessStatusCode() const noexcept { return statusCode_ >= 200 && statusCode_ <= 299; }
  /// Throws HttpRequestException carrying the status code unless IsSuccessStatusCode().
  const HttpResponseMessage& EnsureSuccessStatusCode() const;

 private:
  int statusCode_ = 0;
  std::string reasonPhrase_;
  std::string requestUri_;
  HttpHeaders headers_;
  std::vector<std::uint8_t> content_;
};

}  // namespace tarvolin::platform::net
