// Gzip compression of byte streams, for the web services' compressed requests and answers.
#pragma once

#include <memory>

#include "platform/io/Stream.h"

namespace tarvolin::foundation::files {

class IGZipStreamProvider {
 public:
  virtual ~IGZipStreamProvider() = default;
  /// A writable stream that compresses into `stream`; disposing it ends the gzip data and disposes `stream`.
  virtual std::shared_ptr<platform::io::Stream> GetCompressedStream(
      std::shared_ptr<platform::io::Stream> stream) = 0;
  /// A readable stream of the data decompressed from `stream`; disposing it disposes `stream`.
  virtual std::shared_ptr<platform::io::Stream> GetDecompressedStream(
      std::shared_ptr<platform::io::Stream> stream) = 0;
};

}  // namespace tarvolin::foundation::files
