#include "platform/archive/detail/SevenZipWriter.h"

#include <lzma.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/archive/ArchiveException.h"
#include "platform/archive/detail/FileSystemSeam.h"

namespace tarvolin::platform::archive::detail {

namespace {

// liblzma's level 4 packs text as small as 7-Zip's -mx=5 and other data within a few percent; its
// dictionary is a quarter of a block, so the blocks lose little to starting afresh.
constexpr std::uint32_t kPreset = 4;

// Property ids of the header.
enum : std::uint8_t {
  kEnd = 0x00,
  kHeader = 0x01,
  kMainStreamsInfo = 0x04,
  kFilesInfo = 0x05,
  kPackInfo = 0x06,
  kUnpackInfo = 0x07,
  kSubStreamsInfo = 0x08,
  kSize = 0x09,
  kCrc = 0x0A,
  kFolder = 0x0B,
  kCodersUnpackSize = 0x0C,
  kNumUnpackStream = 0x0D,
  kEmptyStream = 0x0E,
  kEmptyFile = 0x0F,
  kName = 0x11,
  kMTime = 0x14,
  kWinAttributes = 0x15,
};

constexpr std::uint32_t kAttributeReadOnly = 0x01;
constexpr std::uint32_t kAttributeDirectory = 0x10;
// The mode of the file, as stat gives it, sits in the high 16 bits.
constexpr std::uint32_t kAttributeUnixExtension = 0x8000;

class Bytes {
 public:
  void Byte(std::uint8_t b) { s_.push_back(static_cast<char>(b)); }
  void Fixed(std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) Byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  // The format's variable-length number: as many leading one bits in the first byte as bytes follow.
  void Number(std::uint64_t v) {
    int extra = 0;
    while (extra < 8 && v >= (std::uint64_t{1} << (7 * (extra + 1)))) ++extra;
    if (extra == 8) {
      Byte(0xFF);
      Fixed(v, 8);
      return;
    }
    auto high = static_cast<std::uint8_t>(0xFF00u >> extra);
    Byte(static_cast<std::uint8_t>(high | (v >> (8 * extra))));
    Fixed(v, extra);
  }
  void Bits(const std::vector<bool>& bits) {
    std::uint8_t current = 0;
    for (std::size_t i = 0; i < bits.size(); ++i) {
      if (bits[i]) current |= static_cast<std::uint8_t>(0x80 >> (i % 8));
      if (i % 8 == 7) {
        Byte(current);
        current = 0;
      }
    }
    if (bits.size() % 8 != 0) Byte(current);
  }
  void Append(const std::string& other) { s_ += other; }
  // A file property: its id, its size, then its bytes.
  void Property(std::uint8_t id, const Bytes& body) {
    Byte(id);
    Number(body.s_.size());
    s_ += body.s_;
  }
  const std::string& Str() const { return s_; }

