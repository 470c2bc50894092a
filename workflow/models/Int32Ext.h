// A number of seconds as a clock text: "1:02:05" with hours, "1:15" or "0:05" without. The two-argument
// form gives a default text for 0 seconds (for example "--" before anything is known).
#pragma once

#include <cstdint>
#include <string>

namespace tarvolin::workflow {

namespace detail {
std::string SecondsToTimeString(std::int64_t seconds);
}  // namespace detail

class Int32Ext {
 public:
  static std::string ToTimeString(std::int32_t seconds) { return detail::SecondsToTimeString(seconds); }
  static std::string ToTimeString(std::int32_t seconds, const std::string& defaultText) {
    return seconds == 0 ? defaultText : ToTimeString(seconds);
  }
};

}  // namespace tarvolin::workflow
