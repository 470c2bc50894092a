// One entry of an archive as the engine lists it: whether it is a folder, its name, its path inside the
// archive ("/" or "\" between segments) and its size in bytes.
#pragma once

#include <cstdint>
#include <string>

namespace tarvolin::workflow {

struct ArchiveEntryCustom {
  bool IsDirectory = false;
  std::string Name;
  std::string Path;
  std::uint64_t Size = 0;
};

}  // namespace tarvolin::workflow
