#include "platform/archive/detail/Packer.h"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <cerrno>
#include <cstring>
#include <set>
#include <thread>

#include "platform/archive/ArchiveException.h"
#include "platform/archive/ArchiveFormats.h"
#include "platform/archive/detail/Destination.h"
#include "platform/archive/detail/FileSystemSeam.h"
#include "platform/archive/detail/PathRules.h"
#include "platform/archive/detail/SevenZipWriter.h"
#include "platform/archive/detail/ThreadUtf8Locale.h"
#include "platform/storage/UniqueName.h"

namespace tarvolin::platform::archive::detail {

namespace {

constexpr std::size_t kBlock = 1 << 20;
constexpr std::uint64_t kProgressBytes = 4u << 20;

unsigned UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

// The libarchive writer of each container and compression the format table writes.
int SetContainer(struct ::archive* a, Container container) {
  switch (container) {
    case Container::Zip:
      return archive_write_set_format_zip(a);
    case Container::SevenZip:
      return archive_write_set_format_7zip(a);
    case Container::Iso9660:
      return archive_write_set_format_iso9660(a);
    case Container::Tar:
      return archive_write_set_format_pax_restricted(a);
    case Container::Cpio:
      return archive_write_set_format_cpio_newc(a);
    case Container::Ar:
      // The GNU/System V variant: binutils reads it, and its names end with a '/' (long ones sit in a
      // string table), where the BSD variant's 16-byte names have no end mark.
      return archive_write_set_format_ar_svr4(a);
    case Container::Rar:
    case Container::Mtree:
      break;
  }
  archive_set_error(a, EINVAL, "the engine writes no such archive");
  return ARCHIVE_FATAL;
}

int AddCompression(struct ::archive* a, Compression compression) {
  switch (compression) {
    case Compression::None:
      return ARCHIVE_OK;
    case Compression::Gzip:
      return archive_write_add_filter_gzip(a);
    case Compression::Bzip2:
      return archive_write_add_filter_bzip2(a);
    case Compression::Xz:
      return archive_write_add_filter_xz(a);
    case Compression::Lzma:
      return archive_write_add_filter_lzma(a);
    case Compression::Lzip:
      return archive_write_add_filter_lzip(a);
    case Compression::Lzop:
      return archive_write_add_filter_lzop(a);
    case Compression::Lz4:
      return archive_write_add_filter_lz4(a);
    case Compression::Zstd:
    case Compression::Compress:
      break;
  }
  archive_set_error(a, EINVAL, "the engine writes no such compression");
  return ARCHIVE_FATAL;
}

struct Item {
  std::string diskPath;
  std::string archivePath;
  struct stat st;
};

struct Walk {
  bool flat = false;  // ar: regular files only, one level
  dev_t skipDev[2] = {0, 0};
  ino_t skipIno[2] = {0, 0};
  std::vector<Item> items;
  std::set<std::string> flatNames;

  bool IsOutput(const struct stat& st) const {
    for (int i = 0; i < 2; ++i)
      if (skipIno[i] != 0 && st.st_dev == skipDev[i] && st.st_ino == skipIno[i]) return true;
    return false;
  }

  std::string FlatName(const std::string& name) {
    if (flatNames.insert(name).second) return name;
    for (int n = 2;; ++n) {
      std::string candidate = storage::UniqueCandidate(name, n);
      if (flatNames.insert(candidate).second) return candidate;
    }
  }

