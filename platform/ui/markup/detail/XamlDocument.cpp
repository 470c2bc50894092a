// Markup texts parsed, with their errors' positions, and the cache of the package's parsed files.
#include "platform/ui/markup/detail/XamlDocument.h"

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace tarvolin::platform::ui::markup::detail {

namespace {

// Turns markup text into a Document whose nodes can be traced back to a line and column, and keeps
// such documents by package URI. PackageDocument looks in the cache first, and otherwise reads the
// file's bytes and hands them to Parse. Errors in Parse leave by exception through Fail, so a file
// that does not parse is not cached. The mutex guards the map alone and is not held while a file
// is read or parsed.
std::string ReadPackageText(const std::string& uri) {
  auto path = XamlReader::PackagePath(uri);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FileNotFoundException("The markup file " + uri + " was not found.");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct DocumentCache {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<const Document>> documents;
};
DocumentCache& TheCache() {
  static DocumentCache cache;
  return cache;
}

}  // namespace

[[noreturn]] void Fail(const Document& doc, std::pair<int, int> at, const std::string& reason) {
  throw XamlParseException(reason, at.first, at.second, doc.source);
}

std::shared_ptr<Document> Parse(const std::string& text, const std::string& source, XamlLimits limits) {
  auto doc = std::make_shared<Document>();
  doc->source = source;
  doc->limits = limits;
  doc->textLength = text.size();
  doc->lineStarts.push_back(0);
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') doc->lineStarts.push_back(i + 1);
  if (text.size() > limits.MaxTextLength) Fail(*doc, {1, 1}, "The markup is longer than the reader accepts.");
  // Without parse_eol the buffer keeps its offsets, so names found in it point at their own place.
  auto result = doc->xml.load_buffer(text.data(), text.size(),
                                     (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_ws_pcdata_single,
                                     pugi::encoding_utf8);
  if (!result)
    Fail(*doc, doc->PositionOf(result.offset),
         std::string("The markup is not well-formed: ") + result.description());
  auto root = doc->xml.document_element();
  if (!root) Fail(*doc, {1, 1}, "The markup has no root element.");
  // An element's name points into the parser's buffer and offset_debug is that name's offset, so
  // the difference is the buffer's start, from which PositionOf measures attribute names.
  doc->bufferStart = root.name() - root.offset_debug();
  return doc;
}

/// A package file, parsed once per process.
std::shared_ptr<const Document> PackageDocument(const std::string& uri) {
  auto& cache = TheCache();
  {
    std::lock_guard lock(cache.mutex);
    auto found = cache.documents.find(uri);
    if (found != cache.documents.end()) return found->second;
  }
  auto doc = Parse(ReadPackageText(uri), uri);
  std::lock_guard lock(cache.mutex);
  cache.documents[uri] = doc;
  return doc;
}

void ForgetPackageDocuments() {
  auto& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  // Documents already handed out live on through their shared pointers, also those that templates
  // hold.
  cache.documents.clear();
}

}  // namespace tarvolin::platform::ui::markup::detail
