/*
 * Turns an answer with a status outside 200 to 299 into an exception, and otherwise returns the
 * same object so calls can be chained.
 */
#include "platform/net/HttpResponseMessage.h"

#include "platform/net/HttpRequestException.h"

namespace tarvolin::platform::net {

const HttpResponseMessage& HttpResponseMessage::EnsureSuccessStatusCode() const {
  if (!IsSuccessStatusCode()) {
    std::string message = "Response status code does not indicate success: " + std::to_string(statusCode_);
    // A 404 with the phrase "Not Found" ends in "404 (Not Found)."; without one it ends in "404.".
    if (!reasonPhrase_.empty()) message += " (" + reasonPhrase_ + ")";
    throw HttpRequestException(message + ".", statusCode_);
  }
  return *this;
}

}  // namespace tarvolin::platform::net
