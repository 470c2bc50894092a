// The application's side of the engine's worker processes: the open, unpack and pack runs of
// ArchiveFactory and Archive, carried out by a fresh worker each. Each function runs on the
// operation's own thread and returns or throws as the engine does in process (ArchiveException,
// OperationCanceledException), whatever the worker did: it may report a result, be cancelled (and
// killed when it does not stop within EngineWorker::CancelGrace), fall silent (killed after
// EngineWorker::SilenceLimit: the damaged-archive error) or die (a clear error). What a killed worker
// leaves half-written is removed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/archive/Archive.h"
#include "platform/archive/ArchiveOperation.h"
#include "platform/archive/ArchivePasswordCallback.h"
#include "platform/archive/IArchiveInput.h"
#include "platform/archive/WriteOptions.h"

namespace tarvolin::platform::archive::worker {

/// A single compressed input is decoded once: while it is listed, its decoded bytes go into an unnamed
/// file in EngineWorker::DecodedCopyFolder(), which the archive keeps for its unpack runs.
std::shared_ptr<Archive> OpenInWorker(ArchiveOperation& op, const std::vector<std::shared_ptr<IArchiveInput>>& inputs,
                                      const std::shared_ptr<ArchivePasswordCallback>& callback,
                                      const std::string& fileType);

/// `selectedCount` entries of the listing are selected; the largest of them is `largestSize` bytes
/// (0: a selected file's size is not known). `decoded`: the one input is the archive's decoded copy.
void UnpackInWorker(ArchiveOperation& op, const std::vector<std::shared_ptr<IArchiveInput>>& inputs,
                    const std::shared_ptr<ArchivePasswordCallback>& callback, const ArchiveUnpackParams& params,
                    std::uint64_t selectedCount, std::uint64_t largestSize, const std::string& fileType,
                    bool decoded);

void PackInWorker(ArchiveOperation& op, const std::vector<std::filesystem::path>& items,
                  const std::filesystem::path& target, const WriteOptions& options, ExtensionCountMap* counts,
                  std::filesystem::path* placed);

/// Removes the scratch folders of pack runs that have ended without removing them (their process was
/// killed); folders of runs still going, in this process or another, stay.
void SweepLeftovers();

/// Whether `name` is the temporary name of a file the engine had not finished writing.
bool IsUnfinishedName(const std::string& name);

}  // namespace tarvolin::platform::archive::worker
