// Request<T>: one call to a promotion service, whose answer is the JSON of T. Constructing it starts
// the collection of the nine identification headers (IdentificationHeaders); the caller then sets the
// method, parameters or a JSON body and puts its own headers into Headers() (Set replaces, Add refuses
// a name already there). Execute runs one exchange against an absolute link and always completes with
// the envelope: the decoded answer, or an error for every outcome of the exchange (a refusal, a
// failure status, an answer that does not deserialize, no answer at all). Only a link that is not an
// absolute http address faults the task. Execute waits for the header collection before the headers
// are copied into the exchange, so every request carries the nine headers, also when the device id
// was read late.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/async/Task.h"
#include "platform/async/TaskCompletionSource.h"
#include "platform/core/Exceptions.h"
#include "platform/net/HttpAddress.h"
#include "platform/net/HttpMethod.h"
#include "services/common/ParametersCollection.h"
#include "services/common/RequestExchange.h"
#include "services/common/ServiceJson.h"
#include "services/promotion/requests/IdentificationHeaders.h"
#include "services/promotion/requests/Parser.h"
#include "services/promotion/requests/Response.h"

namespace tarvolin::services::promotion::requests {

/// The data of one execution of a request.
template <typename T>
struct RequestState {
  std::string Link;
  std::string ParametersData;
  platform::net::HttpMethod Method = platform::net::HttpMethod::Get();
  std::vector<std::pair<std::string, std::string>> Cookies;
  /// Completed with the envelope at the end of the exchange.
  platform::async::TaskCompletionSource<ResponsePtr<T>> Result;
};

template <typename T>
class Request {
 public:
  Request() : headers_(std::make_shared<HeaderDictionary>()), headersAdded_(IdentificationHeaders::AddHeaders(headers_)) {}
  virtual ~Request() = default;

  common::ParametersCollection Parameters;
  /// Cookies sent with the request (name, value).
  std::vector<std::pair<std::string, std::string>> Cookies;
  platform::net::HttpMethod Method = platform::net::HttpMethod::Get();
  std::shared_ptr<requests::Parser<T>> Parser = std::make_shared<PromotionParser<T>>();

  /// The request's headers; safe to change from any thread.
  HeaderDictionary& Headers() { return *headers_; }
  /// The JSON text sent as the body of a POST without parameters; absent by default.
  const std::optional<std::string>& PostContent() const { return postContent_; }
  template <typename U>
  void SetPostContent(const U& content) {
    postContent_ = common::ServiceJson::Write(content);
  }
  /// Completes once the identification headers are all added (or their collection stopped).
  platform::async::Task<> HeadersAdded() const { return headersAdded_; }
  /// The execution under way or last made; null before the first.
  std::shared_ptr<const RequestState<T>> State() const { return state_; }

  /// One exchange against `link`; see above. Completes on a thread-pool thread.
  platform::async::Task<ResponsePtr<T>> Execute(std::string link) {
    if (!platform::net::HttpAddress::IsValid(link))
      return platform::async::Task<ResponsePtr<T>>::FromException(std::make_exception_ptr(
          platform::ArgumentException("'" + link + "' is not an absolute http address.", "link")));
    auto state = std::make_shared<RequestState<T>>();
    state->Link = std::move(link);
    state->Method = Method;
    state->ParametersData = BuildParametersData(*state);
    state->Cookies = Cookies;
    state_ = state;
    common::ExchangeRequest exchange;
    exchange.Method = Method;
    exchange.Cookies = Cookies;
    if (IsGet()) {
      exchange.Link = state->Link + state->ParametersData;
    } else {
      exchange.Link = state->Link;
      if (!state->ParametersData.empty()) {
        exchange.Body = state->ParametersData;
        exchange.BodyMediaType = "text/plain";
      } else if (postContent_) {
        exchange.Body = *postContent_;
        exchange.BodyMediaType = "application/json";
      }
    }
    return SetupRequest(std::move(exchange), headers_, headersAdded_, Parser, std::move(state));
  }

 protected:
  /// The query text (GET: "?a=1&b=x%20y", or "&…" after a link that has a query; the link's final
  /// slash is cut) or the body text of a POST ("a=1&b=x%20y"); pairs with an empty value are left out.
  virtual std::string BuildParametersData(RequestState<T>& state) {
    if (Parameters.Count() == 0) return {};
    auto text = Parameters.ToQueryText();
    if (!IsGet()) return text;
    if (state.Link.find('?') != std::string::npos) return text.empty() ? text : "&" + text;
    if (!state.Link.empty() && state.Link.back() == '/') state.Link.pop_back();
    return text.empty() ? text : "?" + text;
  }

 private:
  bool IsGet() const {
    const auto& name = Method.Method();
    return name.size() == 3 && (name[0] | 0x20) == 'g' && (name[1] | 0x20) == 'e' && (name[2] | 0x20) == 't';
  }

  static platform::async::Task<ResponsePtr<T>> SetupRequest(common::ExchangeRequest exchange,
                                                            std::shared_ptr<HeaderDictionary> headers,
                                                            platform::async::Task<> headersAdded,
                                                            std::shared_ptr<requests::Parser<T>> parser,
                                                            std::shared_ptr<RequestState<T>> state) {
    co_await headersAdded.ConfigureAwait(false);
    exchange.Headers = headers->Entries();
    auto sending = common::RequestExchange::SendAsync(std::move(exchange));
    auto answer = co_await sending.ConfigureAwait(false);
    auto response = std::make_shared<Response<T>>();
    if (!answer.Answered) {
      response->Error = RequestError{};
    } else if (answer.Success) {
      response = parser ? parser->Parse(answer.Body) : response;
    } else {
      response->Error = RequestError{0, answer.ErrorMessage};
    }
    state->Result.TrySetResult(response);
    co_return response;
  }

  std::shared_ptr<HeaderDictionary> headers_;
  platform::async::Task<> headersAdded_;
  std::optional<std::string> postContent_;
  std::shared_ptr<RequestState<T>> state_;
};

}  // namespace tarvolin::services::promotion::requests
