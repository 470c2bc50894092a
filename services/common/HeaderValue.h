// Header values built from what the machine, the package or the user says (device names, culture,
// publisher) go through one cleaning before they are sent: a control character (a line break, a NUL,
// a tab, DEL) can't stand in a header line, so it is removed rather than letting the whole request
// fail; blanks at either end are trimmed.
#pragma once

#include <string>
#include <string_view>

namespace tarvolin::services::common {

/// `value` without control characters and without blanks at either end.
std::string CleanHeaderValue(std::string_view value);

}  // namespace tarvolin::services::common
