// The gzip provider bound in the factory: hands out GZipStreams. It has no state.
#pragma once

#include "foundation/files/IGZipStreamProvider.h"

namespace tarvolin::foundation::files {

class GZipStreamProvider final : public IGZipStreamProvider {
 public:
  std::shared_ptr<platform::io::Stream> GetCompressedStream(
      std::shared_ptr<platform::io::Stream> stream) override;
  std::shared_ptr<platform::io::Stream> GetDecompressedStream(
      std::shared_ptr<platform::io::Stream> stream) override;
};

}  // namespace tarvolin::foundation::files
