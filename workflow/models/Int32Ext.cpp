/*
 * Splits a second count with integer division and leaves the first part shown unpadded, so 3725
 * gives 1, 2 and 5 and reads "1:02:05", while 75 reads "1:15".
 */
#include "workflow/models/Int32Ext.h"

namespace tarvolin::workflow::detail {

namespace {
std::string PadTwo(std::int64_t value) {
  std::string text = std::to_string(value);
  if (text.size() < 2) text.insert(0, 2 - text.size(), '0');
  return text;
}
}  // namespace

std::string SecondsToTimeString(std::int64_t seconds) {
  std::int64_t hours = seconds / 3600;
  std::int64_t minutes = seconds % 3600 / 60;
  std::int64_t rest = seconds % 60;
  if (hours > 0) return std::to_string(hours) + ":" + PadTwo(minutes) + ":" + PadTwo(rest);
  return std::to_string(minutes) + ":" + PadTwo(rest);
}

}  // namespace tarvolin::workflow::detail
