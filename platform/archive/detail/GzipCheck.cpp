#include "platform/archive/detail/GzipCheck.h"

#include <zlib.h>

#include <cstring>

namespace tarvolin::platform::archive::detail {

namespace {

constexpr std::size_t kBlock = 256u << 10;
// zlib's inflate state and its largest window, with room to spare.
constexpr std::size_t kPool = 64u << 10;

bool StartsAsGzip(IArchiveInput& input) {
  unsigned char magic[3] = {};
  try {
    return input.ReadAt(0, magic, sizeof magic) == sizeof magic && magic[0] == 0x1f && magic[1] == 0x8b && magic[2] == 8;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

GzipCheck::GzipCheck(std::shared_ptr<IArchiveInput> input) : input_(std::move(input)) {
  if (!input_ || !StartsAsGzip(*input_)) return;
  in_.resize(kBlock);
  out_.resize(kBlock);
  pool_.resize(kPool);
  thread_ = std::thread([this] { Run(); });
}

GzipCheck::~GzipCheck() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

std::optional<std::string> GzipCheck::Failure() {
  if (thread_.joinable()) thread_.join();
  return failure_;
}

void* GzipCheck::Allocate(void* self, unsigned items, unsigned size) {
  auto* check = static_cast<GzipCheck*>(self);
  std::size_t bytes = (static_cast<std::size_t>(items) * size + 15) & ~std::size_t{15};
  if (bytes > check->pool_.size() - check->used_) return Z_NULL;
  void* block = check->pool_.data() + check->used_;
  check->used_ += bytes;
  return block;
}

void GzipCheck::Run() {
  z_stream z{};
  z.zalloc = &GzipCheck::Allocate;
  z.zfree = &GzipCheck::Free;
  z.opaque = this;
  // 16 + 15: a gzip wrapper (its CRC-32 and length are checked) around the largest window.
  if (inflateInit2(&z, 16 + 15) != Z_OK) return;
  std::uint64_t offset = 0;
  bool inMember = true;
  try {
    while (!stop_) {
      if (z.avail_in == 0) {
        std::size_t n = input_->ReadAt(offset, in_.data(), in_.size());
        offset += n;
        if (n == 0) {
          if (inMember) failure_ = "the compressed data ends early";
          break;
        }
        z.next_in = reinterpret_cast<Bytef*>(in_.data());
        z.avail_in = static_cast<uInt>(n);
      }
      if (!inMember) {
        // Another member follows only where its magic does; anything else after a member (zeros that
        // fill a record) is not part of the stream, as gzip itself treats it.
        if (z.next_in[0] != 0x1f) break;
        inflateReset(&z);
        inMember = true;
      }
      z.next_out = reinterpret_cast<Bytef*>(out_.data());
      z.avail_out = static_cast<uInt>(out_.size());
      int r = inflate(&z, Z_NO_FLUSH);
      if (r == Z_STREAM_END) {
        inMember = false;
      } else if (r == Z_DATA_ERROR) {
        failure_ = std::string("the compressed data fails its check (") + (z.msg != nullptr ? z.msg : "data error") + ")";
        break;
      } else if (r != Z_OK && r != Z_BUF_ERROR) {
        break;  // no verdict: memory, or zlib's own limits
      }
    }
  } catch (const std::exception&) {
    // An input that cannot be read is the reading run's to report.
  }
  inflateEnd(&z);
}

}  // namespace tarvolin::platform::archive::detail
