// The three storage roots the file system provider knows. Not the workflow's file/folder kind. The
// member names are part of every file-lock key.
#pragma once

#include <cstdint>
#include <string>

namespace tarvolin::foundation::files {

enum class StorageType : std::int32_t { Local = 0, Package = 1, Roaming = 2 };

/// "Local", "Package", "Roaming"; the number as text for any other value.
inline std::string ToString(StorageType type) {
  switch (type) {
    case StorageType::Local:
      return "Local";
    case StorageType::Package:
      return "Package";
    case StorageType::Roaming:
      return "Roaming";
  }
  return std::to_string(static_cast<std::int32_t>(type));
}

}  // namespace tarvolin::foundation::files
