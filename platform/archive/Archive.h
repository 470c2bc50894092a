// An opened archive: its inputs (one file or the volumes of a multi-part archive, in volume order),
// the entries listed when it was opened, and the extraction of all or some of them into a folder.
// Every Unpack run reads the inputs afresh and streams each entry to disk; nothing of the archive is
// held in memory. A single compressed input (a .tar.gz, a .bz2 file) is decoded once: the open keeps
// its decoded bytes in an unnamed file, which the runs read for as long as the input's file is unchanged. The archive keeps the ArchiveError and message of its last run. Close() (or dropping
// the last reference) releases the inputs once no run uses them any more.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive/ArchiveEntry.h"
#include "platform/archive/ArchiveEntryList.h"
#include "platform/archive/ArchiveError.h"
#include "platform/archive/ArchiveOperation.h"
#include "platform/archive/ArchivePasswordCallback.h"
#include "platform/archive/IArchiveInput.h"
#include "platform/archive/detail/FileStamp.h"

namespace tarvolin::platform::archive {

namespace worker {
struct ArchiveAccess;
}

/// Files per lower-case extension with its dot (".txt"); files without an extension are not counted.
using ExtensionCountMap = std::map<std::string, std::int32_t>;

/// The entries an unpack placed under another name because theirs was taken.
struct RenamedEntries {
  std::uint64_t Count = 0;
  /// Where the first of them went: its path from the destination folder, "/"-separated.
  std::string First;
};

/// What an unpack run found beyond the entries it names: how much came out, and how the archive's
/// damage showed where no entry can be named for it.
struct UnpackTally {
  /// Entries written whole: files, folders and links.
  std::uint64_t Written = 0;
  /// Entries left out because their path is longer than the system allows (a name over 255 bytes, a
  /// path over 4,096); they are not counted among the unsafe ones.
  std::uint64_t TooLong = 0;
  /// The archive ends before its own end (cut short, or damage its stream cannot pass): the entries
  /// after that point were not reached.
  bool EndsEarly = false;
  /// The archive's data fails the check it carries (a gzip stream's CRC-32): files written from it may
  /// differ from what was packed.
  bool CheckFailed = false;
  /// Whether the run found the archive damaged in any way (named entries included).
  bool Damaged(std::size_t damagedEntries) const { return damagedEntries > 0 || EndsEarly || CheckFailed; }
};

/// Paths of entries a run names (those it left out), kept within bounds whatever the archive holds: the
/// first Kept of them in archive order, each cut to Longest bytes, and how many there were in all.
struct EntryPaths {
  static constexpr std::size_t Kept = 100;
  static constexpr std::size_t Longest = 4096;
  std::vector<std::string> First;
  std::uint64_t Count = 0;

  void Add(std::string_view path) {
    if (First.size() < Kept) First.emplace_back(path.substr(0, Longest));
    ++Count;
  }
};

struct ArchiveUnpackParams {
  /// What to extract: ArchiveEntry::Root() for everything, folders with their subtrees, files.
  std::vector<ArchiveEntry> Items;
  /// The folder to extract into; created when missing. Entries keep their paths below it.
  std::filesystem::path Dest;
  /// Filled with the number of extracted files per extension (may be null).
  std::shared_ptr<ExtensionCountMap> ExtensionCountList;
  /// Filled with the entries left out as unsafe, in archive order (may be null).
  std::shared_ptr<EntryPaths> SkippedEntries = nullptr;
  /// Filled with the entries placed beside a file of their name, which is never replaced (may be null).
  std::shared_ptr<RenamedEntries> Renamed = nullptr;
  /// Filled with the paths of the entries that could not be read because the archive is damaged there,
  /// in archive order (may be null). Such damage does not fail the run: every readable entry is written.
  std::shared_ptr<std::vector<std::string>> DamagedEntries = nullptr;
  /// Filled with what came out and how else the archive's damage showed (may be null).
  std::shared_ptr<UnpackTally> Tally = nullptr;
};

class Archive : public std::enable_shared_from_this<Archive> {
 public:
  /// `fileType` is the type the archive was opened as (".gz"; empty for volumes): it names the entry of a
  /// single compressed file and decides, with the input's name, which readers may read it.
  Archive(std::vector<std::shared_ptr<IArchiveInput>> inputs, std::shared_ptr<ArchivePasswordCallback> callback,
          ArchiveEntryList entries, std::string fileType = {});
  Archive(std::vector<std::shared_ptr<IArchiveInput>> inputs, std::shared_ptr<ArchivePasswordCallback> callback,
          const std::vector<ArchiveEntry>& entries, std::string fileType = {})
      : Archive(std::move(inputs), std::move(callback), ArchiveEntryList(entries), std::move(fileType)) {}
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  /// An unstarted extraction run: attach handlers, then Start(). Unsafe entries (paths leading out of
  /// the destination or longer than the system allows, links pointing out, devices, FIFOs and sockets)
  /// are left out and named in SkippedEntries (paths only too long are counted in Tally), and the run
  /// can still complete. Entries whose data is damaged are named in DamagedEntries, never left under
  /// their name, and the run goes on (after damage that ends the archive's stream, with what was
  /// written before it; Tally says so). Entries that could not be written are skipped and make
  /// the run end with an error once the rest is done; a full disk, a password failure or an archive
  /// unusable from its start end it at once.
  std::shared_ptr<ArchiveOperation> Unpack(ArchiveUnpackParams params);

  /// The entries listed when the archive was opened, in archive order; kept until the archive is dropped.
  const ArchiveEntryList& Entries() const { return entries_; }
  ArchiveError LastExceptionErrorCode() const;
  std::string LastExceptionMessage() const;
  /// Releases the inputs (and the decoded copy); a run in progress keeps them until it ends. Later
  /// Unpack runs fail.
  void Close();
  /// Whether the archive holds the decoded copy of its compressed input, which its runs read instead
  /// of decoding the input again as long as the input's file is unchanged.
  bool HasDecodedCopy() const;

 private:
  friend struct worker::ArchiveAccess;

  void RunUnpack(ArchiveOperation& op, const std::vector<std::shared_ptr<IArchiveInput>>& inputs,
                 const ArchiveUnpackParams& params, std::uint64_t selectedCount);
  /// How many listed entries `items` selects, and the size of the largest of them.
  std::pair<std::uint64_t, std::uint64_t> Selection(const std::vector<ArchiveEntry>& items) const;
  /// The decoded copy when it still matches the input's file; a stale one is let go.
  std::shared_ptr<IArchiveInput> CurrentDecodedCopy(const std::vector<std::shared_ptr<IArchiveInput>>& inputs);
  void SetLastError(ArchiveError code, std::string message);

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<IArchiveInput>> inputs_;
  std::shared_ptr<ArchivePasswordCallback> callback_;
  ArchiveEntryList entries_;
  std::string fileType_;
  // The decoded bytes of a compressed input, and the input file's stamp they were decoded from.
  std::shared_ptr<IArchiveInput> decodedCopy_;
  detail::FileStamp decodedFrom_;
  // Set for a worker's run over such a copy.
  bool inputsDecoded_ = false;
  ArchiveError lastError_ = ArchiveError::NONE;
  std::string lastMessage_;
  // Set for an archive a worker runs: it knows the selection's size, not the listing.
  std::uint64_t selectedOverride_ = 0;
  bool hasSelectedOverride_ = false;
};

}  // namespace tarvolin::platform::archive
