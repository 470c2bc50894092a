// One entry of an archive as the engine lists it, and as callers name what they want extracted.
// `Path` is the entry's path inside the archive ("/" between segments; a backslash is accepted as a
// separator when callers pass paths in), `Name` its last segment. The special `Root()` entry stands
// for the whole archive. Entries are plain values; they hold no data of the archive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarvolin::platform::archive {

class ArchiveEntry {
 public:
  ArchiveEntry() = default;
  ArchiveEntry(std::string path, std::string name, bool isDir, std::uint64_t size = 0)
      : Path(std::move(path)), Name(std::move(name)), IsDir(isDir), Size(size) {}

  std::string Path;
  std::string Name;
  bool IsDir = false;
  std::uint64_t Size = 0;
  /// When the entry was last changed (seconds since 1970 UTC), where the archive says.
  std::optional<std::int64_t> Modified;

  /// The entry that stands for the whole archive when unpacking.
  static ArchiveEntry Root();
  bool IsRoot() const noexcept { return root_; }

 private:
  bool root_ = false;
};

}  // namespace tarvolin::platform::archive
