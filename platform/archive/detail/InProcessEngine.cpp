#include "platform/archive/detail/InProcessEngine.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <optional>

#include "platform/archive/ArchiveException.h"
#include "platform/archive/detail/Packer.h"
#include "platform/archive/detail/PathRules.h"
#include "platform/archive/detail/Reader.h"
#include "platform/archive/detail/ThreadUtf8Locale.h"
#include "platform/archive/worker/ArchiveAccess.h"

namespace tarvolin::platform::archive::detail {

namespace {

constexpr std::size_t kTarBlock = 512;

/// The value of a tar header's octal field; nullopt when it is not one.
std::optional<std::uint64_t> OctalField(const char* field, std::size_t size) {
  std::uint64_t value = 0;
  bool digits = false;
  for (std::size_t i = 0; i < size; ++i) {
    char c = field[i];
    if (c == ' ' && !digits) continue;
    if (c == '\0' || c == ' ') break;
    if (c < '0' || c > '7') return std::nullopt;
    value = value * 8 + static_cast<std::uint64_t>(c - '0');
    digits = true;
  }
  return digits ? std::optional<std::uint64_t>(value) : std::nullopt;
}

/// Whether `input` begins as a continuation volume of a GNU multi-volume tar set: its first entry,
/// after a volume label and long-name headers, is the rest of a file begun in the volume before
/// (type 'M', whose header GNU tar writes without the ustar magic), or a pax header naming the
/// volume's file (the POSIX form of such a set). Joined to the
/// volumes before it as one stream, that entry's header would land in the middle of the file's data.
bool IsGnuContinuationVolume(IArchiveInput& input) try {
  constexpr int kHeadersLooked = 4;
  std::uint64_t offset = 0;
  for (int i = 0; i < kHeadersLooked; ++i) {
    char header[kTarBlock];
    if (input.ReadAt(offset, header, sizeof header) != sizeof header) return false;
    auto stored = OctalField(header + 148, 8);
    unsigned sum = 0;
    for (std::size_t b = 0; b < kTarBlock; ++b) sum += b >= 148 && b < 156 ? ' ' : static_cast<unsigned char>(header[b]);
    if (!stored || *stored != sum) return false;
    auto size = OctalField(header + 124, 12).value_or(0);
    char type = header[156];
    if (type == 'M') return true;
    if (type == 'x') {
      std::string data(static_cast<std::size_t>(std::min<std::uint64_t>(size, 4096)), '\0');
      data.resize(input.ReadAt(offset + kTarBlock, data.data(), data.size()));
      return data.find("GNU.volume.") != std::string::npos;
    }
    if (type != 'V' && type != 'L' && type != 'K') return false;
    offset += kTarBlock + (size + kTarBlock - 1) / kTarBlock * kTarBlock;
  }
  return false;
} catch (const std::exception&) {
  return false;  // an input that cannot be read fails where the archive is read
}

}  // namespace

std::shared_ptr<Archive> ListInProcess(ArchiveOperation& op, const std::vector<std::shared_ptr<IArchiveInput>>& inputs,
                                       const std::shared_ptr<ArchivePasswordCallback>& callback,
                                       const std::string& fileType) {
  ArchiveEntryList entries;
  auto onEntry = [&](const ListedEntry& listed) {
    entries.Add(listed.path, listed.name, listed.isDir, listed.size, listed.modified);
    op.ReportProgress({entries[entries.size() - 1].ToEntry(), Rational::Of(entries.size(), 0),
                       Rational::Of(listed.position, listed.total)});
  };
  auto onRead = [&](std::uint64_t position, std::uint64_t total) {
    op.ReportProgress({ArchiveEntry(), Rational::Of(entries.size(), 0), Rational::Of(position, total)});
  };
  ListEntries(op, inputs, callback, fileType, nullptr, onEntry, onRead);
  entries.ShrinkToFit();  // kept as long as the archive is open
  return std::make_shared<Archive>(inputs, callback, std::move(entries), fileType);
}

void UnpackInProcess(Archive& archive, ArchiveOperation& op, const std::vector<std::shared_ptr<IArchiveInput>>& inputs,
                     const ArchiveUnpackParams& params, std::uint64_t selectedCount) {
  worker::ArchiveAccess::RunUnpack(archive, op, inputs, params, selectedCount);
}

void PackInProcess(ArchiveOperation& op, const std::vector<std::filesystem::path>& items,
                   const std::filesystem::path& target, const WriteOptions& options, ExtensionCountMap* counts,
                   std::filesystem::path* placed) {
  Pack(op, items, target, options, counts, placed);
}

bool ListEntries(ArchiveOperation& op, const std::vector<std::shared_ptr<IArchiveInput>>& inputs,
                         const std::shared_ptr<ArchivePasswordCallback>& callback, const std::string& fileType,
                         detail::DecodedCopy* copy, const std::function<void(const ListedEntry&)>& onEntry,
                         const ReadHandler& onRead) try {
  ThreadUtf8Locale utf8;
  // Refused before anything is read: such a set read as one stream comes out as wrong files and as
  // extra ones made from its continuation headers.
  for (const auto& input : inputs)
    if (input && IsGnuContinuationVolume(*input)) throw ArchiveException::GnuMultiVolume();
  PasswordSession passwords{callback.get(), op.Token()};
  // A large entry of a compressed archive is read through inside one header read: the reads say how
  // far it is, and a stop is noticed there rather than at the next entry.
  std::uint64_t shownPermille = ~std::uint64_t{0}, readSoFar = 0;
  auto read = [&op, &onRead, &shownPermille, &readSoFar](std::uint64_t position, std::uint64_t total) {
    if (op.IsCancellationRequested()) return false;
    readSoFar = position;
    std::uint64_t permille = total == 0 ? 0 : position * 1000 / total;
    if (onRead && permille != shownPermille) {
      shownPermille = permille;
      onRead(position, total);
    }
    return true;
  };
  Reader reader(inputs, &passwords,
                {ReadsAsManifest(inputs.front()->Name(), fileType), false, copy, false, copy != nullptr, read});
  struct ::archive* a = reader.Handle();
  std::uint64_t listed = 0;
  std::string rawName;
  struct ::archive_entry* header = nullptr;
  for (;;) {
    op.ThrowIfCanceled();
    int r = reader.NextHeader(&header);
    a = reader.Handle();
    if (r == ARCHIVE_EOF) break;
    // An entry libarchive only warns about is kept. One whose header failed is damage the listing would
    // otherwise hide until the unpack; only an encrypted entry (a ZIP link whose target is encrypted)
    // is listed anyway, so that the unpack can refuse it by name.
    bool encryptedEntry = r == ARCHIVE_FAILED && header != nullptr && archive_entry_is_encrypted(header);
    if (r == ARCHIVE_FATAL || (r == ARCHIVE_FAILED && !encryptedEntry)) {
      op.ThrowIfCanceled();
      if (passwords.refused) throw ArchiveException::MissingPassword();
      if (passwords.given) throw ArchiveException::BadPassword();
      if (reader.FailedOnUnreadableEncryption()) throw ArchiveException::UnreadableEncryption();
      // Damage after readable entries (a cut download, a bad block): what precedes it is listed, as tar
      // and unzip recover it, and the unpack names the entries it cannot read.
      if (listed > 0) break;
      throw reader.Failure("The archive is damaged or cannot be read: ");
    }
    if (reader.IsPlainFile()) throw ArchiveException::Failed("The file is not an archive.");
    std::string_view path;
    std::string normalized;
    if (archive_format(a) == ARCHIVE_FORMAT_RAW) {
      if (rawName.empty()) rawName = RawEntryName(inputs.front()->Name(), fileType);
      path = rawName;
    } else {
      std::string stored = EntryPathUtf8(header);
      normalized = NormalizePath(stored);
      // An absolute path keeps its leading separator, so that the listing shows where it leads; the
      // unpack, which never writes it, compares paths without it.
      if (!normalized.empty() && (stored[0] == '/' || stored[0] == '\\')) normalized.insert(normalized.begin(), '/');
      path = normalized;
    }
    if (path.empty()) continue;
    bool isDir = archive_entry_filetype(header) == AE_IFDIR;
    std::uint64_t size = archive_entry_size_is_set(header) && !isDir ? static_cast<std::uint64_t>(archive_entry_size(header)) : 0;
    ++listed;
    std::uint64_t total = reader.TotalSize();
    std::optional<std::int64_t> modified;
    if (archive_entry_mtime_is_set(header)) modified = static_cast<std::int64_t>(archive_entry_mtime(header));
    // What was read, as the reads said it: a report never goes back behind one before it.
    std::uint64_t position = std::min(std::max(reader.Position(), readSoFar), total);
    onEntry({path, path.substr(path.rfind('/') + 1), isDir, size, position, total, modified});
  }
  if (listed == 0 && reader.IsPlainFile()) throw ArchiveException::Failed("The file is not an archive.");
  bool whole = reader.FinishCopy([&op] { op.ThrowIfCanceled(); });
  // A copy of data that fails its check is not kept: each unpack then reads the archive itself and
  // finds the damage again, where it can tell which entries it touches.
  if (whole && reader.StreamCheckFailure()) {
    copy->Abandon();
    return false;
  }
  return whole;
} catch (...) {
  // A read stopped on request fails as any read would: the stop is the reason.
  op.ThrowIfCanceled();
  throw;
}

}  // namespace tarvolin::platform::archive::detail
