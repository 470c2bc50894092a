// How a navigation moves through the history: the frame's own mode value, passed on unchanged.
#pragma once

#include <cstdint>

namespace tarvolin::workflow {

enum class NavigationMode : std::int32_t {
  New = 0,
  Back = 1,
  Forward = 2,
  Reset = 4,
};

}  // namespace tarvolin::workflow
