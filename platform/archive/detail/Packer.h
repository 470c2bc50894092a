// Writes chosen files and folders into a new archive of one of the engine's write formats. The items
// are walked first (never following links, never reading FIFOs, devices or sockets, never taking in
// the archive being written), then streamed into libarchive. The archive is written under a temporary
// name beside the target and renamed over it only when complete; a target that is not a regular file
// (a device) is written directly.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/archive/Archive.h"
#include "platform/archive/ArchiveOperation.h"
#include "platform/archive/WriteOptions.h"

namespace tarvolin::platform::archive::detail {

/// Runs on the operation's worker thread; throws ArchiveException on failure.
void Pack(ArchiveOperation& op, const std::vector<std::filesystem::path>& items, const std::filesystem::path& target,
          const WriteOptions& options, ExtensionCountMap* counts);

}  // namespace tarvolin::platform::archive::detail