 private:
  std::string s_;
};

// UTF-8 to UTF-16LE; the packer hands over only valid UTF-8.
void AppendUtf16(Bytes& out, const std::string& utf8) {
  auto put = [&](std::uint32_t unit) { out.Fixed(unit, 2); };
  for (std::size_t i = 0; i < utf8.size();) {
    auto c = static_cast<unsigned char>(utf8[i]);
    std::uint32_t cp = c;
    int more = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    if (more > 0) cp = c & (0x3F >> more);
    for (int k = 1; k <= more && i + static_cast<std::size_t>(k) < utf8.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
    i += static_cast<std::size_t>(more) + 1;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      put(0xD800 + (cp >> 10));
      put(0xDC00 + (cp & 0x3FF));
    } else {
      put(cp);
    }
  }
  put(0);
}

lzma_options_lzma Options() {
  lzma_options_lzma options{};
  lzma_lzma_preset(&options, kPreset);
  return options;
}

// One block as a piece of an LZMA2 stream. Each block starts by resetting the dictionary; the end mark
// is kept only on the last.
std::string CompressBlock(std::string input, bool last) {
  lzma_options_lzma options = Options();
  lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  std::string output(input.size() + input.size() / 1024 + 1024, '\0');
  std::size_t used = 0;
  lzma_ret result = lzma_raw_buffer_encode(filters, nullptr, reinterpret_cast<const std::uint8_t*>(input.data()),
                                           input.size(), reinterpret_cast<std::uint8_t*>(output.data()), &used,
                                           output.size());
  if (result == LZMA_MEM_ERROR) throw std::bad_alloc();
  if (result != LZMA_OK || used == 0 || output[used - 1] != '\0')
    throw ArchiveException::Failed("Cannot compress the data (" + std::to_string(static_cast<int>(result)) + ").");
  output.resize(last ? used : used - 1);
  return output;
}

std::uint64_t FileTime(const struct timespec& t) {
  constexpr std::int64_t kUnixEpochIn1601 = 11644473600;
  std::int64_t seconds = static_cast<std::int64_t>(t.tv_sec) + kUnixEpochIn1601;
  if (seconds < 0) return 0;
  return static_cast<std::uint64_t>(seconds) * 10000000u + static_cast<std::uint64_t>(t.tv_nsec) / 100u;
}

void Fail(int error, const std::string& what) {
  if (error == ENOSPC || error == EDQUOT) throw ArchiveException::DiskFull(what + ": " + std::strerror(error));
  throw ArchiveException::Failed(what + ": " + std::strerror(error));
}

}  // namespace

SevenZipWriter::SevenZipWriter(int fd, bool compress, unsigned threads, std::size_t blockSize)
    : fd_(fd), compress_(compress), threads_(std::max(1u, threads)), blockSize_(std::max<std::size_t>(blockSize, 4096)) {
  // Room for the start header, written when the rest is known.
  WriteOut(std::string(32, '\0'));
  packed_ = 0;
  if (compress_) {
    lzma_options_lzma options = Options();
    lzma_filter filter{LZMA_FILTER_LZMA2, &options};
    std::uint32_t size = 0;
    if (lzma_properties_size(&size, &filter) != LZMA_OK || size != 1 ||
        lzma_properties_encode(&filter, &dictionaryProperty_) != LZMA_OK)
      throw ArchiveException::Failed("Cannot set up the compression.");
    block_.reserve(blockSize_);
  }
}

SevenZipWriter::~SevenZipWriter() {
  for (auto& pending : pending_)
    if (pending.valid()) pending.wait();
}

unsigned SevenZipWriter::Threads(unsigned cores, std::size_t blockSize) {
  unsigned threads = std::max(1u, cores);
  struct rlimit cap {};
  if (::getrlimit(RLIMIT_AS, &cap) == 0 && cap.rlim_cur != RLIM_INFINITY) {
    lzma_options_lzma options = Options();
    lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    // The encoder, a block in and a block out, and the allocator's arena and stack of the thread.
    std::uint64_t each = lzma_raw_encoder_memusage(filters) + 2 * blockSize + (72u << 20);
    // Half the limit: the rest of the process and the reader's buffers keep the other half.
    auto fit = static_cast<unsigned>(std::max<std::uint64_t>(1, cap.rlim_cur / 2 / each));
    threads = std::min(threads, fit);
  }
  return threads;
}

void SevenZipWriter::Add(const std::string& utf8Path, const struct stat& st) {
  Entry entry;
  entry.name = utf8Path;
  entry.isDir = S_ISDIR(st.st_mode);
  entry.mtime = FileTime(st.st_mtim);
  entry.attributes = kAttributeUnixExtension | (static_cast<std::uint32_t>(st.st_mode & 0xFFFF) << 16);
  if (entry.isDir) entry.attributes |= kAttributeDirectory;
  if ((st.st_mode & S_IWUSR) == 0) entry.attributes |= kAttributeReadOnly;
  entries_.push_back(std::move(entry));
}

void SevenZipWriter::Write(const char* data, std::size_t size) {
  if (size == 0) return;
  Entry& entry = entries_.back();
  entry.size += size;
  entry.crc = lzma_crc32(reinterpret_cast<const std::uint8_t*>(data), size, entry.crc);
  unpacked_ += size;
  if (!compress_) {
    WriteOut(std::string(data, size));
    return;
  }
  while (size > 0) {
    // A full block goes out only once more data comes: the last block must keep the end mark.
    if (block_.size() == blockSize_) Submit(false);
    std::size_t take = std::min(size, blockSize_ - block_.size());
    block_.append(data, take);
    data += take;
    size -= take;
  }
}

void SevenZipWriter::Submit(bool last) {
  Drain(threads_ - 1);
  std::string input;
  input.swap(block_);
  pending_.push_back(std::async(std::launch::async, CompressBlock, std::move(input), last));
  if (!last) block_.reserve(blockSize_);
}

void SevenZipWriter::Drain(std::size_t keep) {
  while (pending_.size() > keep) {
    std::string bytes = pending_.front().get();
    pending_.pop_front();
    WriteOut(bytes);
  }
}

void SevenZipWriter::WriteOut(const std::string& bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = detail::Write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno, "Cannot write the archive");
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  packed_ += bytes.size();
}

