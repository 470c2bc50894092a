// The clock texts of Int32Ext for 64-bit second counts.
#pragma once

#include <cstdint>
#include <string>

#include "workflow/models/Int32Ext.h"

namespace tarvolin::workflow {

class Int64Ext {
 public:
  static std::string ToTimeString(std::int64_t seconds) { return detail::SecondsToTimeString(seconds); }
  static std::string ToTimeString(std::int64_t seconds, const std::string& defaultText) {
    return seconds == 0 ? defaultText : ToTimeString(seconds);
  }
};

}  // namespace tarvolin::workflow
