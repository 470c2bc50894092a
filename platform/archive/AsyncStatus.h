// The status of an engine operation, numbered as the application's results expect them: 0 while it
// runs (or has not been started yet), then exactly one of completed, canceled or error.
#pragma once

#include <cstdint>

namespace tarvolin::platform::archive {

enum class AsyncStatus : std::int32_t {
  Started = 0,
  Completed = 1,
  Canceled = 2,
  Error = 3,
};

}  // namespace tarvolin::platform::archive
