// Awaited tasks are held in named variables: GCC 12 can destroy temporaries of a co_await expression
// twice.
#include "foundation/logging/ErrorPartSender.h"

#include "foundation/logging/Envelope.h"
#include "platform/core/Base64.h"
#include "platform/net/HttpClient.h"

namespace tarvolin::foundation::logging {

platform::net::HttpRequestMessage ErrorPartSender::BuildNextPartRequest(LogRequestState& state,
                                                                        const LoggingServiceSettings& settings) {
  const auto part = state.GetNextPart();
  Envelope envelope;
  auto& operation = envelope.Body.SaveExceptionPart;
  operation.RequestId = state.RequestId().ToString();
  // Read after taking the part: true exactly for the part that reaches the end of the record.
  operation.Completed = state.PartsEnded();
  operation.ErrorPart = platform::Base64::Encode(part);

  platform::net::HttpRequestMessage request(platform::net::HttpMethod::Post(), settings.ServiceUrl());
  request.SetContent(platform::net::HttpContent::FromString(envelope.ToXml(settings.ServiceNamespace), "text/xml"));
  return request;
}

platform::async::Task<int> ErrorPartSender::SendNextPartAsync(std::shared_ptr<LogRequestState> state,
                                                              LoggingServiceSettings settings) {
  if (!settings.IsEnabled()) co_return 0;
  platform::net::HttpClient client;
  client.DefaultRequestHeaders().Add("SOAPAction", settings.SoapAction());
  client.SetTimeout(settings.Timeout);
  auto request = BuildNextPartRequest(*state, settings);
  int status = 0;
  try {
    auto sending = client.SendAsync(std::move(request));
    auto response = co_await sending.ConfigureAwait(false);
    status = response.StatusCode();
  } catch (...) {
    // No answer: the record stays for a later attempt.
    status = 0;
  }
  co_return status;
}

}  // namespace tarvolin::foundation::logging
