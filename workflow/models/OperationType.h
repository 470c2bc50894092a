// Whether a finished operation packed or unpacked an archive. The numbers are stored in the recent list.
#pragma once

#include <cstdint>

namespace tarvolin::workflow {

enum class OperationType : std::int32_t {
  Pack = 0,
  Unpack = 1,
};

}  // namespace tarvolin::workflow
