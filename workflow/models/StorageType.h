// The kind of an item of the archive tree or of the packing list.
#pragma once

#include <cstdint>

namespace tarvolin::workflow {

enum class StorageType : std::int32_t {
  File = 0,
  Folder = 1,
};

}  // namespace tarvolin::workflow
