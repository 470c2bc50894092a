/*
 * Checks a teaser's title, body and template against fixed limits and words the first one
 * exceeded. Plain length checks run first, so only a template within the byte limit is parsed. One
 * walk over the parsed tree then counts elements, depth and text, and the total that may be shown
 * is judged last.
 */
#include "services/promotion/display/TeaserLimits.h"

#include <algorithm>
#include <pugixml.hpp>

namespace tarvolin::services::promotion::display {

namespace {

/// Characters (code points) of UTF-8 text; a stray byte counts as one.
std::size_t Characters(std::string_view text) {
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so the two bytes C3 A9 (é)
  // count as one character.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

/// A value the reader turns into a markup extension ("{}" escapes a literal brace).
bool IsExtension(std::string_view value) {
  auto start = value.find_first_not_of(" \t\r\n");
  // A blank value has no start, so that is tested before indexing. " {Binding Title}" is an
  // extension, "{}{a}" is not.
  return start != std::string_view::npos && value[start] == '{' && value.substr(start, 2) != "{}";
}

std::string Over(const std::string& what, std::size_t limit) {
  return what + " (at most " + std::to_string(limit) + " are shown)";
}

}  // namespace

std::optional<std::string> TeaserLimits::Refusal(std::string_view title, std::string_view body,
                                                 std::string_view templateText) {
  const auto titleLength = Characters(title);
  if (titleLength > MaxTitleLength)
    return Over("the title has " + std::to_string(titleLength) + " characters", MaxTitleLength);
  const auto bodyLength = Characters(body);
  if (bodyLength > MaxTextLength)
    return Over("the body has " + std::to_string(bodyLength) + " characters", MaxTextLength);
  if (templateText.size() > MaxTemplateBytes)
    return Over("the template has " + std::to_string(templateText.size()) + " bytes", MaxTemplateBytes);

  pugi::xml_document document;
  // Default parsing expands entities and drops blank text between elements, so an escaped
  // ampersand counts as one character and indentation as none.
  if (!document.load_buffer(templateText.data(), templateText.size(), pugi::parse_default, pugi::encoding_utf8))
    return std::nullopt;  // the reader refuses it with its own reason

  std::size_t elements = 0, extensions = 0, ownText = 0, longest = std::max(titleLength, bodyLength);
  auto text = [&](std::string_view value, bool attribute) -> std::optional<std::string> {
    auto length = Characters(value);
    if (length > MaxTextLength)
      return Over("a text of the template has " + std::to_string(length) + " characters", MaxTextLength);
    if (attribute && IsExtension(value)) {
      ++extensions;
    } else {
      ownText += length;
      longest = std::max(longest, length);
    }
    return std::nullopt;
  };
  // Walked without recursion: the depth is what is being checked.
  std::size_t depth = 1;
  for (auto node = document.first_child(); node;) {
    if (node.type() == pugi::node_element) {
      if (++elements > MaxElements) return Over("the template has more than " + std::to_string(MaxElements) + " elements", MaxElements);
      if (depth > MaxDepth)
        return Over("the template nests elements more than " + std::to_string(MaxDepth) + " deep", MaxDepth);
      for (auto attribute : node.attributes())
        if (auto refused = text(attribute.value(), true)) return refused;
    } else if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
      if (auto refused = text(node.value(), false)) return refused;
    }
    if (auto child = node.first_child()) {
      node = child;
      ++depth;
      continue;
    }
    // Climbs to the nearest ancestor with a next sibling, taking one off the depth per level;
    // reaching the document leaves a null node, which ends the walk.
    while (node && !node.next_sibling()) {
      node = node.parent();
      --depth;
      if (node.type() == pugi::node_document) node = pugi::xml_node();
    }
    if (node) node = node.next_sibling();
  }
  // Worked out after the walk, since a late attribute can still raise longest. With 500 own
  // characters, 10 extensions and a longest text of 100 the result is 1500; exactly MaxShownText
  // still passes.
  auto shown = ownText + extensions * longest;
  if (shown > MaxShownText)
    return Over("the teaser may show " + std::to_string(shown) + " characters", MaxShownText);
  return std::nullopt;
}

}  // namespace tarvolin::services::promotion::display
