#include "workflow/models/Operation.h"

#include "foundation/extensions/ByteSize.h"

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

}  // namespace

std::string Operation::CalculateCorrectSize(const std::string& value) {
  if (value.empty()) return foundation::FormatByteSize(0);
  auto bytes = ParseWholeNumber(value);
  // A negative count is no size: it stays as given, like any other text.
  return bytes && *bytes >= 0 ? foundation::FormatByteSize(static_cast<std::uint64_t>(*bytes)) : value;
}

}  // namespace tarvolin::workflow
