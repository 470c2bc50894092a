#include "platform/archive/detail/Reader.h"

#include <archive.h>
#include <archive_entry.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/archive/ArchiveException.h"
#include "platform/archive/ArchiveFormats.h"
#include "platform/archive/EngineWorker.h"
#include "platform/archive/detail/FileSystemSeam.h"

namespace tarvolin::platform::archive::detail {

namespace {

constexpr std::size_t kReadBlock = 1 << 20;
// The first read after a jump. A reader that jumps from entry to entry (a ZIP listed from its central
// directory) wants a few hundred bytes at each place: a whole block there would be copied for nothing.
constexpr std::size_t kFirstRead = 16 << 10;

la_ssize_t ReadCallback(struct ::archive* a, void* data, const void** buffer) {
  auto* node = static_cast<Reader::Node*>(data);
  auto& block = node->owner->buffer_;
  try {
    std::size_t want = std::clamp(node->nextRead, kFirstRead, block.size());
    std::size_t n = node->input->ReadAt(node->position, block.data(), want);
    node->position += n;
    node->nextRead = want * 4;
    if (!node->owner->Read(*node)) {
      archive_set_error(a, ECANCELED, "The reading was stopped.");
      return -1;
    }
    *buffer = block.data();
    return static_cast<la_ssize_t>(n);
  } catch (const std::exception& e) {
    archive_set_error(a, EIO, "%s", e.what());
    return -1;
  }
}

la_int64_t SkipCallback(struct ::archive*, void* data, la_int64_t request) {
  auto* node = static_cast<Reader::Node*>(data);
  std::uint64_t size = node->input->Size();
  std::uint64_t left = size > node->position ? size - node->position : 0;
  std::uint64_t step = request < 0 ? 0 : std::min<std::uint64_t>(static_cast<std::uint64_t>(request), left);
  node->position += step;
  if (step > 0) node->nextRead = 0;
  return static_cast<la_int64_t>(step);
}

la_int64_t SeekCallback(struct ::archive*, void* data, la_int64_t offset, int whence) {
  auto* node = static_cast<Reader::Node*>(data);
  auto size = static_cast<la_int64_t>(node->input->Size());
  la_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<la_int64_t>(node->position) : size;
  la_int64_t target = base + offset;
  if (target < 0) return ARCHIVE_FATAL;
  if (target > size) target = size;
  if (static_cast<std::uint64_t>(target) != node->position) node->nextRead = 0;
  node->position = static_cast<std::uint64_t>(target);
  return target;
}

// The volumes of a multi-part archive as the one stream they were cut from. libarchive is handed a
// single input: its own joining of several inputs loses bytes where a read ahead crosses a volume
// boundary (a tar cut into volumes of under about 50 KB came out corrupted), and a joined stream is
// all any format reader needs.
class JoinedInput final : public IArchiveInput {
 public:
  explicit JoinedInput(std::vector<std::shared_ptr<IArchiveInput>> parts) : parts_(std::move(parts)) {
    starts_.reserve(parts_.size());
    for (const auto& part : parts_) {
      starts_.push_back(size_);
      size_ += part->Size();
    }
  }
  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override {
    std::size_t done = 0;
    char* out = static_cast<char*>(buffer);
    while (done < size && offset < size_) {
      // The last volume that starts at or before the offset (empty volumes are passed over).
      auto index = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin()) - 1;
      std::uint64_t within = offset - starts_[index];
      std::uint64_t left = parts_[index]->Size() - within;
      std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, left));
      std::size_t n = want == 0 ? 0 : parts_[index]->ReadAt(within, out + done, want);
      // A volume that came up shorter than its size (cut while open) ends the stream there.
      if (n == 0) break;
      done += n;
      offset += n;
    }
    return done;
  }
  std::string Name() const override { return parts_.front()->Name(); }

 private:
  std::vector<std::shared_ptr<IArchiveInput>> parts_;
  std::vector<std::uint64_t> starts_;
  std::uint64_t size_ = 0;
};

const char* PassphraseCallback(struct ::archive*, void* data) {
  return static_cast<PasswordSession*>(data)->NextPassphrase();
}

// The readers and decoders of the format table's rows, and nothing more: a file named ".zip" that holds
// some other format's data must not reach a reader the table does not name. They are enabled in the
// order of their enumerations, whatever the order of the rows (libarchive gives a tie in bids to the
// one enabled first).
template <typename Kind>
std::vector<Kind> TableReads(Kind (*of)(const ArchiveFormat&)) {
  std::vector<Kind> kinds;
  for (const auto& format : ArchiveFormats()) kinds.push_back(of(format));
  std::sort(kinds.begin(), kinds.end());
  kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
  return kinds;
}

