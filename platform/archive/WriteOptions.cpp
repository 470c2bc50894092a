/*
 * Changes an enumeration option only to an exact, case-sensitive match of its choices; a refused
 * value leaves the old one.
 */
#include "platform/archive/WriteOptions.h"

#include <algorithm>

#include "platform/core/Exceptions.h"

namespace tarvolin::platform::archive {

void OptionEnum::SetValue(const std::string& value) {
  if (std::find(choices_.begin(), choices_.end(), value) == choices_.end())
    throw ArgumentException("\"" + value + "\" is not a choice of this option", "value");
  value_ = value;
}

}  // namespace tarvolin::platform::archive
