#include "workflow/models/Operation.h"

#include <cctype>
#include <charconv>
#include <optional>
#include <string_view>

namespace tarvolin::workflow {

namespace {

// A whole number with optional blanks around it and an optional sign; anything else is no number.
std::optional<std::int64_t> ParseWholeNumber(std::string_view text) {
  auto isBlank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  if (text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty() || text.front() == '-') return std::nullopt;
  }
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Bytes in megabytes, rounded to hundredths with ties to even. Integer arithmetic keeps every byte
// count exact, where a double would blur the ties of very large sizes.
std::string FormatMegabytes(std::int64_t bytes) {
  bool negative = bytes < 0;
  __int128 scaled = static_cast<__int128>(negative ? -static_cast<__int128>(bytes) : bytes) * 100;
  __int128 hundredths = scaled / Operation::Megabyte;
  __int128 remainder = scaled % Operation::Megabyte;
  if (remainder * 2 > Operation::Megabyte || (remainder * 2 == Operation::Megabyte && hundredths % 2 != 0))
    ++hundredths;
  auto whole = static_cast<std::uint64_t>(hundredths / 100);
  auto fraction = static_cast<int>(hundredths % 100);
  std::string text = (negative && hundredths != 0 ? "-" : "") + std::to_string(whole);
  if (fraction != 0) {
    text += '.';
    text += static_cast<char>('0' + fraction / 10);
    if (fraction % 10 != 0) text += static_cast<char>('0' + fraction % 10);
  }
  return text + " MB";
}

}  // namespace

std::string Operation::CalculateCorrectSize(const std::string& value) {
  if (value.empty()) return FormatMegabytes(0);
  auto bytes = ParseWholeNumber(value);
  return bytes ? FormatMegabytes(*bytes) : value;
}

}  // namespace tarvolin::workflow