void EnableFilter(struct ::archive* a, Compression compression) {
  switch (compression) {
    case Compression::None:
      break;
    case Compression::Zstd:
      archive_read_support_filter_zstd(a);
      break;
    case Compression::Compress:
      archive_read_support_filter_compress(a);
      break;
    case Compression::Gzip:
      archive_read_support_filter_gzip(a);
      break;
    case Compression::Bzip2:
      archive_read_support_filter_bzip2(a);
      break;
    case Compression::Xz:
      archive_read_support_filter_xz(a);
      break;
    case Compression::Lzma:
      archive_read_support_filter_lzma(a);
      break;
    case Compression::Lzip:
      archive_read_support_filter_lzip(a);
      break;
    case Compression::Lzop:
      archive_read_support_filter_lzop(a);
      break;
    case Compression::Lz4:
      archive_read_support_filter_lz4(a);
      break;
  }
}

void EnableFormat(struct ::archive* a, Container container, bool manifest, bool zipStream) {
  switch (container) {
    case Container::Zip:
      if (zipStream)
        archive_read_support_format_zip_streamable(a);
      else
        archive_read_support_format_zip(a);
      break;
    case Container::SevenZip:
      archive_read_support_format_7zip(a);
      break;
    case Container::Iso9660:
      archive_read_support_format_iso9660(a);
      break;
    case Container::Tar:
      archive_read_support_format_tar(a);
      break;
    case Container::Cpio:
      archive_read_support_format_cpio(a);
      break;
    case Container::Ar:
      archive_read_support_format_ar(a);
      break;
    case Container::Rar:
      archive_read_support_format_rar(a);
      archive_read_support_format_rar5(a);
      break;
    case Container::Mtree:
      if (manifest) archive_read_support_format_mtree(a);
      break;
  }
}

void EnableFilters(struct ::archive* a) {
  static const auto read = TableReads<Compression>([](const ArchiveFormat& f) { return f.CompressedWith; });
  for (auto kind : read) EnableFilter(a, kind);
}

void EnableFormats(struct ::archive* a, bool manifest, bool zipStream) {
  static const auto read = TableReads<Container>([](const ArchiveFormat& f) { return f.Holds; });
  for (auto kind : read) EnableFormat(a, kind, manifest, zipStream);
  // A single compressed file, and an empty input.
  archive_read_support_format_empty(a);
  archive_read_support_format_raw(a);
}

// The archive reader's input when a compressed input is copied as it is decoded: each block the
// decoder yields goes into the copy and on to the archive reader, so every byte is decoded once.
la_ssize_t ReadDecoded(struct ::archive* a, void* data, const void** buffer) {
  auto* reader = static_cast<Reader*>(data);
  for (;;) {
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    int r = archive_read_data_block(reader->decoder_, &block, &size, &offset);
    if (r == ARCHIVE_EOF) return 0;
    if (r < ARCHIVE_WARN) {
      const char* why = archive_error_string(reader->decoder_);
      int code = archive_errno(reader->decoder_);
      archive_set_error(a, code != 0 ? code : EIO, "%s", why != nullptr ? why : "cannot decode the archive");
      return -1;
    }
    if (size == 0) continue;
    reader->options_.copy->Append(block, size, offset);
    *buffer = block;
    return static_cast<la_ssize_t>(size);
  }
}

}  // namespace

