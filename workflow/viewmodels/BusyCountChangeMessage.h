// Sent through the messenger on every write of a view model's busy count: how much the count changed.
#pragma once

#include <cstdint>

namespace tarvolin::workflow {

class BusyCountChangeMessage {
 public:
  explicit BusyCountChangeMessage(std::int32_t changeValue) : ChangeValue(changeValue) {}
  std::int32_t ChangeValue;
};

}  // namespace tarvolin::workflow
