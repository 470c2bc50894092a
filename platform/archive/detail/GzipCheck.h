// The check a gzip stream carries (the CRC-32 and length at the end of each member), which libarchive's
// gzip reader does not verify: a stream with flipped bytes can decode without an error into wrong data.
// The check runs on a thread of its own over the compressed input while the archive is read from it,
// so it costs another core rather than time. Anything that is not a gzip stream is not checked.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/archive/IArchiveInput.h"

namespace tarvolin::platform::archive::detail {

class GzipCheck {
 public:
  /// Starts checking `input` when it begins as a gzip stream.
  explicit GzipCheck(std::shared_ptr<IArchiveInput> input);
  /// Stops a check still running.
  ~GzipCheck();
  GzipCheck(const GzipCheck&) = delete;
  GzipCheck& operator=(const GzipCheck&) = delete;

  /// Waits for the check to end (called on the thread that made it). Why the stream fails its check;
  /// nothing when it passes, is no gzip stream, or could not be checked (memory, an unreadable input).
  std::optional<std::string> Failure();

 private:
  void Run();

  std::shared_ptr<IArchiveInput> input_;
  std::atomic<bool> stop_{false};
  std::optional<std::string> failure_;
  // Everything the thread needs is allocated before it starts: a thread of the engine's own that
  // allocates gets a malloc arena of its own, address space the engine's limit counts.
  std::vector<char> in_;
  std::vector<char> out_;
  std::vector<char> pool_;
  std::size_t used_ = 0;
  std::thread thread_;
  bool joined_ = false;

  static void* Allocate(void* self, unsigned items, unsigned size);
  static void Free(void*, void*) {}
};

}  // namespace tarvolin::platform::archive::detail
