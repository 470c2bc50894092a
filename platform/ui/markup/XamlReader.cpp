// The markup reader's entry points (XamlReader.h): a text, a package file or a component's markup
// read into objects (the work itself is the builder's, detail/XamlBuilder.h), package addresses, and
// the form of a reading error.
#include "platform/ui/markup/XamlReader.h"

#include "platform/storage/AppDataPaths.h"
#include "platform/ui/markup/detail/XamlBuilder.h"
#include "platform/ui/markup/detail/XamlDocument.h"

namespace tarvolin::platform::ui::markup {

// Runs at the start of every read, before the markup is parsed or fetched, so it has to tolerate
// repeated calls.
void RegisterPlatformXamlTypes();

namespace {

constexpr const char* kPackagePrefix = "ms-appx:///";

std::shared_ptr<const detail::Document> ParseText(const std::string& text) {
  RegisterPlatformXamlTypes();
  return detail::Parse(text, "markup text");
}

/// A dependency object standing for `component` without owning it (it may be under construction).
std::shared_ptr<DependencyObject> Unowned(DependencyObject& component) {
  // A component without a shared owner gets a pointer with an address and a use count of zero.
  // BindToElement tests for that count and then keeps the raw address. Such a pointer is valid
  // only while the component lives.
  if (auto shared = component.SharedFromThis()) return shared;
  return std::shared_ptr<DependencyObject>(std::shared_ptr<void>(), &component);
}

void LoadInto(DependencyObject& component, const std::shared_ptr<const detail::Document>& doc,
              IComponentConnector* connector) {
  detail::Builder builder(doc);
  // Passing the component makes it the root to fill, where Load and LoadFile pass an empty value.
  // The connector is called only after the tree is built, so a failed build never reaches it.
  builder.BuildRoot(doc->xml.document_element(), std::any(Unowned(component)));
  builder.Connect(connector);
}

}  // namespace

XamlParseException::XamlParseException(const std::string& reason, int line, int column,
                                       const std::string& source)
    : Exception((source.empty() ? std::string() : source + ": ") + "line " + std::to_string(line) +
                ", column " + std::to_string(column) + ": " + reason),
      reason_(reason),
      line_(line),
      column_(column) {}

std::any XamlReader::Load(const std::string& text) {
  auto doc = ParseText(text);
  detail::Builder builder(doc);
  return builder.BuildRoot(doc->xml.document_element(), {});
}

std::any XamlReader::LoadFile(const std::string& uri) {
  RegisterPlatformXamlTypes();
  auto doc = detail::PackageDocument(uri);
  detail::Builder builder(doc);
  return builder.BuildRoot(doc->xml.document_element(), {});
}

void XamlReader::LoadComponent(DependencyObject& component, const std::string& uri,
                               IComponentConnector* connector) {
  RegisterPlatformXamlTypes();
  LoadInto(component, detail::PackageDocument(uri), connector);
}

void XamlReader::LoadComponentFromText(DependencyObject& component, const std::string& text,
                                       IComponentConnector* connector) {
  LoadInto(component, ParseText(text), connector);
}

std::filesystem::path XamlReader::PackagePath(const std::string& uri) {
  std::string relative;
  if (uri.rfind(kPackagePrefix, 0) == 0)
    relative = uri.substr(std::string(kPackagePrefix).size());
  else if (uri.find(':') == std::string::npos)
    relative = uri;
  else
    throw ArgumentException("Only package files (" + std::string(kPackagePrefix) + "...) can be read: " + uri,
                            "uri");
  std::filesystem::path path(relative);
  // Joining an absolute path to the install folder would replace the folder, so it must be refused
  // before the join.
  if (path.empty() || path.is_absolute())
    throw ArgumentException("The package address " + uri + " is not valid.", "uri");
  // Compares whole path parts: "a/../b" is refused even though it would stay inside, while a name
  // such as "a..b" passes.
  for (const auto& part : path)
    if (part == "..") throw ArgumentException("The package address " + uri + " leaves the package.", "uri");
  return storage::AppDataPaths::InstalledLocation() / path;
}

// A read in progress shares ownership of its document, so that document outlives the clearing.
void XamlReader::ClearCache() { detail::ForgetPackageDocuments(); }

}  // namespace tarvolin::platform::ui::markup
