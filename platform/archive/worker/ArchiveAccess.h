// What the worker machinery needs of the engine's types beyond their public API: an archive run by a
// worker (which knows only how many entries its run selects, not the listing), the decoded copy an
// opened archive keeps, and the in-process unpack run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/archive/Archive.h"
#include "platform/archive/ArchiveOperation.h"
#include "platform/archive/ArchivePasswordCallback.h"
#include "platform/archive/IArchiveInput.h"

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
  static void RunUnpack(Archive& archive, ArchiveOperation& op, const std::vector<std::shared_ptr<IArchiveInput>>& inputs,
                        const ArchiveUnpackParams& params, std::uint64_t selectedCount) {
    archive.RunUnpack(op, inputs, params, selectedCount);
  }
};

}  // namespace tarvolin::platform::archive::worker