  void Add(const std::string& diskPath, const std::string& archivePath, const std::string& name) {
    struct stat st {};
    if (::lstat(diskPath.c_str(), &st) != 0)
      throw ArchiveException::Failed("Cannot read " + diskPath + ": " + std::strerror(errno));
    if (IsOutput(st)) return;
    mode_t type = st.st_mode & S_IFMT;
    if (type == S_IFDIR) {
      if (!flat) items.push_back({diskPath, archivePath, st});
      std::vector<std::string> children;
      DIR* dir = ::opendir(diskPath.c_str());
      if (dir == nullptr) throw ArchiveException::Failed("Cannot read the folder " + diskPath + ": " + std::strerror(errno));
      while (dirent* e = ::readdir(dir)) {
        std::string child = e->d_name;
        if (child != "." && child != "..") children.push_back(std::move(child));
      }
      ::closedir(dir);
      std::sort(children.begin(), children.end());
      for (const auto& child : children) Add(diskPath + "/" + child, archivePath + "/" + child, child);
    } else if (type == S_IFREG) {
      items.push_back({diskPath, flat ? FlatName(name) : archivePath, st});
    } else if (type == S_IFLNK && !flat) {
      // Stored as a link: what it points to is never read.
      items.push_back({diskPath, archivePath, st});
    }
    // FIFOs, sockets and devices are left out: reading a FIFO could block for ever.
  }
};

struct Output {
  int fd = -1;
  int error = 0;
};

la_ssize_t WriteCallback(struct ::archive* a, void* data, const void* buffer, size_t size) {
  auto* out = static_cast<Output*>(data);
  const char* p = static_cast<const char*>(buffer);
  size_t left = size;
  while (left > 0) {
    ssize_t n = Write(out->fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      out->error = errno;
      archive_set_error(a, errno, "Cannot write the archive: %s", std::strerror(errno));
      return -1;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return static_cast<la_ssize_t>(size);
}

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }
  void Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// How much of the data to pack compresses, from a few samples spread evenly over its bytes, each
// compressed quickly with gzip: the samples' compressed size over their size (1 or more for data
// that does not compress at all).
constexpr std::uint64_t kSampledAbove = 8u << 20;
constexpr std::size_t kSamples = 16;
constexpr std::size_t kSampleSize = 128u << 10;

double SampledRatio(const std::vector<Item>& items) {
  std::uint64_t total = 0;
  for (const auto& item : items)
    if (S_ISREG(item.st.st_mode)) total += static_cast<std::uint64_t>(item.st.st_size);
  if (total < kSampledAbove) return 0;  // small: however it compresses, it is quick
  std::string samples;
  std::uint64_t start = 0;
  std::size_t next = 0;
  for (const auto& item : items) {
    if (!S_ISREG(item.st.st_mode)) continue;
    auto size = static_cast<std::uint64_t>(item.st.st_size);
    Descriptor file(::open(item.diskPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // The samples that fall into this file.
    for (; next < kSamples && total / kSamples * next < start + size; ++next) {
      if (file.Get() < 0) continue;
      std::uint64_t at = total / kSamples * next - start;
      std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kSampleSize, size - at));
      std::string sample(want, '\0');
      ssize_t n = ::pread(file.Get(), sample.data(), want, static_cast<off_t>(at));
      if (n > 0) samples.append(sample.data(), static_cast<std::size_t>(n));
    }
    start += size;
  }
  if (samples.empty()) return 0;
  std::string packed(samples.size() + (samples.size() >> 4) + 4096, '\0');
  std::size_t used = 0;
  struct ::archive* a = archive_write_new();
  if (a == nullptr) throw std::bad_alloc();
  struct ::archive_entry* entry = archive_entry_new();
  archive_entry_set_pathname(entry, "sample");
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_entry_set_size(entry, static_cast<la_int64_t>(samples.size()));
  bool ok = archive_write_set_format_raw(a) == ARCHIVE_OK && archive_write_add_filter_gzip(a) == ARCHIVE_OK &&
            archive_write_set_options(a, "gzip:compression-level=1") == ARCHIVE_OK &&
            archive_write_open_memory(a, packed.data(), packed.size(), &used) == ARCHIVE_OK &&
            archive_write_header(a, entry) == ARCHIVE_OK &&
            archive_write_data(a, samples.data(), samples.size()) == static_cast<la_ssize_t>(samples.size()) &&
            archive_write_close(a) == ARCHIVE_OK;
  archive_entry_free(entry);
  archive_write_free(a);
  return ok ? static_cast<double>(used) / static_cast<double>(samples.size()) : 0;
}

// libarchive's 7z writer compresses on one core (7-Zip on two or more), at liblzma's level 6 unless
// told otherwise, which costs 7-Zip's -mx=5 time about three times over. LZMA2 at level 4 (the
// quickest of liblzma's normal modes) packs text as small as 7-Zip does and other data within a few
// percent, in about 1.3 times 7-Zip's time on two cores. Data that does not compress (media,
// archives, encrypted files) is stored as it is, as 7-Zip's result is: LZMA2 gains nothing on it and
// works through it more slowly than through anything else.
constexpr double kIncompressible = 0.97;

std::string SevenZipCompression(const std::vector<Item>& items) {
  return SampledRatio(items) >= kIncompressible ? "7zip:compression=copy"
                                                : "7zip:compression=lzma2,7zip:compression-level=4";
}

class Writer {
 public:
  Writer(const ArchiveFormat& format, const WriteOptions& options, Output* out,
         const std::string& sevenZipOptions = {})
      : out_(out) {
    a_ = archive_write_new();
    if (a_ == nullptr) throw std::bad_alloc();
    Check(SetContainer(a_, format.Holds), "cannot select the format");
    Check(AddCompression(a_, format.CompressedWith), "cannot select the compression");
    archive_write_set_bytes_in_last_block(a_, 1);
    if (format.Holds == Container::SevenZip)
      Check(archive_write_set_options(a_, sevenZipOptions.empty() ? "7zip:compression=lzma2" : sevenZipOptions.c_str()), "");
    // One compressing thread per core this process may run on; the stream is still one plain .xz (in
    // several blocks) that every reader reads.
    if (format.CompressedWith == Compression::Xz) {
      std::string threads = "xz:threads=" + std::to_string(UsableCores());
      Check(archive_write_set_options(a_, threads.c_str()), "cannot set up the compression");
    }
    // Rock Ridge "strict" keeps the permission bits as packed ("useful", the default, clears write bits).
    if (format.Holds == Container::Iso9660)
      Check(archive_write_set_options(a_, "iso9660:joliet=long,iso9660:rockridge=strict"), "");
    if (auto compression = options.Find<OptionEnum>("compression"))
      if (compression->Value() == "Store") Check(archive_write_set_options(a_, "zip:compression=store"), "");
    if (auto encrypting = options.Find<OptionEnum>("encrypting"); encrypting && encrypting->Value() != "None") {
      const char* method = encrypting->Value() == "AES128" ? "zip:encryption=aes128"
                           : encrypting->Value() == "AES256" ? "zip:encryption=aes256"
                                                             : "zip:encryption=zipcrypt";
      Check(archive_write_set_options(a_, method), "cannot set up the encryption");
      Check(archive_write_set_passphrase(a_, options.Find<OptionString>("password")->Value().c_str()),
            "cannot set up the encryption");
    }
    Check(archive_write_open2(a_, out_, nullptr, WriteCallback, nullptr, nullptr), "cannot start the archive");
  }
  ~Writer() {
    if (a_ != nullptr) archive_write_free(a_);
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  struct ::archive* Handle() const { return a_; }

  void Check(la_ssize_t result, const std::string& what) {
    if (result >= ARCHIVE_WARN) return;
    int error = out_->error != 0 ? out_->error : archive_errno(a_);
    const char* text = archive_error_string(a_);
    std::string message = (what.empty() ? std::string("cannot write the archive") : what) + ": " +
                          (text != nullptr ? text : std::strerror(error));
    if (error == ENOSPC || error == EDQUOT) throw ArchiveException::DiskFull(message);
    throw ArchiveException::Failed(message);
  }

  void Close() {
    Check(archive_write_close(a_), "cannot finish the archive");
  }

 private:
  struct ::archive* a_ = nullptr;
  Output* out_;
};


// The GNU ar string table: every name longer than 15 bytes, each ended by "/\n". It is written as the
// archive's first member, before the members that refer to it by offset.
void WriteArNameTable(Writer& writer, const std::vector<Item>& items) {
  std::string table;
  for (const auto& item : items) {
    if (item.archivePath.size() <= 15) continue;
    if (item.archivePath.find('\n') != std::string::npos)
      throw ArchiveException::Failed("The name " + item.archivePath + " cannot be stored in an .ar archive.");
    table += item.archivePath + "/\n";
  }
  if (table.empty()) return;
  struct ::archive* a = writer.Handle();
  struct ::archive_entry* entry = archive_entry_new();
  std::unique_ptr<struct ::archive_entry, void (*)(struct ::archive_entry*)> guard(entry, archive_entry_free);
  archive_entry_copy_pathname(entry, "//");
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_entry_set_size(entry, static_cast<la_int64_t>(table.size()));
  writer.Check(archive_write_header(a, entry), "cannot add the name table");
  writer.Check(archive_write_data(a, table.data(), table.size()), "cannot add the name table");
  writer.Check(archive_write_finish_entry(a), "cannot add the name table");
}

// What an item holds, read for packing: a link's target, or an open regular file (opened again
// without following links or blocking, since it may have been replaced by a link or a FIFO since the walk).
struct Source {
  struct stat st;
  std::string linkTarget;
  Descriptor file;
};

void OpenSource(const Item& item, Source& source) {
  source.st = item.st;
  if (S_ISREG(source.st.st_mode)) {
    source.file.Reset(::open(item.diskPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (source.file.Get() < 0 || ::fstat(source.file.Get(), &source.st) != 0 || !S_ISREG(source.st.st_mode))
      throw ArchiveException::Failed("Cannot read " + item.diskPath + ": " + std::strerror(errno ? errno : EINVAL));
  } else if (S_ISLNK(source.st.st_mode)) {
    std::vector<char> target(static_cast<std::size_t>(std::max<off_t>(source.st.st_size, 255)) + 1);
    ssize_t n = ::readlink(item.diskPath.c_str(), target.data(), target.size());
    if (n < 0) throw ArchiveException::Failed("Cannot read the link " + item.diskPath + ": " + std::strerror(errno));
    source.linkTarget.assign(target.data(), static_cast<std::size_t>(n));
  }
}

// Hands a regular file's bytes, up to the size it had when opened, to `sink`, with progress and stops.
template <typename Sink>
void StreamFile(ArchiveOperation& op, const Item& item, Source& source, std::vector<char>& buffer,
                const ArchiveProgress& base, Sink&& sink) {
  std::uint64_t size = static_cast<std::uint64_t>(source.st.st_size), written = 0, reported = 0;
  while (written < size) {
    op.ThrowIfCanceled();
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - written));
    ssize_t n = ::read(source.file.Get(), buffer.data(), want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw ArchiveException::Failed("Cannot read " + item.diskPath + ": " + std::strerror(errno));
    if (n == 0) break;  // the file shrank
    sink(buffer.data(), static_cast<std::size_t>(n));
    written += static_cast<std::uint64_t>(n);
    if (written - reported >= kProgressBytes) {
      reported = written;
      ArchiveProgress progress = base;
      progress.FileBytesProgress = Rational::Of(written, size);
      op.ReportProgress(progress);
    }
  }
}

void WriteItem(ArchiveOperation& op, Writer& writer, const Item& item, std::vector<char>& buffer,
               const ArchiveProgress& base) {
  struct ::archive* a = writer.Handle();
  Source source;
  OpenSource(item, source);
  const struct stat& st = source.st;

  struct ::archive_entry* entry = archive_entry_new();
  std::unique_ptr<struct ::archive_entry, void (*)(struct ::archive_entry*)> guard(entry, archive_entry_free);
  archive_entry_copy_stat(entry, &st);
  archive_entry_set_perm(entry, st.st_mode & 0777);
  archive_entry_copy_pathname(entry, item.archivePath.c_str());
  if (S_ISLNK(st.st_mode)) archive_entry_copy_symlink(entry, source.linkTarget.c_str());
  writer.Check(archive_write_header(a, entry), "cannot add " + item.archivePath);
  // A file that shrank is padded by the format to its announced size.
  if (S_ISREG(st.st_mode))
    StreamFile(op, item, source, buffer, base, [&](const char* data, std::size_t n) {
      writer.Check(archive_write_data(a, data, n), "cannot add " + item.archivePath);
    });
  writer.Check(archive_write_finish_entry(a), "cannot add " + item.archivePath);
}

void WriteSevenZipItem(ArchiveOperation& op, SevenZipWriter& writer, const Item& item, std::vector<char>& buffer,
                       const ArchiveProgress& base) {
  Source source;
  OpenSource(item, source);
  struct stat st = source.st;
  st.st_mode = (st.st_mode & S_IFMT) | (st.st_mode & 0777);
  writer.Add(item.archivePath, st);
  if (S_ISLNK(st.st_mode)) writer.Write(source.linkTarget.data(), source.linkTarget.size());
  if (S_ISREG(st.st_mode))
    StreamFile(op, item, source, buffer, base, [&](const char* data, std::size_t n) { writer.Write(data, n); });
}

bool ValidUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    int more = c < 0x80 ? 0 : (c >= 0xC2 && c < 0xE0) ? 1 : (c >= 0xE0 && c < 0xF0) ? 2 : (c >= 0xF0 && c < 0xF5) ? 3 : -1;
    if (more < 0 || i + static_cast<std::size_t>(more) >= text.size()) return false;
    std::uint32_t cp = more == 0 ? c : c & (0x3F >> more);
    for (int k = 1; k <= more; ++k) {
      auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode's end.
    if ((more == 2 && cp < 0x800) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += static_cast<std::size_t>(more) + 1;
  }
  return true;
}

}  // namespace

void Pack(ArchiveOperation& op, const std::vector<std::filesystem::path>& items, const std::filesystem::path& target,
          const WriteOptions& options, ExtensionCountMap* counts, std::filesystem::path* placed) {
  const ArchiveFormat* format = FindArchiveFormat(options.Extension());
  if (format == nullptr || !format->Writes()) throw ArchiveException::Failed("The format " + options.Extension() + " cannot be written.");
  auto password = options.Find<OptionString>("password");
  auto encrypting = options.Find<OptionEnum>("encrypting");
  if (password && !password->Value().empty() && (!encrypting || encrypting->Value() == "None"))
    throw ArchiveException::Failed("The format " + options.Extension() + " cannot be written with a password.");
  if (encrypting && encrypting->Value() != "None" && (!password || password->Value().empty()))
    throw ArchiveException::Failed("Encryption was asked for without a password.");
  if (items.empty()) throw ArchiveException::Failed("Nothing was chosen to pack.");
  if (target.empty()) throw ArchiveException::Failed("No archive file was given.");
  ThreadUtf8Locale utf8;

  Walk walk;
  walk.flat = format->Holds == Container::Ar;
  // A device or a FIFO named as the target is written to as it is; anything else there keeps its name
  // and is never followed.
  struct stat targetStat {};
  bool direct = ::lstat(target.c_str(), &targetStat) == 0 &&
                (S_ISCHR(targetStat.st_mode) || S_ISBLK(targetStat.st_mode) || S_ISFIFO(targetStat.st_mode));
  if (direct) {
    walk.skipDev[0] = targetStat.st_dev;
    walk.skipIno[0] = targetStat.st_ino;
  }

  // The archive is written as an unnamed file, linked into place only once complete and on disk, so that
  // no partial archive is ever visible (not even after the process was killed); where the file system
  // has no unnamed files, under a hidden temporary name renamed into place. Either way it takes a name
  // that is free at that moment: it never replaces a file.
  std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  Descriptor folderFd(direct ? -1 : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!direct && folderFd.Get() < 0)
    throw ArchiveException::Failed("Cannot open the folder of " + target.string() + ": " + std::strerror(errno));
  // A name the folder cannot hold fails now, not after all the work.
  if (!direct) {
    long longest = ::fpathconf(folderFd.Get(), _PC_NAME_MAX);
    if (longest > 0 && target.filename().string().size() > static_cast<std::size_t>(longest))
      throw ArchiveException::Failed("Cannot create " + target.string() + ": " + std::strerror(ENAMETOOLONG));
  }
  bool unnamed = !direct && UnnamedFilesWork(folderFd.Get());
  std::string temporary = direct || unnamed ? std::string() : (folder / TemporaryName()).string();
  Descriptor out(direct    ? ::open(target.c_str(), O_WRONLY | O_CLOEXEC)
                 : unnamed ? OpenUnnamed(folderFd.Get(), 0644)
                           : ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (out.Get() < 0) {
    int error = errno;
    if (error == ENOSPC || error == EDQUOT) throw ArchiveException::DiskFull("Cannot create " + target.string());
    throw ArchiveException::Failed("Cannot create " + target.string() + ": " + std::strerror(error));
  }
  struct TemporaryGuard {
    std::string path;
    ~TemporaryGuard() {
      if (!path.empty()) ::unlink(path.c_str());
    }
  } temporaryGuard{temporary};
  struct stat outStat {};
  if (::fstat(out.Get(), &outStat) == 0) {
    walk.skipDev[1] = outStat.st_dev;
    walk.skipIno[1] = outStat.st_ino;
  }

  for (const auto& item : items) {
    std::string name = item.filename().string();
    if (name.empty()) name = item.parent_path().filename().string();
    if (name.empty() || name == "." || name == "..") name = "archive";
    walk.Add(item.string(), name, name);
    op.ThrowIfCanceled();
  }

  Output output{out.Get(), 0};
  bool sevenZip = format->Holds == Container::SevenZip;
  // Our own .7z writer compresses on every core; it needs a file it can seek in and names it can store
  // as Unicode, and otherwise libarchive's writes the archive.
  bool ownSevenZip = sevenZip && !direct &&
                     std::all_of(walk.items.begin(), walk.items.end(),
                                 [](const Item& item) { return ValidUtf8(item.archivePath); });
  std::optional<SevenZipWriter> sevenZipWriter;
  std::optional<Writer> archiveWriter;
  if (ownSevenZip)
    sevenZipWriter.emplace(out.Get(), SampledRatio(walk.items) < kIncompressible,
                           SevenZipWriter::Threads(UsableCores()));
  else
    archiveWriter.emplace(*format, options, &output, sevenZip ? SevenZipCompression(walk.items) : std::string());
  if (walk.flat) WriteArNameTable(*archiveWriter, walk.items);
  std::vector<char> buffer(kBlock);
  ExtensionCountMap found;
  std::uint64_t index = 0, total = walk.items.size();
  for (const auto& item : walk.items) {
    op.ThrowIfCanceled();
    ++index;
    bool isDir = S_ISDIR(item.st.st_mode);
    ArchiveProgress progress{ArchiveEntry(item.archivePath, item.archivePath.substr(item.archivePath.rfind('/') + 1),
                                          isDir, isDir ? 0 : static_cast<std::uint64_t>(item.st.st_size)),
                             Rational::Of(index, total), Rational::Of(0, static_cast<std::uint64_t>(item.st.st_size))};
    op.ReportProgress(progress);
    op.ThrowIfCanceled();
    if (sevenZipWriter)
      WriteSevenZipItem(op, *sevenZipWriter, item, buffer, progress);
    else
      WriteItem(op, *archiveWriter, item, buffer, progress);
    if (S_ISREG(item.st.st_mode)) {
      auto extension = ExtensionOf(item.archivePath);
      if (!extension.empty()) ++found[extension];
    }
  }
  op.ThrowIfCanceled();
  if (sevenZipWriter)
    sevenZipWriter->Finish();
  else
    archiveWriter->Close();
  auto failed = [&](const std::string& what, int error) {
    if (error == ENOSPC || error == EDQUOT) throw ArchiveException::DiskFull(what + " " + target.string());
    throw ArchiveException::Failed(what + " " + target.string() + ": " + std::strerror(error));
  };
  // On disk before it is reported complete. A FIFO or a device written directly cannot be synced.
  if (::fsync(out.Get()) != 0 && errno != EINVAL && errno != EROFS) failed("Cannot write", errno);
  std::string name = target.filename().string(), placedName = name;
  if (unnamed) {
    int fd = out.Get(), parent = folderFd.Get();
    if (int error = PlaceUnderFreeName(
            name, [fd, parent](const std::string& candidate) { return LinkUnnamed(fd, parent, candidate); }, placedName);
        error != 0)
      failed("Cannot place", error);
  }
  if (::close(out.Release()) != 0) {
    int error = errno;
    if (unnamed) ::unlinkat(folderFd.Get(), placedName.c_str(), 0);
    failed("Cannot write", error);
  }
  if (!direct && !unnamed) {
    std::string hidden = std::filesystem::path(temporary).filename().string();
    int parent = folderFd.Get();
    if (int error = PlaceUnderFreeName(
            name, [&](const std::string& candidate) { return RenameNoReplace(parent, hidden, candidate); }, placedName);
        error != 0)
      failed("Cannot place", error);
    temporaryGuard.path.clear();
  }
  if (placed != nullptr) *placed = direct ? target : folder / placedName;
  // The new name itself is on disk too.
  if (folderFd.Get() >= 0) ::fsync(folderFd.Get());
  if (counts != nullptr) *counts = found;
}

}  // namespace tarvolin::platform::archive::detail
