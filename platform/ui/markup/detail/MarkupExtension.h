// The text form of a markup extension: "{Name positional, Key=Value, Key={Nested ...}}". Values keep
// their text; nested extensions are parsed again by whoever reads them.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvolin::platform::ui::markup::detail {

struct MarkupExtension {
  std::string Name;
  std::vector<std::string> Positional;
  std::vector<std::pair<std::string, std::string>> Named;

  const std::string* Find(const std::string& key) const {
    for (const auto& [name, value] : Named)
      if (name == key) return &value;
    return nullptr;
  }
};

/// Parses `text` (which starts with '{'); throws FormatException on unbalanced or empty text.
MarkupExtension ParseMarkupExtension(const std::string& text);

/// Whether an attribute's text is an extension ("{}" escapes a literal text that starts with '{').
inline bool IsMarkupExtension(const std::string& text) {
  return text.size() >= 2 && text[0] == '{' && text[1] != '}';
}

}  // namespace tarvolin::platform::ui::markup::detail
