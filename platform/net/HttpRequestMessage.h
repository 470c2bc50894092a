// HttpRequestMessage: one request to send — method, absolute http or https address, header lines in
// the order they go out, and an optional body. A message may be sent more than once; the client does
// not change it.
#pragma once

#include <optional>
#include <string>

#include "platform/net/HttpContent.h"
#include "platform/net/HttpHeaders.h"
#include "platform/net/HttpMethod.h"

namespace tarvolin::platform::net {

class HttpRequestMessage {
 public:
  HttpRequestMessage(HttpMethod method, std::string requestUri)
      : method_(std::move(method)), requestUri_(std::move(requestUri)) {}

  const HttpMethod& Method() const noexcept { return method_; }
  const std::string& RequestUri() const noexcept { return requestUri_; }
  HttpHeaders& Headers() noexcept { return headers_; }
  const HttpHeaders& Headers() const noexcept { return headers_; }

  const std::optional<HttpContent>& Content() const noexcept { return content_; }
  void SetContent(HttpContent content) { content_ = std::move(content); }

 private:
  HttpMethod method_;
  std::string requestUri_;
  HttpHeaders headers_;
  std::optional<HttpContent> content_;
};

}  // namespace tarvolin::platform::net
