/*
 * Wraps the caller's stream in a new GZipStream, compressing or decompressing by the method
 * called. The wrapper shares ownership of that stream and disposes it with itself; a null stream
 * is refused before a wrapper is made.
 */
#include "foundation/files/GZipStreamProvider.h"

#include "foundation/files/GZipStream.h"
#include "platform/core/Exceptions.h"

namespace tarvolin::foundation::files {

std::shared_ptr<platform::io::Stream> GZipStreamProvider::GetCompressedStream(
    std::shared_ptr<platform::io::Stream> stream) {
  if (!stream) throw platform::ArgumentNullException("stream");
  return std::make_shared<GZipStream>(std::move(stream), GZipStream::Mode::Compress);
}

std::shared_ptr<platform::io::Stream> GZipStreamProvider::GetDecompressedStream(
    std::shared_ptr<platform::io::Stream> stream) {
  if (!stream) throw platform::ArgumentNullException("stream");
  return std::make_shared<GZipStream>(std::move(stream), GZipStream::Mode::Decompress);
}

}  // namespace tarvolin::foundation::files
