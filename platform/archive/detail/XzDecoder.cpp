/*
 * Pulls compressed bytes from the input in blocks of up to 1 MiB and pushes them through liblzma's
 * threaded decoder into the caller's buffer. The constructor sizes the decoder by usable cores and
 * memory limits; Read then keeps its position in the input and in the decoder between calls, so
 * calls must follow one another.
 */
#include "platform/archive/detail/XzDecoder.h"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

namespace tarvolin::platform::archive::detail {

namespace {

constexpr std::size_t kInputBlock = 1 << 20;
// What one stream may need to decode at all: libarchive's own xz reader allows as much.
constexpr std::uint64_t kMemoryLimit = 1ull << 30;

}  // namespace

unsigned UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of one.
  return std::max(1u, std::thread::hardware_concurrency());
}

bool XzDecoder::IsXz(IArchiveInput& input) {
  static constexpr unsigned char kMagic[6] = {0xfd, '7', 'z', 'X', 'Z', 0x00};
  unsigned char head[sizeof kMagic] = {};
  // An input shorter than the six magic bytes counts as not xz.
  return input.ReadAt(0, head, sizeof head) == sizeof head && std::memcmp(head, kMagic, sizeof kMagic) == 0;
}

XzDecoder::XzDecoder(std::shared_ptr<IArchiveInput> input) : input_(std::move(input)), in_(kInputBlock) {
  lzma_mt options {};
  options.flags = LZMA_CONCATENATED;
  options.threads = UsableCores();
  options.memlimit_stop = kMemoryLimit;
  // The threads' buffers stay well inside the process's address-space cap; beyond this the decoder
  // uses fewer threads, or decodes on this one.
  options.memlimit_threading = kMemoryLimit;
  struct rlimit cap {};
  // With a 2 GiB cap, threading gets 512 MiB; from 4 GiB up, the 1 GiB limit holds.
  if (::getrlimit(RLIMIT_AS, &cap) == 0 && cap.rlim_cur != RLIM_INFINITY)
    options.memlimit_threading = std::min<std::uint64_t>(options.memlimit_threading, cap.rlim_cur / 4);
  if (lzma_stream_decoder_mt(&stream_, &options) != LZMA_OK) throw std::bad_alloc();
}

XzDecoder::~XzDecoder() { lzma_end(&stream_); }

std::size_t XzDecoder::Read(void* buffer, std::size_t size) {
  if (ended_ || size == 0) return 0;
  stream_.next_out = static_cast<std::uint8_t*>(buffer);
  stream_.avail_out = size;
  const std::uint64_t total = input_->Size();
  // Loops until at least one byte comes out, so that 0 means only the end or an empty request.
  while (stream_.avail_out == size) {
    if (stream_.avail_in == 0 && offset_ < total) {
      std::size_t n = input_->ReadAt(offset_, in_.data(), in_.size());
      if (n == 0) throw std::runtime_error("the archive could not be read to its end");
      offset_ += n;
      stream_.next_in = in_.data();
      stream_.avail_in = n;
    }
    // With LZMA_CONCATENATED another stream might follow, so the decoder reports the end only once
    // told by LZMA_FINISH that no input remains.
    bool last = stream_.avail_in == 0 && offset_ >= total;
    lzma_ret r = lzma_code(&stream_, last ? LZMA_FINISH : LZMA_RUN);
    if (r == LZMA_STREAM_END) {
      ended_ = true;
      break;
    }
    if (r == LZMA_OK) continue;
    if (r == LZMA_MEM_ERROR || r == LZMA_MEMLIMIT_ERROR)
      throw std::runtime_error("the xz data needs more memory than the engine may use");
    if (r == LZMA_BUF_ERROR) throw std::runtime_error("the xz data ends too early");
    throw std::runtime_error("the xz data is damaged (" + std::to_string(static_cast<int>(r)) + ")");
  }
  return size - stream_.avail_out;
}

}  // namespace tarvolin::platform::archive::detail
