/*
 * Builds a request body from raw bytes or text and records its media type as a Content-Type header
 * beside the bytes.
 */
#include "platform/net/HttpContent.h"

namespace tarvolin::platform::net {

HttpContent::HttpContent(std::vector<std::uint8_t> bytes, std::string_view mediaType) : bytes_(std::move(bytes)) {
  if (!mediaType.empty()) headers_.Set("Content-Type", std::string(mediaType));
}

HttpContent HttpContent::FromString(std::string_view text, std::string_view mediaType) {
  // The characters are copied byte for byte, so the text must already be UTF-8.
  HttpContent content(std::vector<std::uint8_t>(text.begin(), text.end()));
  content.headers_.Set("Content-Type", std::string(mediaType) + "; charset=utf-8");
  return content;
}

}  // namespace tarvolin::platform::net
