// Turns the engine's flat entry list of an archive into the folder tree the unpacking page browses.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "workflow/models/ArchiveEntryCustom.h"
#include "workflow/models/Directory.h"

namespace tarvolin::workflow {

class IFileExplorerProvider {
 public:
  virtual ~IFileExplorerProvider() = default;
  /// A new tree whose root is named `archiveName`; any thread (the builder keeps no state).
  virtual std::shared_ptr<Directory> ParseArchive(const std::vector<ArchiveEntryCustom>& archiveEntries,
                                                  const std::string& archiveName) = 0;
};

}  // namespace tarvolin::workflow
