// HttpClient: sends HTTP and HTTPS requests and returns the whole answer. It is the only code that
// knows libcurl. Every request has a time-out (100 seconds unless set otherwise; there is no way to
// send without one), measured on the injectable Clock so that tests can move time by hand.
//
// Settings are read when SendAsync is called; change them before sending, not while requests run.
// Answers compressed with gzip or deflate are decoded unless AutomaticDecompression is off. Only
// http and https addresses are accepted, also as redirect targets. Loopback addresses never go
// through a proxy.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/async/Cancellation.h"
#include "platform/async/Clock.h"
#include "platform/async/Task.h"
#include "platform/net/HttpContent.h"
#include "platform/net/HttpHeaders.h"
#include "platform/net/HttpRequestMessage.h"
#include "platform/net/HttpResponseMessage.h"

namespace tarvolin::platform::net {

class HttpClient {
 public:
  static constexpr async::Clock::Duration DefaultTimeout = std::chrono::seconds(100);
  static constexpr std::size_t DefaultMaxResponseContentBufferSize = 64u * 1024u * 1024u;

  /// A client whose time-outs run on `clock` (the process's default clock when null).
  explicit HttpClient(std::shared_ptr<async::Clock> clock = nullptr);

  /// The process is ending: every request of every client still running ends as cancelled at once, and
  /// every later one is cancelled as it starts, so that no exit waits on a server. Any thread.
  static void StopAllRequests();
  /// Lets requests run again after StopAllRequests (tests, which go on in the same process).
  static void ResumeRequestsForTesting();

  /// Headers sent with every request, before the request's own; a request header of the same name
  /// replaces the default one.
  HttpHeaders& DefaultRequestHeaders() noexcept { return defaultRequestHeaders_; }
  const HttpHeaders& DefaultRequestHeaders() const noexcept { return defaultRequestHeaders_; }

  async::Clock::Duration Timeout() const noexcept { return timeout_; }
  /// ArgumentOutOfRangeException for zero or a negative span: a request always has a time-out.
  void SetTimeout(async::Clock::Duration timeout);

  bool AutomaticDecompression() const noexcept { return automaticDecompression_; }
  void SetAutomaticDecompression(bool value) noexcept { automaticDecompression_ = value; }

  bool AllowAutoRedirect() const noexcept { return allowAutoRedirect_; }
  void SetAllowAutoRedirect(bool value) noexcept { allowAutoRedirect_ = value; }
  int MaxAutomaticRedirections() const noexcept { return maxAutomaticRedirections_; }
  void SetMaxAutomaticRedirections(int value);

  /// The largest answer body accepted (after decoding); a larger one fails the request.
  std::size_t MaxResponseContentBufferSize() const noexcept { return maxResponseContentBufferSize_; }
  void SetMaxResponseContentBufferSize(std::size_t value);

  /// A PEM file of certificate authorities trusted besides the system's (empty: the system's only).
  const std::string& TrustedCertificatesFile() const noexcept { return trustedCertificatesFile_; }
  void SetTrustedCertificatesFile(std::string path) { trustedCertificatesFile_ = std::move(path); }

  /// Sends `request` on a thread-pool thread and completes there with the answer, whatever its
  /// status. Faults with HttpRequestException when no answer arrived, with TimeoutException when
  /// Timeout() passed first; ends Canceled when `token` is cancelled (the transfer stops at once).
  /// ArgumentException at the call for an address that is not an absolute http or https one.
  async::Task<HttpResponseMessage> SendAsync(HttpRequestMessage request, async::CancellationToken token = {});
  /// GET `requestUri`; see SendAsync.
  async::Task<HttpResponseMessage> GetAsync(std::string requestUri, async::CancellationToken token = {});
  /// POST `content` to `requestUri`; see SendAsync.
  async::Task<HttpResponseMessage> PostAsync(std::string requestUri, HttpContent content,
                                             async::CancellationToken token = {});

 private:
  std::shared_ptr<async::Clock> clock_;
  HttpHeaders defaultRequestHeaders_;
  async::Clock::Duration timeout_ = DefaultTimeout;
  bool automaticDecompression_ = true;
  bool allowAutoRedirect_ = true;
  std::string trustedCertificatesFile_;
  int maxAutomaticRedirections_ = 10;
  std::size_t maxResponseContentBufferSize_ = DefaultMaxResponseContentBufferSize;
};

}  // namespace tarvolin::platform::net
