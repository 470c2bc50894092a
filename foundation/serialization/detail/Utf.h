// UTF-8 / UTF-16 conversions for char16_t values and arrays. Malformed input never fails: a lone
// surrogate or an invalid UTF-8 sequence becomes U+FFFD, as text decoders commonly do.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Utf8.h"

namespace tarvolin::foundation::serialization::detail {

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
/// Replaces invalid UTF-8 sequences by U+FFFD; valid text comes back unchanged.
std::string SanitizeUtf8(std::string_view text);
/// Appends the code point's UTF-8 bytes.
using platform::AppendUtf8;

}  // namespace tarvolin::foundation::serialization::detail
