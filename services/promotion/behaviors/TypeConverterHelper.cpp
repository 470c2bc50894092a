/*
 * Converts text by one of two routes, chosen in Convert after the full type name is split at its
 * last period. Four "System" types are parsed directly, and text they cannot read throws. Other
 * names are checked, put into a small markup text together with the escaped value, and loaded; the
 * content of the resulting control is the answer. On that route failure gives an empty value
 * instead of an exception.
 */
#include "services/promotion/behaviors/TypeConverterHelper.h"

#include <cctype>
#include <charconv>
#include <memory>

#include "platform/core/Exceptions.h"
#include "platform/ui/ContentControl.h"
#include "platform/ui/markup/TextValues.h"
#include "platform/ui/markup/XamlReader.h"

namespace tarvolin::services::promotion::behaviors {

namespace {

/// A name of identifiers joined by periods ("Windows.UI.Xaml"), nothing else.
bool IsPlainDottedName(const std::string& name) {
  // `start` is true wherever an identifier must begin, which is how empty parts are caught: "A..B"
  // fails at the second period, ".A" at the first, and "A." at the final return. A digit is
  // accepted only after the first character of a part, so "A.1b" fails.
  if (name.empty()) return false;
  bool start = true;
  for (char c : name) {
    // The character functions of <cctype> are undefined for negative values, which a plain char
    // can have for bytes outside ASCII.
    auto u = static_cast<unsigned char>(c);
    if (c == '.') {
      if (start) return false;
      start = true;
      continue;
    }
    if (start ? !(std::isalpha(u) || c == '_') : !(std::isalnum(u) || c == '_')) return false;
    start = false;
  }
  return !start;
}

std::string EscapeMarkupText(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&apos;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// The search goes on behind the inserted value, so a value that contains its own placeholder is
// not expanded again and the loop ends.
void ReplaceAll(std::string& text, const std::string& placeholder, const std::string& value) {
  for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
    text.replace(at, placeholder.size(), value);
}

bool ParseBoolean(const std::string& value) {
  auto trimmed = platform::ui::markup::Trim(value);
  if (platform::ui::markup::EqualsIgnoringCase(trimmed, "true")) return true;
  if (platform::ui::markup::EqualsIgnoringCase(trimmed, "false")) return false;
  throw platform::FormatException("\"" + value + "\" is not a boolean.");
}

int ParseInt32(const std::string& value) {
  auto trimmed = platform::ui::markup::Trim(value);
  const char* begin = trimmed.data();
  const char* end = begin + trimmed.size();
  // from_chars does not accept a leading plus sign, so it is skipped here.
  if (begin != end && *begin == '+') ++begin;
  int result = 0;
  // Comparing `stop` with the end refuses trailing text: "12x" parses as 12 but stops at the x.
  // "2147483648" comes back as out of range.
  auto [stop, error] = std::from_chars(begin, end, result);
  if (error != std::errc() || stop != end || begin == end)
    throw platform::FormatException("\"" + value + "\" is not a 32-bit integer.");
  return result;
}

}  // namespace

// "System.Int32" gives "System" here and "Int32" from GetType. With no period, or with one only at
// the end, both return the whole name.
std::string TypeConverterHelper::GetScope(const std::string& name) {
  auto dot = name.rfind('.');
  if (dot == std::string::npos || dot + 1 == name.size()) return name;
  return name.substr(0, dot);
}

std::string TypeConverterHelper::GetType(const std::string& name) {
  auto dot = name.rfind('.');
  if (dot == std::string::npos || dot + 1 == name.size()) return name;
  return name.substr(dot + 1);
}

std::any TypeConverterHelper::Convert(const std::string& value, const std::string& destinationTypeFullName) {
  if (destinationTypeFullName.empty()) throw platform::ArgumentNullException("destinationTypeFullName");
  if (destinationTypeFullName.find('.') == std::string::npos)
    throw platform::ArgumentException("The type name \"" + destinationTypeFullName + "\" has no scope.",
                                      "destinationTypeFullName");
  auto scope = GetScope(destinationTypeFullName);
  auto type = GetType(destinationTypeFullName);
  if (scope == "System") {
    if (type == "String") return value;
    if (type == "Boolean") return ParseBoolean(value);
    if (type == "Int32") return ParseInt32(value);
    // A "System" type not listed here falls through to the markup route.
    if (type == "Double") return platform::ui::markup::ParseNumber(value);
  }
  // The names go into the markup as they are: only plain names may, so nothing else can be injected.
  if (!IsPlainDottedName(scope) || !IsPlainDottedName(type)) return {};
  std::string text = ContentControlFormatString;
  ReplaceAll(text, "{0}", scope);
  ReplaceAll(text, "{1}", type);
  // The value goes in last, so a "{0}" or "{1}" inside it stays as text instead of being replaced.
  ReplaceAll(text, "{2}", EscapeMarkupText(value));
  try {
    auto loaded = platform::ui::markup::XamlReader::Load(text);
    auto object = std::any_cast<std::shared_ptr<platform::ui::DependencyObject>>(&loaded);
    auto control = object ? std::dynamic_pointer_cast<platform::ui::ContentControl>(*object) : nullptr;
    return control ? control->Content() : std::any();
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace tarvolin::services::promotion::behaviors
