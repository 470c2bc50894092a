// Dates as the view models show them and name things with: a custom pattern read in the local time
// zone and the current user-interface culture. Only what the pages need is understood: "dd", "MMM"
// (the culture's abbreviated month name), "yyyy", "HH", "mm" and "ss"; every other character is
// copied as it is.
#pragma once

#include <chrono>
#include <string>

namespace tarvolin::workflow {

class LocalDateText {
 public:
  /// `utc` read in the process's time zone and written with `pattern`.
  static std::string Format(std::chrono::system_clock::time_point utc, const std::string& pattern);
  /// The current culture's abbreviated name of `month` (1 to 12); English where the system has no
  /// names for the culture.
  static std::string AbbreviatedMonthName(unsigned month);
};

}  // namespace tarvolin::workflow
