// HttpMethod: the request method. The common ones have names; any other token may be used as is.
#pragma once

#include <string>
#include <utility>

namespace tarvolin::platform::net {

class HttpMethod {
 public:
  explicit HttpMethod(std::string method) : method_(std::move(method)) {}

  static HttpMethod Get() { return HttpMethod("GET"); }
  static HttpMethod Post() { return HttpMethod("POST"); }
  static HttpMethod Put() { return HttpMethod("PUT"); }
  static HttpMethod Delete() { return HttpMethod("DELETE"); }
  static HttpMethod Head() { return HttpMethod("HEAD"); }
  static HttpMethod Patch() { return HttpMethod("PATCH"); }
  static HttpMethod Options() { return HttpMethod("OPTIONS"); }

  const std::string& Method() const noexcept { return method_; }
  bool operator==(const HttpMethod&) const = default;

 private:
  std::string method_;
};

}  // namespace tarvolin::platform::net
