// Where an unpack run writes, and how what it wrote reaches the person's folder. The engine (in its
// worker, which may be taken over by a hostile archive) writes only into a hidden folder that the
// application makes for the run inside the destination; it can neither change nor remove anything that
// was in the destination before. When the engine is done, however it ended, the application moves the
// finished entries out of that folder into the destination, one rename each, never replacing anything:
// - an entry whose name is free takes it (a folder goes whole, with its own times);
// - a folder whose name is a folder that was already there is merged into it, entry by entry, and the
//   folder that was there keeps its times and mode;
// - any other entry whose name is taken (a file where the archive has a folder too) comes out beside
//   it under the next free name, "name (2)", and counts as renamed.
// What is left (unfinished files, what could not be moved) goes with the hidden folder.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/archive/Archive.h"
#include "platform/storage/InProgressFolder.h"

namespace tarvolin::platform::archive::detail {

class Staging {
 public:
  /// Opens the destination (making it when missing) and makes the hidden folder in it; throws
  /// ArchiveException when either cannot be done.
  explicit Staging(const std::filesystem::path& destination);
  /// Removes the hidden folder with whatever is still in it.
  ~Staging();
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;

  /// The hidden folder, the only place the engine writes.
  const std::filesystem::path& Path() const { return folder_->Path(); }

  struct Placed {
    RenamedEntries renamed;
    /// Entries that could not be moved into place (and are lost with the hidden folder).
    std::size_t failed = 0;
    std::string firstFailure;
  };
  /// Moves everything finished into the destination, as the header says.
  Placed PlaceAll();

 private:
  int destination_ = -1;
  std::unique_ptr<storage::InProgressFolder> folder_;
};

}  // namespace tarvolin::platform::archive::detail
