/*
 * Carries out one HTTP exchange and reduces it to an ExchangeAnswer. SendAsync sets up the client,
 * builds the message from the request, awaits the response and then sorts the outcome. Network
 * failures come back as an unanswered result, not as an exception, so callers look at Answered
 * first, then Success, and only then at Body or ErrorMessage.
 */
#include "services/common/RequestExchange.h"

#include "platform/core/Exceptions.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequestException.h"
#include "services/common/HeaderValue.h"
#include "services/common/ServiceJson.h"

namespace tarvolin::services::common {

// Stands in when a response carries no phrase of its own; a status outside the table, such as 418,
// gives an empty text.
std::string RequestExchange::StandardReasonPhrase(int statusCode) {
  switch (statusCode) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 413: return "Request Entity Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return {};
  }
}

// The request is taken by value so that the coroutine owns it across the suspension.
platform::async::Task<ExchangeAnswer> RequestExchange::SendAsync(ExchangeRequest request) {
  platform::net::HttpClient client;
  client.SetTimeout(std::chrono::seconds(TimeoutSeconds));
  // The same limit as ServiceJson's, so a body that fits the buffer also passes that reader's size
  // check.
  client.SetMaxResponseContentBufferSize(common::ServiceJson::MaxTextSize);
  for (const auto& [name, value] : request.Headers)
    client.DefaultRequestHeaders().Add(name, common::CleanHeaderValue(value));
  platform::net::HttpRequestMessage message(request.Method, request.Link);
  // All cookies share one header, joined as "a=1; b=2", and the joined text is cleaned as a whole.
  if (!request.Cookies.empty()) {
    std::string cookies;
    for (const auto& [name, value] : request.Cookies)
      cookies += (cookies.empty() ? "" : "; ") + name + "=" + value;
    message.Headers().Add("Cookie", common::CleanHeaderValue(cookies));
  }
  if (request.Body) message.SetContent(platform::net::HttpContent::FromString(*request.Body, request.BodyMediaType));

  ExchangeAnswer answer;
  // Optional because it is filled inside the try block and tested after it; it stays empty when
  // one of the three caught exceptions ends the sending. Other exceptions go on to the awaiting
  // caller.
  std::optional<platform::net::HttpResponseMessage> response;
  try {
    auto sending = client.SendAsync(std::move(message));
    response = co_await sending.ConfigureAwait(false);
  } catch (const platform::net::HttpRequestException&) {
  } catch (const platform::TimeoutException&) {
  } catch (const platform::OperationCanceledException&) {
  }
  if (!response) co_return answer;
  answer.Answered = true;
  if (response->IsSuccessStatusCode()) {
    answer.Success = true;
    answer.Body = response->ContentString();
    co_return answer;
  }
  // The server's own rejection header wins over the reason phrase, even if its value is empty.
  if (auto rejected = response->Headers().TryGetValue(RejectedReasonHeader)) answer.ErrorMessage = *rejected;
  else if (!response->ReasonPhrase().empty()) answer.ErrorMessage = response->ReasonPhrase();
  else answer.ErrorMessage = StandardReasonPhrase(response->StatusCode());
  co_return answer;
}

}  // namespace tarvolin::services::common
