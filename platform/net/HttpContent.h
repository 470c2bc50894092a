// HttpContent: the body of a request together with the headers that describe it (Content-Type,
// Content-Encoding, ...). The bytes are sent exactly as given: a caller that wants a compressed body
// compresses it and names the encoding in Headers(). Content-Length is always computed by the client.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/HttpHeaders.h"

namespace tarvolin::platform::net {

class HttpContent {
 public:
  HttpContent() = default;
  /// Raw bytes; `mediaType` becomes the Content-Type when not empty.
  explicit HttpContent(std::vector<std::uint8_t> bytes, std::string_view mediaType = {});

  /// Text sent as UTF-8 with the Content-Type "{mediaType}; charset=utf-8".
  static HttpContent FromString(std::string_view text, std::string_view mediaType = "text/plain");

  const std::vector<std::uint8_t>& Bytes() const noexcept { return bytes_; }
  HttpHeaders& Headers() noexcept { return headers_; }
  const HttpHeaders& Headers() const noexcept { return headers_; }

 private:
  std::vector<std::uint8_t> bytes_;
  HttpHeaders headers_;
};

}  // namespace tarvolin::platform::net