void DecodedCopy::Append(const void* data, std::size_t n, std::int64_t offset) {
  if (abandoned || n == 0) return;
  if (offset < 0 || static_cast<std::uint64_t>(offset) != size || size > limit || n > limit - size) return Abandon();
  const char* bytes = static_cast<const char*>(data);
  for (std::size_t done = 0; done < n;) {
    ssize_t w = Pwrite(fd, bytes + done, n - done, static_cast<off_t>(size + done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return Abandon();  // a full disk, or more than this process may write
    done += static_cast<std::size_t>(w);
  }
  size += n;
}

void DecodedCopy::Restart() {
  if (abandoned) return;
  size = 0;
  while (::ftruncate(fd, 0) != 0 && errno == EINTR) {
  }
}

void DecodedCopy::Abandon() {
  if (abandoned) return;
  abandoned = true;
  whole = false;
  // Its space goes back at once; the descriptors close later.
  while (::ftruncate(fd, 0) != 0 && errno == EINTR) {
  }
}

const char* PasswordSession::NextPassphrase() {
  // libarchive calls again after a rejected passphrase; a run asks its user only once.
  if (asked) return nullptr;
  asked = true;
  if (callback != nullptr) {
    if (auto remembered = callback->RememberedPassword()) {
      given = true;
      value = *remembered;
      return value.c_str();
    }
    if (auto answer = callback->Ask(cancellation)) {
      given = true;
      value = *answer;
      return value.c_str();
    }
  }
  refused = true;
  return nullptr;
}

Reader::Reader(const std::vector<std::shared_ptr<IArchiveInput>>& parts, PasswordSession* session,
               ReaderOptions options)
    : buffer_(kReadBlock), options_(options) {
  if (parts.empty()) throw ArchiveException::Failed("No archive input was given.");
  for (const auto& part : parts)
    if (!part) throw ArchiveException::Failed("An archive input is missing.");
  node_ = Node{parts.size() == 1 ? parts.front() : std::make_shared<JoinedInput>(parts), 0, this, 0};
  totalSize_ = node_.input->Size();
  single_ = parts.size() == 1;
  session_ = session;
  // A decoded copy was checked as it was made.
  if (options_.checkStream && !options_.decoded) check_ = std::make_unique<GzipCheck>(node_.input);
  Open(false);
}

void Reader::Open(bool rawOnly) {
  bool copying = options_.copy != nullptr && single_ && OpenDecoder();
  archive_ = archive_read_new();
  if (archive_ == nullptr) throw std::bad_alloc();
  // The decoder has taken every layer of compression off already; a decoded copy has none left.
  if (!copying && !options_.decoded) EnableFilters(archive_);
  if (rawOnly)
    archive_read_support_format_raw(archive_);
  else
    EnableFormats(archive_, options_.manifest, options_.zipStream);
  if (session_ != nullptr) archive_read_set_passphrase_callback(archive_, session_, PassphraseCallback);
  if (copying) {
    archive_read_set_read_callback(archive_, ReadDecoded);
    archive_read_set_callback_data(archive_, this);
  } else {
    archive_read_set_read_callback(archive_, ReadCallback);
    archive_read_set_skip_callback(archive_, SkipCallback);
    // A decoded copy is read as the stream it was decoded from, which could not seek: its formats
    // are recognised and read exactly as when it was listed.
    if (!options_.decoded) archive_read_set_seek_callback(archive_, SeekCallback);
    archive_read_set_callback_data(archive_, &node_);
  }
  if (archive_read_open1(archive_) != ARCHIVE_OK) {
    std::string message = ErrorText();
    archive_read_free(archive_);
    archive_ = nullptr;
    throw ArchiveException::Failed("The archive cannot be read: " + message);
  }
}

namespace {
std::atomic<void (*)()> firstHeaderHook{nullptr};
}  // namespace

void SetFirstHeaderHookForTesting(void (*hook)()) { firstHeaderHook.store(hook); }

int Reader::NextHeader(struct ::archive_entry** header) {
  if (headers_ == 0) {
    if (auto hook = firstHeaderHook.load()) hook();
  }
  int r = archive_read_next_header(archive_, header);
  if (headers_++ > 0 || r != ARCHIVE_EOF || rawOnly_ || archive_format(archive_) == ARCHIVE_FORMAT_EMPTY) return r;
  bool compressed = decoder_ != nullptr || options_.decoded || archive_filter_count(archive_) > 1;
  if (!compressed || HoldsEmptyTar()) return r;
  // The tar reader takes a leading block of zeros for the end of an empty tar: a compressed file
  // whose content merely starts that way is the one file that was compressed.
  rawOnly_ = true;
  Close();
  node_.position = 0;
  node_.nextRead = 0;
  if (options_.copy != nullptr) options_.copy->Restart();
  Open(true);
  return archive_read_next_header(archive_, header);
}

bool Reader::HoldsEmptyTar() {
  // An empty tar is its end blocks and the zeros that fill its last record: nothing but zeros, and
  // no longer than the largest record tar writes.
  constexpr std::uint64_t kLargestRecord = 1u << 20;
  Node node{node_.input, 0, this, 0};
  struct ::archive* a = archive_read_new();
  if (a == nullptr) throw std::bad_alloc();
  if (!options_.decoded) EnableFilters(a);
  archive_read_support_format_raw(a);
  archive_read_set_read_callback(a, ReadCallback);
  archive_read_set_callback_data(a, &node);
  struct ::archive_entry* header = nullptr;
  bool empty = archive_read_open1(a) == ARCHIVE_OK && archive_read_next_header(a, &header) == ARCHIVE_OK;
  std::uint64_t total = 0;
  while (empty) {
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    int r = archive_read_data_block(a, &block, &size, &offset);
    if (r == ARCHIVE_EOF) break;
    // Damage past the zeros is found again by the reading that follows.
    if (r < ARCHIVE_WARN) break;
    const char* bytes = static_cast<const char*>(block);
    total += size;
    empty = total <= kLargestRecord && std::all_of(bytes, bytes + size, [](char c) { return c == 0; });
  }
  archive_read_free(a);
  return empty;
}

void Reader::Close() {
  struct ::archive* decoding = decoder_ != nullptr                                      ? decoder_
                               : archive_ != nullptr && archive_filter_count(archive_) > 1 ? archive_
                                                                                        : nullptr;
  if (decoding != nullptr) EngineWorker::CountDecodedBytes(static_cast<std::uint64_t>(std::max<la_int64_t>(archive_filter_bytes(decoding, 0), 0)));
  if (archive_ != nullptr) archive_read_free(archive_);
  if (decoder_ != nullptr) archive_read_free(decoder_);
  archive_ = nullptr;
  decoder_ = nullptr;
}

bool Reader::OpenDecoder() {
  decoder_ = archive_read_new();
  if (decoder_ == nullptr) throw std::bad_alloc();
  EnableFilters(decoder_);
  archive_read_support_format_raw(decoder_);
  archive_read_set_read_callback(decoder_, ReadCallback);
  archive_read_set_callback_data(decoder_, &node_);
  struct ::archive_entry* header = nullptr;
  if (archive_read_open1(decoder_) == ARCHIVE_OK && archive_filter_count(decoder_) > 1 &&
      archive_read_next_header(decoder_, &header) == ARCHIVE_OK)
    return true;
  // Not compressed (or not even that far readable): read as any other input, from its start.
  archive_read_free(decoder_);
  decoder_ = nullptr;
  node_.position = 0;
  node_.nextRead = 0;
  return false;
}

Reader::~Reader() { Close(); }

bool Reader::Read(const Node& node) {
  if (&node != &node_ || !options_.onRead) return true;
  return options_.onRead(std::min(node.position, totalSize_), totalSize_);
}

std::uint64_t Reader::Position() const {
  la_int64_t n = archive_filter_bytes(decoder_ != nullptr ? decoder_ : archive_, -1);
  return n < 0 ? 0 : static_cast<std::uint64_t>(n);
}

bool Reader::FinishCopy(const std::function<void()>& checkCanceled) {
  DecodedCopy* copy = options_.copy;
  if (decoder_ == nullptr || copy == nullptr) return false;
  while (!copy->abandoned) {
    checkCanceled();
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    int r = archive_read_data_block(decoder_, &block, &size, &offset);
    if (r == ARCHIVE_EOF) {
      copy->whole = true;
      break;
    }
    // A damaged end is found again by whatever reads the archive next.
    if (r < ARCHIVE_WARN) copy->Abandon();
    copy->Append(block, size, offset);
  }
  return copy->whole;
}

std::string Reader::ErrorText() const {
  const char* text = archive_ != nullptr ? archive_error_string(archive_) : nullptr;
  return text != nullptr ? text : "unknown error";
}

bool Reader::OutOfMemory() const { return archive_ != nullptr && archive_errno(archive_) == ENOMEM; }

ArchiveException Reader::Failure(const std::string& damaged) const {
  if (OutOfMemory())
    return ArchiveException::MemoryLimit("The archive needs more memory than the engine may use: " + ErrorText());
  return ArchiveException::Failed(damaged + ErrorText());
}

bool Reader::IsPlainFile() const {
  int format = archive_format(archive_);
  if (format == ARCHIVE_FORMAT_EMPTY) return true;
  // The raw reader accepts anything; only a compressed stream makes a raw read an archive.
  return format == ARCHIVE_FORMAT_RAW && archive_filter_count(archive_) <= 1 && decoder_ == nullptr &&
         !options_.decoded;
}

bool Reader::CanDecrypt() const {
  // Only the ZIP reader decrypts: the 7z reader announces the capability but refuses encrypted data.
  return (archive_format(archive_) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP &&
         (archive_read_format_capabilities(archive_) & ARCHIVE_READ_FORMAT_CAPS_ENCRYPT_DATA) != 0;
}

bool Reader::FailedOnUnreadableEncryption() const {
  if (CanDecrypt()) return false;
  if (archive_read_has_encrypted_entries(archive_) > 0) return true;
  // A 7z whose list of entries is encrypted fails before any entry is seen as encrypted.
  return ErrorText().find("is encrypted") != std::string::npos;
}

bool Reader::Compressed() const {
  return decoder_ != nullptr || options_.decoded || (archive_ != nullptr && archive_filter_count(archive_) > 1);
}

std::optional<std::string> Reader::StreamCheckFailure() { return check_ ? check_->Failure() : std::nullopt; }

std::string EntryPathUtf8(struct ::archive_entry* entry) {
  const char* utf8 = archive_entry_pathname_utf8(entry);
  if (utf8 != nullptr) return utf8;
  const char* raw = archive_entry_pathname(entry);
  return raw != nullptr ? raw : "";
}

}  // namespace tarvolin::platform::archive::detail
