// Writes chosen files and folders into a new archive of one of the engine's write formats. The items
// are walked first (never following links, never reading FIFOs, devices or sockets, never taking in
// the archive being written), then streamed into libarchive. The archive is written as an unnamed file
// (or under a hidden temporary name) beside the target and given its name only when complete; nothing
// is ever replaced: a taken name (even one another program takes meanwhile) moves on to the next free
// one, "name (2).ext". A target that is a device or a FIFO is written directly.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/archive/Archive.h"
#include "platform/archive/ArchiveOperation.h"
#include "platform/archive/WriteOptions.h"

namespace tarvolin::platform::archive::detail {

/// Runs on the operation's worker thread; throws ArchiveException on failure.
/// `placed` (may be null) gets the path the archive was given.
void Pack(ArchiveOperation& op, const std::vector<std::filesystem::path>& items, const std::filesystem::path& target,
          const WriteOptions& options, ExtensionCountMap* counts, std::filesystem::path* placed = nullptr);

}  // namespace tarvolin::platform::archive::detail
