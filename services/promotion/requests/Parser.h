// Parser<T> turns the text of a successful answer into the envelope; PromotionParser<T> reads it as
// the JSON of T with the services' JSON reader. Blank text is an envelope without result or error;
// text that does not deserialize, whatever the reason, is the error "Can't deserialize data.".
#pragma once

#include <memory>
#include <string>

#include "platform/core/Exceptions.h"
#include "services/common/ServiceJson.h"
#include "services/promotion/requests/Response.h"

namespace tarvolin::services::promotion::requests {

template <typename T>
class Parser {
 public:
  virtual ~Parser() = default;
  /// Never null.
  virtual ResponsePtr<T> Parse(const std::string& data) = 0;
};

template <typename T>
class PromotionParser : public Parser<T> {
 public:
  static constexpr const char* DeserializeErrorMessage = "Can't deserialize data.";

  ResponsePtr<T> Parse(const std::string& data) override {
    auto response = std::make_shared<Response<T>>();
    if (data.find_first_not_of(" \t\r\n\f\v") == std::string::npos) return response;
    try {
      response->Result = common::ServiceJson::Read<T>(data);
    } catch (const std::exception&) {
      response->Result = T{};
      response->Error = RequestError{0, std::string(DeserializeErrorMessage)};
    }
    return response;
  }
};

}  // namespace tarvolin::services::promotion::requests
