// Text editing shared by the input controls: UTF-8 character counts, the caret and the selection and
// the keys that move them, cutting typed text to a maximum length, and the size of a one-line input box.
#pragma once

#include <algorithm>
#include <string>

#include "platform/ui/Size.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/Thickness.h"
#include "platform/ui/VirtualKey.h"

namespace tarvolin::platform::ui::detail {

inline std::size_t CodePointCount(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

/// Where character `index` starts in `text` (its size when the index is past the end).
inline std::size_t ByteOffset(const std::string& text, std::size_t index) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (count++ == index) return i;
  }
  return text.size();
}

/// The selected characters of a box, [Start, End()); the caret stands at its end, or at its start
/// when the selection was extended backwards (Shift+Left).
struct TextSelection {
  std::size_t Start = 0;
  std::size_t Length = 0;
  bool CaretAtStart = false;
  std::size_t End() const { return Start + Length; }
  std::size_t Caret() const { return CaretAtStart ? Start : End(); }
  /// The selection from where it was anchored to where the caret went.
  static TextSelection Between(std::size_t anchor, std::size_t caret) {
    return caret < anchor ? TextSelection{caret, anchor - caret, true} : TextSelection{anchor, caret - anchor, false};
  }
};

/// Removes the selected characters; the caret stays where they began.
inline void DeleteSelection(std::string& text, TextSelection& selection) {
  auto from = ByteOffset(text, selection.Start), to = ByteOffset(text, selection.End());
  text.erase(from, to - from);
  selection.Length = 0;
  selection.CaretAtStart = false;
}

/// What a key does to a box's text and caret: Left, Right, Home and End move the caret (ending a
/// selection), with Shift they extend the selection from where it began, Ctrl+A selects everything,
/// Back deletes before the caret and Delete after it (or the selection). False for other keys.
inline bool EditWithKey(VirtualKey key, VirtualKeyModifiers modifiers, std::string& text, TextSelection& selection) {
  std::size_t count = CodePointCount(text);
  if (HasModifier(modifiers, VirtualKeyModifiers::Control)) {
    if (HasModifier(modifiers, VirtualKeyModifiers::Menu)) return false;
    if (key != VirtualKey::A) return false;
    selection = {0, count};
    return true;
  }
  bool moves = key == VirtualKey::Left || key == VirtualKey::Right || key == VirtualKey::Home || key == VirtualKey::End;
  if (moves && HasModifier(modifiers, VirtualKeyModifiers::Shift)) {
    std::size_t anchor = selection.CaretAtStart ? selection.End() : selection.Start;
    std::size_t caret = selection.Caret();
    if (key == VirtualKey::Left) caret -= caret > 0 ? 1 : 0;
    else if (key == VirtualKey::Right) caret = std::min(count, caret + 1);
    else caret = key == VirtualKey::Home ? 0 : count;
    selection = TextSelection::Between(anchor, caret);
    return true;
  }
  switch (key) {
    case VirtualKey::Left:
      selection = {selection.Length > 0 ? selection.Start : selection.Start - (selection.Start > 0 ? 1 : 0), 0};
      return true;
    case VirtualKey::Right:
      selection = {selection.Length > 0 ? selection.End() : std::min(count, selection.Start + 1), 0};
      return true;
    case VirtualKey::Home: selection = {0, 0}; return true;
    case VirtualKey::End: selection = {count, 0}; return true;
    case VirtualKey::Back:
      if (selection.Length == 0 && selection.Start > 0) selection = {selection.Start - 1, 1};
      DeleteSelection(text, selection);
      return true;
    case VirtualKey::Delete:
      if (selection.Length == 0 && selection.Start < count) selection.Length = 1;
      DeleteSelection(text, selection);
      return true;
    default: return false;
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
