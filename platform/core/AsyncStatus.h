// The status of an asynchronous operation as the archive engine and the results of its runs report it.
// The numbers are part of stored and compared results, so they never change.
#pragma once

#include <cstdint>

namespace tarvolin::platform {

enum class AsyncStatus : std::int32_t {
  Started = 0,
  Completed = 1,
  Canceled = 2,
  Error = 3,
};

}  // namespace tarvolin::platform
