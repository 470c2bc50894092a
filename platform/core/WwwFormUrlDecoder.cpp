/*
 * Splits the query at '&' and each pair at its first '=', then decodes both halves into an ordered
 * list that the lookup scans from the front. Splitting comes before decoding, so an escaped %26 or
 * %3D ends up as data and not as a separator.
 */
#include "platform/core/WwwFormUrlDecoder.h"
#include "platform/core/HexDigit.h"

namespace tarvolin::platform {

namespace {
}  // namespace

WwwFormUrlDecoder::WwwFormUrlDecoder(std::string_view query) {
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  while (!query.empty()) {
    auto end = query.find('&');
    auto pair = query.substr(0, end);
    query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    // Empty pairs, as in "a=1&&b=2", add no entry; "=x" does, with an empty name.
    if (pair.empty()) continue;
    auto equals = pair.find('=');
    if (equals == std::string_view::npos) {
      entries_.push_back({Decode(pair), {}});
    } else {
      entries_.push_back({Decode(pair.substr(0, equals)), Decode(pair.substr(equals + 1))});
    }
  }
}

std::optional<std::string> WwwFormUrlDecoder::GetFirstValueByName(std::string_view name) const {
  for (const auto& entry : entries_)
    if (entry.Name == name) return entry.Value;
  return std::nullopt;
}

std::string WwwFormUrlDecoder::Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 && HexDigitValue(text[i + 2]) >= 0) {
      // For %2F this gives 2 * 16 + 15 = 47, the character '/'.
      out.push_back(static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace tarvolin::platform
