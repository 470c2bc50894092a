// BackgroundDownloader: fetches one address into a local file. The answer is written to a temporary
// file beside the destination (".{name}.part-{random}") and renamed over the destination only when it
// arrived whole, so the destination never holds part of a picture: a failed or interrupted download
// leaves the destination as it was and removes its temporary file (one left by a process that died
// mid-download is all that can remain). A status other than 2xx, an answer over MaxSize bytes, no
// answer within Timeout, or no answer at all fail the download.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/async/Cancellation.h"
#include "platform/async/Clock.h"
#include "platform/async/Task.h"

namespace tarvolin::platform::net {

class BackgroundDownloader {
 public:
  static constexpr std::size_t MaxSize = 8u * 1024u * 1024u;
  static constexpr std::chrono::seconds Timeout{60};
  static constexpr const char* TemporarySuffix = ".part-";

  /// A downloader whose time-outs run on `clock` (the process's default clock when null).
  explicit BackgroundDownloader(std::shared_ptr<async::Clock> clock = nullptr) : clock_(std::move(clock)) {}

  /// GETs `uri` into `destination` (see above); completes on a thread-pool thread. Faults with
  /// HttpRequestException (no answer, a failure status, too large), TimeoutException, an IOException
  /// when the file can't be written, ArgumentException for an address that is not http or https;
  /// ends Canceled when `token` is cancelled.
  async::Task<> DownloadAsync(std::string uri, std::filesystem::path destination, async::CancellationToken token = {});

  /// True for the name of a temporary file a download writes.
  static bool IsTemporaryName(const std::string& fileName);

 private:
  std::shared_ptr<async::Clock> clock_;
};

}  // namespace tarvolin::platform::net
