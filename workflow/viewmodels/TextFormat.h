// Fills the numbered places ("{0}", "{1}", ...) of a localized pattern with texts, as the pages'
// messages need it. A place without an argument, and any other brace, is kept as it is.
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

}  // namespace tarvolin::workflow
