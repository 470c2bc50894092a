// Fills the numbered places ("{0}", "{1}", ...) of a localized pattern with texts, as the pages'
// messages need it. A place without an argument, and any other brace, is kept as it is. Also the short
// list of names a message gives (the first few, then how many there are in all).
#pragma once

#include <string>
#include <vector>

namespace tarvolin::workflow {

inline std::string FormatText(const std::string& pattern, const std::vector<std::string>& args) {
  std::string text;
  for (std::size_t i = 0; i < pattern.size();) {
    if (pattern[i] == '{') {
      auto close = pattern.find('}', i + 1);
      if (close != std::string::npos && close > i + 1 &&
          pattern.find_first_not_of("0123456789", i + 1) == close) {
        auto index = std::stoul(pattern.substr(i + 1, close - i - 1));
        if (index < args.size()) {
          text += args[index];
          i = close + 1;
          continue;
        }
      }
    }
    text += pattern[i++];
  }
  return text;
}

/// The first `shown` names joined by ", ", followed by "… (N in all)" when there are more.
inline std::string NameList(const std::vector<std::string>& names, std::size_t shown = 5) {
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < shown; ++i) text += (i ? ", " : "") + names[i];
  if (names.size() > shown) text += " \u2026 (" + std::to_string(names.size()) + " in all)";
  return text;
}

}  // namespace tarvolin::workflow
