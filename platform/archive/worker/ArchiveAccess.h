// What the worker machinery needs of the engine's types beyond their public API: an archive run by a
// worker (which knows only how many entries its run selects, not the listing) and the in-process open
// over inputs already in volume order.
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
  static std::shared_ptr<Archive> ForRun(std::vector<std::shared_ptr<IArchiveInput>> inputs,
                                         std::shared_ptr<ArchivePasswordCallback> callback,
                                         std::uint64_t selectedCount, std::string fileType);
  static const std::string& FileType(const Archive& archive) { return archive.fileType_; }
  static void RunUnpack(Archive& archive, ArchiveOperation& op, const std::vector<std::shared_ptr<IArchiveInput>>& inputs,
                        const ArchiveUnpackParams& params, std::uint64_t selectedCount) {
    archive.RunUnpack(op, inputs, params, selectedCount);
  }
};

/// The engine's own open over `inputs` as given (no reordering), in this process.
std::shared_ptr<OpenArchiveOperation> OpenInProcess(std::vector<std::shared_ptr<IArchiveInput>> inputs,
                                                    std::shared_ptr<ArchivePasswordCallback> callback,
                                                    std::string fileType);

}  // namespace tarvolin::platform::archive::worker
