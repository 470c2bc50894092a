// What tells a file's content apart from its earlier content without reading it: its identity, size
// and change times. Whatever writes to a file, or renames or removes it, changes its stamp (the change
// time cannot be set back), so a copy taken of a file is current while the stamp is the same.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>

namespace tarvolin::platform::archive::detail {

struct FileStamp {
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t modified = 0, changed = 0;  // nanoseconds

  /// The stamp of an open file (none for a descriptor that is not one).
  static std::optional<FileStamp> Of(int fd) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return std::nullopt;
    auto ns = [](const struct timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return FileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                     static_cast<std::uint64_t>(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
  }
  bool operator==(const FileStamp&) const = default;
};

}  // namespace tarvolin::platform::archive::detail
