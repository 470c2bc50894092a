// Decodes an .xz stream on several threads. libarchive's own xz reader decodes on one thread, while
// the .xz archives this engine writes (and those of `xz -T`) are cut into blocks that decode apart:
// decoding them here, ahead of libarchive, makes reading such an archive several times faster. Other
// .xz streams (one block) decode as fast as before. Lives on one thread.
#pragma once

#include <lzma.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/archive/IArchiveInput.h"

namespace tarvolin::platform::archive::detail {

/// The number of cores this process may run on.
unsigned UsableCores();

class XzDecoder {
 public:
  /// Whether `input` starts like an .xz stream.
  static bool IsXz(IArchiveInput& input);
  /// Throws std::bad_alloc when the decoder cannot be set up.
  explicit XzDecoder(std::shared_ptr<IArchiveInput> input);
  ~XzDecoder();
  XzDecoder(const XzDecoder&) = delete;
  XzDecoder& operator=(const XzDecoder&) = delete;

  /// Decodes up to `size` bytes; 0 at the end of the stream. Throws std::runtime_error on damaged or
  /// truncated data and when the stream needs more memory than a reader may use.
  std::size_t Read(void* buffer, std::size_t size);
  /// Bytes of the input consumed so far.
  std::uint64_t Consumed() const { return offset_ - stream_.avail_in; }

 private:
  std::shared_ptr<IArchiveInput> input_;
  lzma_stream stream_ = LZMA_STREAM_INIT;
  std::vector<std::uint8_t> in_;
  std::uint64_t offset_ = 0;
  bool ended_ = false;
};

}  // namespace tarvolin::platform::archive::detail
