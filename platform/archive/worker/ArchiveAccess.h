// What the worker machinery needs of the engine's types beyond their public API: an archive run by a
// worker (which knows only how many entries its run selects, not the listing) and the worker's listing
// over inputs already in volume order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive/Archive.h"
#include "platform/archive/ArchiveOperation.h"
#include "platform/archive/ArchivePasswordCallback.h"
#include "platform/archive/IArchiveInput.h"

namespace tarvolin::platform::archive::detail {
struct DecodedCopy;
}

namespace tarvolin::platform::archive::worker {

struct ArchiveAccess {
  /// An archive over `inputs` whose unpack runs report progress against `selectedCount` entries.
  /// `decoded`: the one input is the decoded copy of a compressed archive.
  static std::shared_ptr<Archive> ForRun(std::vector<std::shared_ptr<IArchiveInput>> inputs,
                                         std::shared_ptr<ArchivePasswordCallback> callback,
                                         std::uint64_t selectedCount, std::string fileType, bool decoded);
  /// Gives the archive the decoded copy of its input, taken while the input's file had `stamp`.
  static void KeepDecodedCopy(Archive& archive, std::shared_ptr<IArchiveInput> copy, const detail::FileStamp& stamp);
  static const std::string& FileType(const Archive& archive) { return archive.fileType_; }
};

/// One listed entry; its texts live until the call that hands it over returns.
struct ListedEntry {
  std::string_view path;
  std::string_view name;
  bool isDir = false;
  std::uint64_t size = 0;
  /// Bytes of the archive read so far, of `total`.
  std::uint64_t position = 0;
  std::uint64_t total = 0;
};

/// Lists the archive over `inputs` as given (no reordering) in this process, one call of `onEntry`
/// per entry, keeping nothing. When `copy` is given and the input turns out to be compressed, its
/// decoded bytes are written into it on the way: true when it holds the whole decoded stream.
bool ListEntries(ArchiveOperation& op, const std::vector<std::shared_ptr<IArchiveInput>>& inputs,
                 const std::shared_ptr<ArchivePasswordCallback>& callback, const std::string& fileType,
                 detail::DecodedCopy* copy, const std::function<void(const ListedEntry&)>& onEntry);

}  // namespace tarvolin::platform::archive::worker
