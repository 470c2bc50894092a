/*
 * Runs zlib between a caller and an inner byte stream, in one direction fixed at construction.
 * Compressing, Write passes input through Deflate, which sends each filled buffer to the inner
 * stream, and disposal finishes the gzip data before closing that stream. Decompressing, Read
 * inflates straight into the caller's memory and refills the same buffer from the inner stream
 * when zlib has used it up. The zlib state carries over between calls, so the bytes must pass
 * through in order.
 */
#include "foundation/files/GZipStream.h"

#include <zlib.h>

#include "platform/core/Exceptions.h"

namespace tarvolin::foundation::files {

namespace {
// 15 is zlib's largest window (32 KB); adding 16 selects the gzip header and trailer instead of
// the zlib ones.
constexpr int kGzipWindowBits = 15 + 16;
constexpr std::size_t kBufferSize = 65536;
}  // namespace

struct GZipStream::ZState {
  // Zeroed because zlib reads the allocator and input fields during initialisation; null
  // allocators select its own.
  z_stream z{};
  bool initialised = false;
};

GZipStream::GZipStream(std::shared_ptr<platform::io::Stream> stream, Mode mode)
    : stream_(std::move(stream)), mode_(mode), z_(std::make_unique<ZState>()), buffer_(kBufferSize) {
  if (!stream_) throw platform::ArgumentNullException("stream");
  int result = mode_ == Mode::Compress ? deflateInit2(&z_->z, Z_DEFAULT_COMPRESSION, Z_DEFLATED,
                                                      kGzipWindowBits, 8, Z_DEFAULT_STRATEGY)
                                       : inflateInit2(&z_->z, kGzipWindowBits);
  if (result != Z_OK) throw platform::InvalidOperationException("zlib could not be initialised.");
  z_->initialised = true;
}

// The zlib state is freed after Dispose, since ending the gzip data still runs deflate on it.
GZipStream::~GZipStream() {
  try {
    Dispose();
  } catch (...) {
    // A destructor cannot report; callers that need to know dispose explicitly.
  }
  if (z_->initialised) {
    if (mode_ == Mode::Compress)
      deflateEnd(&z_->z);
    else
      inflateEnd(&z_->z);
  }
}

std::int64_t GZipStream::Length() const {
  throw platform::NotSupportedException("A gzip stream cannot seek.");
}
std::int64_t GZipStream::Position() const {
  throw platform::NotSupportedException("A gzip stream cannot seek.");
}
void GZipStream::SetPosition(std::int64_t) {
  throw platform::NotSupportedException("A gzip stream cannot seek.");
}
std::int64_t GZipStream::Seek(std::int64_t, platform::io::SeekOrigin) {
  throw platform::NotSupportedException("A gzip stream cannot seek.");
}
void GZipStream::SetLength(std::int64_t) {
  throw platform::NotSupportedException("A gzip stream cannot seek.");
}

// A full output buffer means zlib may hold more, so the loop goes round again; a partly filled one
// means the input is used up. Z_FINISH repeats until Z_STREAM_END, when the trailer is out.
// Z_BUF_ERROR is let through: it reports that a pass had nothing to do, as when the previous one
// filled the buffer exactly.
void GZipStream::Deflate(int flush) {
  do {
    z_->z.next_out = buffer_.data();
    z_->z.avail_out = static_cast<uInt>(buffer_.size());
    int result = deflate(&z_->z, flush);
    if (result == Z_STREAM_ERROR) throw platform::IOException("The gzip data could not be written.");
    std::size_t produced = buffer_.size() - z_->z.avail_out;
    if (produced > 0) stream_->Write(buffer_.data(), produced);
    if (flush == Z_FINISH && result == Z_STREAM_END) return;
  } while (z_->z.avail_out == 0 || (flush == Z_FINISH));
}

void GZipStream::Write(const std::uint8_t* buffer, std::size_t count) {
  ThrowIfDisposed();
  if (mode_ != Mode::Compress)
    throw platform::NotSupportedException("The stream decompresses; it cannot be written.");
  while (count > 0) {
    // zlib counts input in a 32-bit uInt, so a 3 GiB write goes in as three chunks of 1 GiB.
    auto chunk = static_cast<uInt>(std::min<std::size_t>(count, 1u << 30));
    z_->z.next_in = const_cast<Bytef*>(buffer);
    z_->z.avail_in = chunk;
    Deflate(Z_NO_FLUSH);
    buffer += chunk;
    count -= chunk;
  }
}

std::size_t GZipStream::Read(std::uint8_t* buffer, std::size_t count) {
  ThrowIfDisposed();
  if (mode_ != Mode::Decompress)
    throw platform::NotSupportedException("The stream compresses; it cannot be read.");
  if (count == 0 || ended_) return 0;
  z_->z.next_out = buffer;
  z_->z.avail_out = static_cast<uInt>(std::min<std::size_t>(count, 1u << 30));
  while (z_->z.avail_out > 0) {
    // Refill just when zlib has used every byte: next_in points into buffer_, and input left from
    // an earlier Read must not be overwritten.
    if (z_->z.avail_in == 0) {
      std::size_t n = stream_->Read(buffer_.data(), buffer_.size());
      if (n == 0) {
        if (z_->z.total_in == 0 && z_->z.avail_out == count) {
          ended_ = true;  // an empty input is an empty text, not a broken one
          return 0;
        }
        throw platform::IOException("The gzip data ends too early.");
      }
      z_->z.next_in = buffer_.data();
      z_->z.avail_in = static_cast<uInt>(n);
    }
    int result = inflate(&z_->z, Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
      // Another member may follow; anything else after the end is not gzip data.
      if (z_->z.avail_in == 0) {
        std::size_t n = stream_->Read(buffer_.data(), buffer_.size());
        if (n == 0) {
          ended_ = true;
          break;
        }
        z_->z.next_in = buffer_.data();
        z_->z.avail_in = static_cast<uInt>(n);
      }
      // The reset prepares for the next member's header and keeps next_in and avail_in, so bytes
      // already buffered after the first trailer are decoded next.
      inflateReset(&z_->z);
      continue;
    }
    if (result != Z_OK && result != Z_BUF_ERROR) throw platform::IOException("The gzip data is corrupt.");
  }
  return count - z_->z.avail_out;
}

void GZipStream::Flush() {
  ThrowIfDisposed();
  if (mode_ == Mode::Compress) {
    // No new input: this pushes out what zlib holds, up to a byte boundary, and leaves the gzip
    // member open for more writes.
    z_->z.avail_in = 0;
    Deflate(Z_SYNC_FLUSH);
  }
  stream_->Flush();
}

void GZipStream::DisposeCore() {
  // The inner stream is disposed even when finishing fails, and the first failure is the one
  // rethrown.
  std::exception_ptr failure;
  if (mode_ == Mode::Compress) {
    try {
      z_->z.avail_in = 0;
      Deflate(Z_FINISH);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  try {
    stream_->Dispose();
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tarvolin::foundation::files
