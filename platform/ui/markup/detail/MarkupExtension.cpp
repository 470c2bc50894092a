/*
 * Turns the text of a markup extension, such as {Binding A, Mode=OneWay}, into a MarkupExtension
 * value. ParseMarkupExtension strips the outer braces, reads the name up to the first blank or
 * comma and hands the rest to SplitArguments, then sorts each piece into a positional or a named
 * argument. Braces of nested extensions stay in the argument text. No state outlives a call, and
 * malformed text ends in a FormatException.
 */
#include "platform/ui/markup/detail/MarkupExtension.h"

#include "platform/core/Exceptions.h"
#include "platform/ui/markup/TextValues.h"

namespace tarvolin::platform::ui::markup::detail {

namespace {

/// Splits the body of an extension at top-level commas, keeping nested braces and quotes whole.
std::vector<std::string> SplitArguments(const std::string& body) {
  std::vector<std::string> parts;
  std::string current;
  int depth = 0;
  char quote = 0;
  for (std::size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (quote) {
      // The backslash is dropped and the next character taken as it is, so an escaped quote does
      // not close the value.
      if (c == '\\' && i + 1 < body.size()) {
        current += body[++i];
        continue;
      }
      if (c == quote)
        quote = 0;
      else
        current += c;
      continue;
    }
    // A quote opens only where a value can begin, at the start of an argument or right after '=',
    // so the apostrophe in Tom's stays plain text.
    if ((c == '\'' || c == '"') && depth == 0 && (Trim(current).empty() || Trim(current).back() == '=')) {
      quote = c;
      continue;
    }
    if (c == '{') ++depth;
    if (c == '}') {
      if (--depth < 0) throw FormatException("A markup extension has an unmatched '}'.");
    }
    if (c == ',' && depth == 0) {
      parts.push_back(current);
      current.clear();
      continue;
    }
    current += c;
  }
  if (quote) throw FormatException("A markup extension has an unterminated quote.");
  if (depth != 0) throw FormatException("A markup extension has an unmatched '{'.");
  // No comma follows the last argument, so it is added here. A trailing comma gives an empty one,
  // which ParseMarkupExtension rejects.
  parts.push_back(current);
  return parts;
}

}  // namespace

MarkupExtension ParseMarkupExtension(const std::string& text) {
  auto trimmed = Trim(text);
  if (trimmed.size() < 2 || trimmed.front() != '{' || trimmed.back() != '}')
    throw FormatException("A markup extension must be enclosed in '{' and '}'.");
  auto inner = trimmed.substr(1, trimmed.size() - 2);
  std::size_t nameEnd = 0;
  while (nameEnd < inner.size() && inner[nameEnd] != ' ' && inner[nameEnd] != '\t' &&
         inner[nameEnd] != '\n' && inner[nameEnd] != '\r' && inner[nameEnd] != ',')
    ++nameEnd;
  MarkupExtension extension;
  extension.Name = inner.substr(0, nameEnd);
  if (extension.Name.empty()) throw FormatException("A markup extension has no name.");
  auto body = Trim(inner.substr(nameEnd));
  if (body.empty()) return extension;
  for (auto& part : SplitArguments(body)) {
    auto argument = Trim(part);
    if (argument.empty()) throw FormatException("A markup extension has an empty argument.");
    // Key=Value, where the key is a plain name (a value may itself contain '=' inside braces).
    auto equals = argument.find('=');
    auto brace = argument.find('{');
    // In Converter={StaticResource Key=a} the first '=' is at 9 and the '{' at 10, so the argument
    // is named. In {StaticResource Key=a} the brace comes first and the whole text is positional.
    if (equals != std::string::npos && (brace == std::string::npos || equals < brace)) {
      auto key = Trim(argument.substr(0, equals));
      if (key.empty()) throw FormatException("A markup extension has an argument without a name.");
      extension.Named.emplace_back(key, Trim(argument.substr(equals + 1)));
    } else {
      if (!extension.Named.empty())
        throw FormatException("A positional argument of a markup extension follows a named one.");
      extension.Positional.push_back(argument);
    }
  }
  return extension;
}

}  // namespace tarvolin::platform::ui::markup::detail
