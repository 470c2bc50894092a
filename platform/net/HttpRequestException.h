// HttpRequestException: a request that got no usable answer (no connection, a broken transfer, an
// answer too large or badly encoded) or, through EnsureSuccessStatusCode, an answer whose status is
// not a success. StatusCode() is 0 when no answer arrived.
#pragma once

#include <string>

#include "platform/core/Exceptions.h"

namespace tarvolin::platform::net {

class HttpRequestException : public Exception {
 public:
  explicit HttpRequestException(const std::string& message, int statusCode = 0)
      : Exception(message, hresult::Fail), statusCode_(statusCode) {}
  int StatusCode() const noexcept { return statusCode_; }

 private:
  int statusCode_;
};

}  // namespace tarvolin::platform::net
