/*
 * Converts text between UTF-8 and UTF-16 and repairs broken UTF-8. Both functions that take UTF-8
 * walk the input through DecodeUtf8, which moves the index forward by at least one byte per call,
 * so their loops end on any input. Nothing here keeps state between calls.
 */
#include "foundation/serialization/detail/Utf.h"

namespace tarvolin::foundation::serialization::detail {

namespace {

constexpr char32_t Replacement = 0xFFFD;

// Decodes one code point at `i`, advancing it; invalid sequences yield U+FFFD and skip one byte.
char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
  // The caller must pass `i` below `s.size()`, because this byte is read unchecked.
  auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  // C0 and C1 could only start overlong two-byte forms and F5 upwards would exceed U+10FFFF, so
  // they get length 0, as do stray continuation bytes.
  int length = (b0 >= 0xC2 && b0 <= 0xDF)   ? 2
               : (b0 >= 0xE0 && b0 <= 0xEF) ? 3
               : (b0 >= 0xF0 && b0 <= 0xF4) ? 4
                                            : 0;
  if (length == 0 || i + length > s.size()) {
    ++i;
    return Replacement;
  }
  // The shift keeps the lead byte's payload bits: E2 82 AC has length 3 and mask 0x0F, giving 2,
  // then 0x82, then 0x20AC.
  char32_t cp = b0 & (0x7F >> length);
  for (int k = 1; k < length; ++k) {
    auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return Replacement;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return Replacement;
  }
  i += length;
  return cp;
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      AppendUtf8(out, Replacement);
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = DecodeUtf8(text, i);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string SanitizeUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t start = i;
    char32_t cp = DecodeUtf8(text, i);
    // A U+FFFD already present in the text consumes three bytes, whereas a decoding error consumes
    // one, which tells the two apart.
    if (cp == Replacement && !(i - start == 3 && text.substr(start, 3) == "\xEF\xBF\xBD"))
      AppendUtf8(out, Replacement);
    else
      out.append(text.substr(start, i - start));
  }
  return out;
}

}  // namespace tarvolin::foundation::serialization::detail
