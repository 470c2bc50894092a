// Internal to the markup reader: one markup text parsed (the XML, and the starts of its lines, so that
// an error names its line and column), and the package's markup files, each parsed once per process
// and kept for every later read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/markup/XamlReader.h"

namespace tarvolin::platform::ui::markup::detail {

/// One parsed markup text: the XML, and what turns offsets into lines and columns.
struct Document {
  pugi::xml_document xml;
  std::string source;
  std::vector<std::size_t> lineStarts;
  const char* bufferStart = nullptr;
  XamlLimits limits;

  std::pair<int, int> PositionOf(std::ptrdiff_t offset) const {
    if (offset < 0) return {1, 1};
    auto line = std::upper_bound(lineStarts.begin(), lineStarts.end(), static_cast<std::size_t>(offset));
    std::size_t index = static_cast<std::size_t>(line - lineStarts.begin()) - 1;
    return {static_cast<int>(index + 1),
            static_cast<int>(static_cast<std::size_t>(offset) - lineStarts[index] + 1)};
  }
  std::pair<int, int> PositionOf(pugi::xml_node node) const { return PositionOf(node.offset_debug()); }
  std::pair<int, int> PositionOf(pugi::xml_node node, pugi::xml_attribute attribute) const {
    if (bufferStart) {
      auto offset = attribute.name() - bufferStart;
      if (offset >= 0 && static_cast<std::size_t>(offset) < (lineStarts.empty() ? 0 : textLength))
        return PositionOf(offset);
    }
    return PositionOf(node);
  }
  std::size_t textLength = 0;
};

/// Throws the XamlParseException for `reason` at `at` (line, column) of `doc`.
[[noreturn]] void Fail(const Document& doc, std::pair<int, int> at, const std::string& reason);

/// Parses `text` (named `source` in errors) within `limits`; throws XamlParseException.
std::shared_ptr<Document> Parse(const std::string& text, const std::string& source, XamlLimits limits = {});

/// A package file ("ms-appx:///Themes/Generic.xaml"), parsed once per process. Any thread.
std::shared_ptr<const Document> PackageDocument(const std::string& uri);
/// Forgets the package files parsed so far.
void ForgetPackageDocuments();

}  // namespace tarvolin::platform::ui::markup::detail
