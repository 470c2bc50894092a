// The unpacking run itself, with libarchive, in the process that runs the engine.
#include "platform/archive/Archive.h"

#include <archive.h>
#include <sys/stat.h>
#include <archive_entry.h>

#include <cctype>
#include <map>
#include <optional>

#include "platform/archive/ArchiveException.h"
#include "platform/archive/detail/Destination.h"
#include "platform/archive/detail/PathRules.h"
#include "platform/archive/detail/Reader.h"
#include "platform/archive/detail/ThreadUtf8Locale.h"
#include "platform/archive/detail/ZipCentralDirectory.h"

namespace tarvolin::platform::archive {

namespace {

constexpr std::uint64_t kProgressBytes = 4u << 20;
constexpr std::size_t kFoldersPerReport = 256;

// A link's target read from the entry's data (how ZIP stores it); targets are short.
std::string ReadLinkTargetData(struct ::archive* a, const std::string& path) {
  constexpr std::size_t kLongestTarget = 4096;
  std::string target;
  char buffer[1024];
  for (;;) {
    la_ssize_t n = archive_read_data(a, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) throw detail::EntryError("cannot read the link " + path);
    target.append(buffer, static_cast<std::size_t>(n));
    if (target.size() > kLongestTarget) throw detail::EntryError("refused the link " + path + ": its target is too long");
  }
  return target;
}

/// An entry whose data cannot be read because the archive is damaged there; `fatal` when the damage
/// ends the archive's stream, so nothing after it can be read.
struct DamagedEntry {
  std::string path;
  bool fatal;
};

/// Whether a warning on an entry's header tells of damage (a header skipped, a check that failed)
/// rather than of something harmless (a name that cannot be converted, an unknown extension).
bool WarnsOfDamage(const std::string& text) {
  std::string lower;
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* word : {"damaged", "corrupt", "crc", "checksum", "truncated", "retry"})
    if (lower.find(word) != std::string::npos) return true;
  return false;
}

/// Whether some segment of `path`, or the whole, is longer than the system allows a name or a path.
bool TooLongForTheSystem(const std::string& path) {
  constexpr std::size_t kLongestName = 255;
  if (path.size() > detail::kLongestEntryPath) return true;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/' && path[i] != '\\') continue;
    if (i - start > kLongestName) return true;
    start = i + 1;
  }
  return false;
}

std::string EncryptedLinkRefusal(const std::string& path) {
  return "refused the link " + path + ": its target is encrypted, and the application cannot decrypt a link's target";
}

}  // namespace

