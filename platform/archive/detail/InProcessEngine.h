// The engine run in the process that calls it: inside the worker, and in tests that replace the
// engine's file writes. These are the only ways in to libarchive from the rest of the code. The
// application's own executable always hands the work to a worker and links these three as refusals
// instead (detail/WorkerOnlyEngine.cpp), so the linker leaves this file out of it and libarchive with
// its compressors is never loaded there; keep them together in one file for that.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive/Archive.h"
#include "platform/archive/ArchiveOperation.h"
#include "platform/archive/ArchivePasswordCallback.h"
#include "platform/archive/IArchiveInput.h"
#include "platform/archive/WriteOptions.h"

namespace tarvolin::platform::archive::detail {

struct DecodedCopy;

/// One listed entry; its texts live until the call that hands it over returns.
struct ListedEntry {
  std::string_view path;
  std::string_view name;
  bool isDir = false;
  std::uint64_t size = 0;
  /// Bytes of the archive read so far, of `total`.
  std::uint64_t position = 0;
  std::uint64_t total = 0;
  /// When the entry was last changed (seconds since 1970 UTC), where the archive says.
  std::optional<std::int64_t> modified;
};

/// How far the reading of the archive is: bytes read of the archive's bytes.
using ReadHandler = std::function<void(std::uint64_t position, std::uint64_t total)>;

/// Lists the archive read from `inputs` (in volume order), one call of `onEntry` per entry, keeping
/// nothing. When `copy` is given and the input turns out to be compressed, its decoded bytes are
/// written into it on the way: true when it then holds the whole decoded stream. `onRead` hears how
/// far the reading is each time that moves by a thousandth, also inside a long entry, where no entry
/// is reported for a while. A cancelled `op` stops the reading at its next read.
bool ListEntries(ArchiveOperation& op, const std::vector<std::shared_ptr<IArchiveInput>>& inputs,
                 const std::shared_ptr<ArchivePasswordCallback>& callback, const std::string& fileType,
                 DecodedCopy* copy, const std::function<void(const ListedEntry&)>& onEntry,
                 const ReadHandler& onRead = {});
/// Lists the archive read from `inputs` (in volume order); one progress report per entry, and one
/// each time the reading moves by a thousandth of the archive (bytes read in FileBytesProgress).
std::shared_ptr<Archive> ListInProcess(ArchiveOperation& op, const std::vector<std::shared_ptr<IArchiveInput>>& inputs,
                                       const std::shared_ptr<ArchivePasswordCallback>& callback,
                                       const std::string& fileType);
/// Unpacks `archive` from `inputs` as `params` ask.
void UnpackInProcess(Archive& archive, ArchiveOperation& op, const std::vector<std::shared_ptr<IArchiveInput>>& inputs,
                     const ArchiveUnpackParams& params, std::uint64_t selectedCount);
/// Packs `items` into `target` (or the next free name; `placed` gets the path used).
void PackInProcess(ArchiveOperation& op, const std::vector<std::filesystem::path>& items,
                   const std::filesystem::path& target, const WriteOptions& options, ExtensionCountMap* counts,
                   std::filesystem::path* placed);

}  // namespace tarvolin::platform::archive::detail
