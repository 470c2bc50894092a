/*
 * Turns each request into a job on a pool thread. SendAsync checks the address, copies the
 * settings and arms a timer and a cancellation callback; all meet in one shared TransferControl,
 * through which either callback can stop the transfer. GetAsync and PostAsync only build a message
 * and hand it to SendAsync.
 */
#include "platform/net/HttpClient.h"

#include <memory>

#include "platform/async/Tasks.h"
#include "platform/core/Exceptions.h"
#include "platform/net/detail/CurlTransfer.h"

namespace tarvolin::platform::net {

namespace {

// A span of 100 seconds is written "100 s", while 1.5 seconds isn't a whole number of seconds and
// becomes "1500 ms".
std::string DescribeSpan(async::Clock::Duration span) {
  using namespace std::chrono;
  if (span % seconds(1) == nanoseconds(0)) return std::to_string(duration_cast<seconds>(span).count()) + " s";
  return std::to_string(duration_cast<milliseconds>(span).count()) + " ms";
}

}  // namespace

HttpClient::HttpClient(std::shared_ptr<async::Clock> clock) : clock_(std::move(clock)) {}

void HttpClient::SetTimeout(async::Clock::Duration timeout) {
  if (timeout <= async::Clock::Duration::zero())
    throw ArgumentOutOfRangeException("timeout", "A request needs a time-out greater than zero.");
  timeout_ = timeout;
}

void HttpClient::SetMaxAutomaticRedirections(int value) {
  if (value <= 0) throw ArgumentOutOfRangeException("value", "The number of redirections must be greater than zero.");
  maxAutomaticRedirections_ = value;
}

void HttpClient::SetMaxResponseContentBufferSize(std::size_t value) {
  if (value == 0) throw ArgumentOutOfRangeException("value", "The largest answer must be greater than zero.");
  maxResponseContentBufferSize_ = value;
}

void HttpClient::StopAllRequests() { detail::StopAllTransfers(true); }

void HttpClient::ResumeRequestsForTesting() { detail::StopAllTransfers(false); }

async::Task<HttpResponseMessage> HttpClient::SendAsync(HttpRequestMessage request, async::CancellationToken token) {
  // Comes first and outside the job: a bad address throws straight at the caller, before a timer
  // or registration exists that would have to be undone.
  detail::CheckRequestUri(request.RequestUri());
  // The job works on this copy and captures no `this`, so later changes to the settings don't
  // reach it and the client needn't outlive the request.
  detail::TransferOptions options{defaultRequestHeaders_, automaticDecompression_, allowAutoRedirect_,
                                  maxAutomaticRedirections_, maxResponseContentBufferSize_, DescribeSpan(timeout_),
                                  trustedCertificatesFile_};
  auto clock = clock_ ? clock_ : async::Clock::Default();
  // Shared by the timer, the cancellation callback and the job, so a callback that fires late
  // still finds a live object.
  auto control = std::make_shared<detail::TransferControl>();
  // The time-out counts from the call, as the caller sees it, not from when a pool thread picks the
  // request up; the timer and the registration only set a flag and wake the transfer.
  auto timer = clock->ScheduleAfter(timeout_, [control] { control->Stop(detail::TransferControl::StopReason::TimedOut); });
  auto registration = std::make_shared<async::CancellationRegistration>(
      token.Register([control] { control->Stop(detail::TransferControl::StopReason::Canceled); }));
  return async::Run([request = std::move(request), options = std::move(options), control, clock, timer, registration]() {
    // The destructor runs whether PerformTransfer returns or throws, so a finished request leaves
    // neither its timer nor its registration behind.
    struct Cleanup {
      std::shared_ptr<async::Clock> clock;
      async::Clock::TimerId timer;
      std::shared_ptr<async::CancellationRegistration> registration;
      ~Cleanup() {
        clock->CancelTimer(timer);
        registration->Unregister();
      }
    } cleanup{clock, timer, registration};
    return detail::PerformTransfer(request, options, *control);
  });
}

async::Task<HttpResponseMessage> HttpClient::GetAsync(std::string requestUri, async::CancellationToken token) {
  return SendAsync(HttpRequestMessage(HttpMethod::Get(), std::move(requestUri)), std::move(token));
}

async::Task<HttpResponseMessage> HttpClient::PostAsync(std::string requestUri, HttpContent content,
                                                       async::CancellationToken token) {
  HttpRequestMessage request(HttpMethod::Post(), std::move(requestUri));
  request.SetContent(std::move(content));
  return SendAsync(std::move(request), std::move(token));
}

}  // namespace tarvolin::platform::net
