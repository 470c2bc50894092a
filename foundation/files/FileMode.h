// How the file system provider opens a file (see FileSystemProvider::OpenFileAsync for each mode).
#pragma once

#include <cstdint>

namespace tarvolin::foundation::files {

enum class FileMode : std::int32_t {
  CreateNew = 1,
  Create = 2,
  Open = 3,
  OpenOrCreate = 4,
  Truncate = 5,
  Append = 6,
  OpenIfExist = 1000,  // Open, but a missing file gives no stream instead of an error
};

}  // namespace tarvolin::foundation::files
