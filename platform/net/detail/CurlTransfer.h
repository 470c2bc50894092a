// One request carried out with libcurl, blocking the calling thread until the answer is complete or
// the transfer is stopped. Stopping (cancellation or time-out) comes from other threads through
// TransferControl, which wakes the transfer at once instead of waiting for curl's next poll.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>

#include "platform/net/HttpHeaders.h"
#include "platform/net/HttpRequestMessage.h"
#include "platform/net/HttpResponseMessage.h"

namespace tarvolin::platform::net::detail {

struct TransferOptions {
  HttpHeaders defaultHeaders;
  bool automaticDecompression = true;
  bool allowAutoRedirect = true;
  int maxAutomaticRedirections = 10;
  std::size_t maxResponseContentBufferSize = 0;
  std::string timeoutText;  // for the time-out message
  std::string trustedCertificatesFile;  // extra certificate authorities in PEM; empty: the system's only
};

/// Shared by a transfer, its cancellation registration and its time-out timer.
class TransferControl {
 public:
  enum class StopReason { None, Canceled, TimedOut };

  /// Asks the transfer to stop; the first reason wins. Callable from any thread.
  void Stop(StopReason reason);
  StopReason Reason();

  /// The transfer announces its wake-up handle while it runs (null when it ends).
  void Attach(void* multiHandle);

 private:
  std::mutex mutex_;
  StopReason reason_ = StopReason::None;
  void* multi_ = nullptr;
};

/// Stops every transfer running now as cancelled; with `refuseNew`, every later one too, as soon as it
/// starts (the process is ending), until called again with false. Callable from any thread.
void StopAllTransfers(bool refuseNew);

/// Throws ArgumentException when `uri` is not an absolute http or https address.
void CheckRequestUri(const std::string& uri);

/// Runs the request to its end. Throws OperationCanceledException, TimeoutException or
/// HttpRequestException when it does not get a whole answer.
HttpResponseMessage PerformTransfer(const HttpRequestMessage& request, const TransferOptions& options,
                                    TransferControl& control);

}  // namespace tarvolin::platform::net::detail
