// Builds the archive tree from the engine's entry list. Each entry's path is split at "/" and "\" (empty
// pieces dropped); the folders on the way are found by exact name or created, in entry order, and the
// entry itself becomes a file or a folder at the end. Folders that only appear on the way get the path
// the engine matches selections with: "/" separators, no trailing separator ("docs/x"). Children keep
// the order of the entries; a folder is never added twice under one parent, files always are.
// A top-level "." folder entry is skipped. Folders on the way make their path only when asked, so the
// tree's memory follows the listing's size, however deep its paths. An entry whose path or one of whose
// names is longer than the system allows (4,096 and 255 bytes) is one no file system can hold: it is not
// in the tree, and the root counts it (Directory::UnlistedEntries) so that the page can say how many it
// cannot show. Lookups go through a per-build name index, so wide folders
// cost no more than narrow ones.
#pragma once

#include <string_view>
#include <vector>

#include "workflow/engine/IFileExplorerProvider.h"

namespace tarvolin::workflow {

class FileExplorerProvider : public IFileExplorerProvider {
 public:
  std::shared_ptr<Directory> ParseArchive(const std::vector<ArchiveEntryCustom>& archiveEntries,
                                          const std::string& archiveName) override;
  std::shared_ptr<Directory> ParseArchive(std::size_t count,
                                          const std::function<ArchiveEntryView(std::size_t)>& entryAt,
                                          const std::string& archiveName) override;

  /// Splits an entry path into its segments (views into `path`), dropping empty pieces; `segments` is
  /// cleared first so that callers can reuse it.
  static void SplitPath(std::string_view path, std::vector<std::string_view>& segments);
};

}  // namespace tarvolin::workflow
