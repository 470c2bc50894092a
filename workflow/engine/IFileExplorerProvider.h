// Turns the engine's flat entry list of an archive into the folder tree the unpacking page browses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workflow/models/ArchiveEntryCustom.h"
#include "workflow/models/Directory.h"

namespace tarvolin::workflow {

/// One entry seen through views into a list that outlives the build (such as the engine's own list
/// of the open archive), so that building a tree needs no copy of the list.
struct ArchiveEntryView {
  bool IsDirectory = false;
  std::string_view Name;
  std::string_view Path;
  std::uint64_t Size = 0;
  std::optional<std::int64_t> Modified;  // seconds since 1970 UTC, where the archive says
};

class IFileExplorerProvider {
 public:
  virtual ~IFileExplorerProvider() = default;
  /// A new tree whose root is named `archiveName`; any thread (the builder keeps no state).
  virtual std::shared_ptr<Directory> ParseArchive(const std::vector<ArchiveEntryCustom>& archiveEntries,
                                                  const std::string& archiveName) = 0;
  /// The same over `count` entries read in order through `entryAt`, whose views stay valid until
  /// the call returns.
  virtual std::shared_ptr<Directory> ParseArchive(std::size_t count,
                                                  const std::function<ArchiveEntryView(std::size_t)>& entryAt,
                                                  const std::string& archiveName) = 0;
};

}  // namespace tarvolin::workflow