std::string SevenZipWriter::Header() const {
  Bytes h;
  h.Byte(kHeader);
  std::vector<const Entry*> streams;
  for (const auto& entry : entries_)
    if (entry.size > 0) streams.push_back(&entry);
  if (!streams.empty()) {
    h.Byte(kMainStreamsInfo);
    h.Byte(kPackInfo);
    h.Number(0);  // the packed stream starts right after the start header
    h.Number(1);
    h.Byte(kSize);
    h.Number(packed_);
    h.Byte(kEnd);

    h.Byte(kUnpackInfo);
    h.Byte(kFolder);
    h.Number(1);
    h.Byte(0);  // not external
    h.Number(1);  // one coder
    if (compress_) {
      h.Byte(0x21);  // id size 1, with properties
      h.Byte(0x21);  // LZMA2
      h.Number(1);
      h.Byte(dictionaryProperty_);
    } else {
      h.Byte(0x01);  // id size 1
      h.Byte(0x00);  // copy
    }
    h.Byte(kCodersUnpackSize);
    h.Number(unpacked_);
    h.Byte(kEnd);

    h.Byte(kSubStreamsInfo);
    h.Byte(kNumUnpackStream);
    h.Number(streams.size());
    h.Byte(kSize);
    for (std::size_t i = 0; i + 1 < streams.size(); ++i) h.Number(streams[i]->size);
    h.Byte(kCrc);
    h.Byte(1);  // all defined
    for (const auto* entry : streams) h.Fixed(entry->crc, 4);
    h.Byte(kEnd);
    h.Byte(kEnd);
  }

  h.Byte(kFilesInfo);
  h.Number(entries_.size());
  std::vector<bool> emptyStream, emptyFile;
  for (const auto& entry : entries_) {
    emptyStream.push_back(entry.size == 0);
    if (entry.size == 0) emptyFile.push_back(!entry.isDir);
  }
  if (streams.size() != entries_.size()) {
    Bytes body;
    body.Bits(emptyStream);
    h.Property(kEmptyStream, body);
    if (std::find(emptyFile.begin(), emptyFile.end(), true) != emptyFile.end()) {
      Bytes files;
      files.Bits(emptyFile);
      h.Property(kEmptyFile, files);
    }
  }
  Bytes names;
  names.Byte(0);  // not external
  for (const auto& entry : entries_) AppendUtf16(names, entry.name);
  h.Property(kName, names);
  Bytes times;
  times.Byte(1);  // all defined
  times.Byte(0);  // not external
  for (const auto& entry : entries_) times.Fixed(entry.mtime, 8);
  h.Property(kMTime, times);
  Bytes attributes;
  attributes.Byte(1);
  attributes.Byte(0);
  for (const auto& entry : entries_) attributes.Fixed(entry.attributes, 4);
  h.Property(kWinAttributes, attributes);
  h.Byte(kEnd);
  h.Byte(kEnd);
  return h.Str();
}

void SevenZipWriter::Finish() {
  if (finished_) return;
  if (compress_ && !block_.empty()) Submit(true);
  Drain(0);
  std::uint64_t dataSize = packed_;
  std::string header = Header();
  WriteOut(header);

  Bytes start;
  Bytes tail;
  tail.Fixed(dataSize, 8);  // where the header starts, after the start header
  tail.Fixed(header.size(), 8);
  tail.Fixed(lzma_crc32(reinterpret_cast<const std::uint8_t*>(header.data()), header.size(), 0), 4);
  for (std::uint8_t b : {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C, 0x00, 0x04}) start.Byte(b);
  start.Fixed(lzma_crc32(reinterpret_cast<const std::uint8_t*>(tail.Str().data()), tail.Str().size(), 0), 4);
  start.Append(tail.Str());
  const std::string& bytes = start.Str();
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno, "Cannot write the archive");
    }
    done += static_cast<std::size_t>(n);
  }
  finished_ = true;
}

}  // namespace tarvolin::platform::archive::detail