void Archive::RunUnpack(ArchiveOperation& op, const std::vector<std::shared_ptr<IArchiveInput>>& inputs,
                        const ArchiveUnpackParams& params, std::uint64_t selectedCount) {
  if (inputs.empty()) throw ArchiveException::Failed("The archive has been closed.");
  if (params.Dest.empty()) throw ArchiveException::Failed("No destination folder was given.");
  detail::ThreadUtf8Locale utf8;

  detail::PasswordSession passwords{callback_.get(), op.Token()};
  // A ZIP whose links are encrypted is read as a stream: its links come out as files whose data, the
  // target, is decrypted; the central directory tells them apart.
  bool zipStream = !inputsDecoded_ && detail::ZipHasEncryptedLinks(inputs);
  const detail::ReaderOptions options{detail::ReadsAsManifest(inputs.front()->Name(), fileType_), inputsDecoded_, nullptr,
                                      zipStream, true, {}};
  auto reader = std::make_unique<detail::Reader>(inputs, &passwords, options);
  detail::Destination destination(params.Dest);
  struct ::archive* a = reader->Handle();
  // Encryption the engine cannot read stops the run at the first encrypted entry; what it made until
  // then (folders, empty files, which carry no encrypted data) goes again, so nothing is left behind.
  std::vector<std::vector<std::string>> made;
  auto unreadable = [&destination, &made] {
    destination.RemoveMade(made);
    return ArchiveException::UnreadableEncryption();
  };

  ExtensionCountMap counts;
  std::size_t failedEntries = 0;
  std::string firstFailure;
  auto entryFailed = [&](const std::string& what) {
    if (failedEntries++ == 0) firstFailure = what;
  };
  EntryPaths skipped;
  std::vector<std::string> damaged;
  UnpackTally tally;
  // The file written last, while it is the entry read last: where damage that garbles a compressed
  // stream shows only at the next header, that file was being written when it came.
  struct Written {
    std::string path;
    std::vector<std::string> placed;
  };
  std::optional<Written> lastFile;
  std::string lastPath;     // the entry read last, to say where unnamed damage lies
  bool inDamage = false;    // headers are being skipped: one damaged stretch is named once
  auto damageAtHeader = [&] {
    if (inDamage) return;
    inDamage = true;
    if (lastFile && reader->Compressed()) {
      destination.RemoveFile(lastFile->placed);
      damaged.push_back(lastFile->path);
      --tally.Written;
    }
    lastFile.reset();
    damaged.push_back(lastPath.empty() ? std::string("(damaged headers at the start of the archive)")
                                       : "(damaged headers after " + lastPath + ")");
  };
  auto passwordFailure = [&](bool encrypted) -> std::optional<ArchiveException> {
    if (passwords.refused) return ArchiveException::MissingPassword();
    // ZipCrypt's check lets about one wrong password in 256 through: such a password then shows up as
    // damaged data of an encrypted entry.
    if (encrypted && passwords.given) return ArchiveException::BadPassword();
    return std::nullopt;
  };

  // Folder times are set once everything is written: each file written into a folder changes its time.
  std::vector<std::pair<std::vector<std::string>, std::time_t>> folderTimes;
  // A split ZIP's file types and modes, read from its central directory once the format is known.
  std::optional<std::map<std::string, mode_t>> zipModes;
  std::uint64_t done = 0;
  struct ::archive_entry* header = nullptr;
  // Damage that stops the reader inside one member of an archive whose members can be reached one by
  // one (7z, ZIP read from its central directory) ends only that member: the archive is opened again
  // and read on from the next. A solid block fails member after member; after a few in a row the rest
  // is only named, so its damage is not decoded again for each.
  constexpr int kFailuresBeforeNaming = 3;
  std::uint64_t headersRead = 0;
  int failuresInARow = 0;
  bool namingOnly = false;
  auto reopenAfter = [&](std::uint64_t headers) {
    try {
      reader.reset();
      reader = std::make_unique<detail::Reader>(inputs, &passwords, options);
      for (std::uint64_t i = 0; i < headers; ++i) {
        op.ThrowIfCanceled();
        int r = reader->NextHeader(&header);
        if (r == ARCHIVE_EOF || r == ARCHIVE_FATAL) return false;
      }
      return true;
    } catch (const ArchiveException&) {
      return false;
    }
  };
  for (;;) {
    op.ThrowIfCanceled();
    int r = reader->NextHeader(&header);
    a = reader->Handle();
    if (r == ARCHIVE_EOF) break;
    if (r == ARCHIVE_FATAL) {
      if (auto e = passwordFailure(false)) throw *e;
      if (reader->FailedOnUnreadableEncryption()) throw unreadable();
      // Damage after entries were read (a cut archive): what came before it is written, as the listing
      // showed it, and the run says the archive ends early; only damage before any entry makes the
      // archive unusable.
      if (done > 0) {
        tally.EndsEarly = true;
        break;
      }
      throw reader->Failure("The archive is damaged or incomplete: ");
    }
    ++headersRead;
    // A header that failed its check: libarchive skips on to the next one that passes, and what lay
    // between is lost.
    if (r == ARCHIVE_RETRY) {
      damageAtHeader();
      continue;
    }
    if (r == ARCHIVE_WARN && WarnsOfDamage(reader->ErrorText())) damageAtHeader();
    if (reader->IsPlainFile()) throw ArchiveException::Failed("The file is not an archive.");
    if (r == ARCHIVE_FAILED) {
      // A ZIP link whose target is AES-encrypted fails already here: it is refused by name.
      if (header != nullptr && archive_entry_filetype(header) == AE_IFLNK && archive_entry_is_encrypted(header)) {
        std::string path = detail::NormalizePath(detail::EntryPathUtf8(header));
        if (!path.empty() && detail::IsSelected(params.Items, path)) entryFailed(EncryptedLinkRefusal(path));
        continue;
      }
      // A damaged header: the entry is named when its path could be read, and the next one is tried.
      std::string path = header != nullptr ? detail::NormalizePath(detail::EntryPathUtf8(header)) : std::string();
      if (path.empty() || detail::IsSelected(params.Items, path)) damaged.push_back(path.empty() ? reader->ErrorText() : path);
      continue;
    }
    inDamage = false;
    lastFile.reset();
    bool raw = archive_format(a) == ARCHIVE_FORMAT_RAW;
    std::string rawPath = raw ? detail::RawEntryName(inputs.front()->Name(), fileType_) : detail::EntryPathUtf8(header);
    std::string path = detail::NormalizePath(rawPath);
    if (!path.empty()) lastPath = path;
    if (path.empty() || !detail::IsSelected(params.Items, path)) continue;
    if (namingOnly && archive_entry_filetype(header) != AE_IFDIR) {
      damaged.push_back(path);
      continue;
    }

    mode_t type = archive_entry_filetype(header);
    if (type == 0) type = AE_IFREG;  // some ar writers store no file type: such an entry is a plain file
    if (!zipModes)
      zipModes = (inputs.size() > 1 || zipStream) && (archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP
                     ? detail::ReadZipUnixModes(inputs)
                     : std::map<std::string, mode_t>{};
    mode_t perm = archive_entry_perm(header);
    bool linkInData = false;
    if (const char* stored = archive_entry_pathname(header); stored != nullptr && !zipModes->empty()) {
      if (auto found = zipModes->find(stored); found != zipModes->end() && type == AE_IFREG) {
        perm = found->second & 07777;
        linkInData = S_ISLNK(found->second);
        if (linkInData) type = AE_IFLNK;
      }
    }
    const char* hardlink = archive_entry_hardlink(header);
    bool hasData = type == AE_IFREG && (hardlink == nullptr || archive_entry_size(header) > 0);
    ArchiveEntry described(path, path.substr(path.rfind('/') + 1), type == AE_IFDIR,
                           archive_entry_size_is_set(header) ? static_cast<std::uint64_t>(archive_entry_size(header)) : 0);
    std::uint64_t entrySize = described.Size;
    ++done;
    op.ReportProgress({described, Rational::Of(done, std::max(done, selectedCount)), Rational::Of(0, entrySize)});
    op.ThrowIfCanceled();

    if (TooLongForTheSystem(rawPath)) {
      ++tally.TooLong;
      continue;
    }
    auto segments = detail::SafeSegments(rawPath);
    if (!segments || (type != AE_IFDIR && type != AE_IFREG && type != AE_IFLNK)) {
      // Outside the destination, or a device, FIFO or socket: never made.
      skipped.Add(rawPath);
      continue;
    }
    try {
      if (type == AE_IFDIR) {
        destination.MakeDirectory(*segments);
        ++tally.Written;
        if (archive_entry_mtime_is_set(header)) folderTimes.emplace_back(*segments, archive_entry_mtime(header));
      } else if (hardlink != nullptr && !hasData) {
        auto target = detail::SafeSegments(hardlink);
        if (!target || target->empty()) throw detail::UnsafeEntry("refused the hard link " + path + ": it points outside");
        made.push_back(destination.MakeHardlink(*segments, *target));
        ++tally.Written;
      } else if (type == AE_IFLNK) {
        // libarchive decrypts a file's data but not a link's target: what it hands over is ciphertext.
        if (archive_entry_is_data_encrypted(header) && !linkInData) throw detail::EntryError(EncryptedLinkRefusal(path));
        std::string fromData;
        if (linkInData) {
          try {
            fromData = ReadLinkTargetData(a, path);
          } catch (const detail::EntryError&) {
            op.ThrowIfCanceled();
            if (auto e = passwordFailure(archive_entry_is_data_encrypted(header) != 0)) throw *e;
            throw;
          }
        }
        const char* target = linkInData ? fromData.c_str() : archive_entry_symlink_utf8(header);
        if (target == nullptr) target = archive_entry_symlink(header);
        if (target == nullptr || !detail::IsSafeLinkTarget(*segments, target))
          throw detail::UnsafeEntry("refused the link " + path + ": it points outside the destination");
        made.push_back(destination.MakeSymlink(*segments, target));
        ++tally.Written;
      } else if (type == AE_IFREG) {
        // An mtree manifest names files without holding their data; libarchive would copy whatever
        // files of those names it finds on this machine, so nothing is written for them.
        if (archive_format(a) == ARCHIVE_FORMAT_MTREE)
          throw detail::EntryError("the manifest holds no data for " + path);
        bool encrypted = archive_entry_is_data_encrypted(header) != 0;
        if (encrypted && !reader->CanDecrypt())
          throw unreadable();
        auto file = destination.BeginFile(*segments, perm);
        std::uint64_t written = 0, reported = 0;
        std::int64_t end = 0;
        for (;;) {
          const void* block = nullptr;
          size_t size = 0;
          la_int64_t offset = 0;
          int rd = archive_read_data_block(a, &block, &size, &offset);
          if (rd == ARCHIVE_EOF) break;
          if (rd < ARCHIVE_OK) {
            op.ThrowIfCanceled();  // a password request given up because of cancellation
            if (auto e = passwordFailure(encrypted || archive_entry_is_encrypted(header))) throw *e;
            if (reader->FailedOnUnreadableEncryption()) throw unreadable();
            if (reader->OutOfMemory()) throw reader->Failure("");
            throw DamagedEntry{path, rd == ARCHIVE_FATAL};
          }
          if (size > 0) file->WriteAt(offset, block, size);
          end = std::max<std::int64_t>(end, offset + static_cast<std::int64_t>(size));
          written += size;
          if (written - reported >= kProgressBytes) {
            reported = written;
            op.ReportProgress({described, Rational::Of(done, std::max(done, selectedCount)),
                               Rational::Of(written, std::max(written, entrySize))});
          }
          op.ThrowIfCanceled();
        }
        made.push_back(
            file->Commit(std::max<std::int64_t>(end, static_cast<std::int64_t>(entrySize)), archive_entry_mtime(header)));
        ++tally.Written;
        failuresInARow = 0;
        if (hasData && entrySize > 0) lastFile = Written{path, made.back()};
        auto extension = detail::ExtensionOf(segments->back());
        if (!extension.empty()) ++counts[extension];
      }
    } catch (const detail::UnsafeEntry&) {
      skipped.Add(rawPath);
    } catch (const detail::EntryError& e) {
      entryFailed(e.what());
    } catch (const DamagedEntry& e) {
      // The partly written file goes with its PendingFile; the entries after it are still read.
      damaged.push_back(e.path);
      if (e.fatal) {
        int format = archive_format(a) & ARCHIVE_FORMAT_BASE_MASK;
        bool reachable = !inputsDecoded_ && !passwords.given &&
                         (format == ARCHIVE_FORMAT_7ZIP || (format == ARCHIVE_FORMAT_ZIP && !zipStream));
        if (reachable) {
          namingOnly = ++failuresInARow >= kFailuresBeforeNaming;
          if (reopenAfter(headersRead)) continue;
        }
        tally.EndsEarly = true;
        break;
      }
    }
  }
  // A pass of its own, which reads and writes nothing: it reports as it goes, which shows the run alive.
  std::size_t timed = 0;
  for (const auto& [folder, mtime] : folderTimes) {
    op.ThrowIfCanceled();
    if (++timed % kFoldersPerReport == 0) {
      std::string path = detail::JoinSegments(folder);
      op.ReportProgress({ArchiveEntry(path, folder.back(), true, 0), Rational::Of(done, std::max(done, selectedCount)),
                         Rational::Of(timed, folderTimes.size())});
    }
    try {
      destination.SetFolderTime(folder, mtime);
    } catch (const detail::EntryError&) {
      // A folder replaced meanwhile keeps the time it has.
    }
  }
  if (params.ExtensionCountList) *params.ExtensionCountList = counts;
  if (params.SkippedEntries) *params.SkippedEntries = std::move(skipped);
  if (params.Renamed) *params.Renamed = {destination.RenamedCount(), destination.FirstRenamed()};
  // A gzip stream's own check, which libarchive leaves out, ran beside the run.
  // (An archive that ends early fails it too, for the reason already said.)
  if (!tally.EndsEarly && reader->StreamCheckFailure()) tally.CheckFailed = true;
  if (params.DamagedEntries) *params.DamagedEntries = std::move(damaged);
  if (params.Tally) *params.Tally = tally;
  if (failedEntries > 0) {
    throw ArchiveException::Failed(std::to_string(failedEntries) + (failedEntries == 1 ? " entry was" : " entries were") +
                                   " not extracted; the first: " + firstFailure);
  }
}

}  // namespace tarvolin::platform::archive
