// Text editing shared by the input controls: UTF-8 character counts, deleting the last character,
// cutting typed text to a maximum length, and the size of a one-line input box.
#pragma once

#include <algorithm>
#include <string>

#include "platform/ui/Size.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/Thickness.h"

namespace tarvolin::platform::ui::detail {

inline std::size_t CodePointCount(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

inline void DropLastCodePoint(std::string& text) {
  while (!text.empty()) {
    unsigned char c = static_cast<unsigned char>(text.back());
    text.pop_back();
    if ((c & 0xC0) != 0x80) break;
  }
}

/// `text` cut so that `existing` plus it stays within `maxLength` characters (0 = no limit).
inline std::string Admit(const std::string& existing, const std::string& text, int maxLength) {
  if (maxLength <= 0) return text;
  std::size_t room = static_cast<std::size_t>(maxLength) - std::min<std::size_t>(static_cast<std::size_t>(maxLength), CodePointCount(existing));
  std::string admitted;
  std::size_t taken = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0xF0) length = 4;
    else if (c >= 0xE0) length = 3;
    else if (c >= 0xC0) length = 2;
    if (taken == room) break;
    admitted += text.substr(i, length);
    ++taken;
    i += length;
  }
  return admitted;
}

/// `text` without control characters (line breaks kept as "\n" when `keepLineBreaks`, else dropped).
inline std::string WithoutControlCharacters(const std::string& text, bool keepLineBreaks) {
  std::string kept;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (c == '\n' || c == '\r') {
      if (keepLineBreaks) kept += '\n';
      continue;
    }
    if (c < 0x20 || c == 0x7F) continue;
    kept += static_cast<char>(c);
  }
  return kept;
}

inline Size BoxSize(const std::string& shown, double fontSize, Thickness padding, Thickness border,
                    const render::ITextMeasurer& measurer = *render::FixedPitchTextMeasurer::Instance()) {
  double width = std::max(measurer.Measure(shown, fontSize, render::FontWeight::Normal).Width, fontSize * 4);
  return {width + padding.Horizontal() + border.Horizontal(),
          measurer.LineHeight(fontSize) + padding.Vertical() + border.Vertical()};
}
}  // namespace tarvolin::platform::ui::detail
