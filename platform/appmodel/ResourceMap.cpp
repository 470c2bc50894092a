/*
 * Looks up texts by path, key and language in a shared store. A map is only a path prefix over
 * that store, so GetSubtree makes a new map with a longer path and copies no texts. GetString
 * joins path and key, splits off the last part as the text's name, and asks the store for each
 * candidate language until one has it. A failed lookup ends in an exception, not an empty string.
 */
#include "platform/appmodel/ResourceMap.h"

#include <algorithm>

#include "platform/appmodel/CultureInfo.h"
#include "platform/appmodel/detail/ResourceStore.h"

namespace tarvolin::platform::appmodel {

namespace {

// Subtree names become paths inside the package folder: no empty, "." or ".." parts, no other separators.
bool IsSafeSubtreeName(std::string_view name) {
  // A zero character is refused because C file functions would end the path there.
  if (name.empty() || name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos)
    return false;
  std::size_t start = 0;
  while (true) {
    std::size_t slash = name.find('/', start);
    auto part = name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

std::string Join(const std::string& path, std::string_view name) {
  return path.empty() ? std::string(name) : path + "/" + std::string(name);
}

}  // namespace

ResourceMap::ResourceMap(std::shared_ptr<detail::ResourceStore> store, std::string path,
                         std::string defaultLanguage)
    : store_(std::move(store)), path_(std::move(path)), defaultLanguage_(std::move(defaultLanguage)) {}

std::shared_ptr<ResourceMap> ResourceMap::GetSubtree(std::string_view name) const {
  // The name is checked before the store is asked, so an unsafe path is not passed on to it.
  if (!IsSafeSubtreeName(name) || !store_->HasSubtree(Join(path_, name)))
    throw Exception("ResourceMap Not Found: \"" + Join(path_, name) + "\"", hresult::ResourceMapNotFound);
  return std::make_shared<ResourceMap>(store_, Join(path_, name), defaultLanguage_);
}

std::vector<std::string> ResourceMap::CandidateLanguages(const ResourceContext& context) const {
  std::vector<std::string> candidates;
  auto add = [&](const std::string& language) {
    if (!language.empty() && std::find(candidates.begin(), candidates.end(), language) == candidates.end())
      candidates.push_back(language);
  };
  // Each wanted language is followed by its parents before the next one is tried: "de-DE", "fr"
  // with default "en" gives de-DE, de, fr, en. Duplicates keep their first, more wanted place.
  for (const auto& language : context.Languages()) {
    // An empty entry stands for the invariant culture, which adds no candidate of its own.
    if (language.empty()) continue;
    for (auto culture = CultureInfo::Create(language); !culture->IsInvariant(); culture = culture->Parent())
      add(culture->Name());
  }
  add(defaultLanguage_);
  return candidates;
}

std::string ResourceMap::GetString(std::string_view key, const ResourceContext& context) const {
  // A key may name a text in a nested file ("Errors/DiskFull"); the file is what lies before the last '/'.
  std::string full = Join(path_, key);
  auto slash = full.rfind('/');
  // In the map "Resources", the key "Errors/DiskFull" is looked up as "DiskFull" in
  // "Resources/Errors". On the root map a key without a slash names no file and goes straight to
  // the exception.
  if (slash != std::string::npos && !key.empty() &&
      IsSafeSubtreeName(std::string_view(full).substr(0, slash))) {
    std::string subtree = full.substr(0, slash);
    std::string name = full.substr(slash + 1);
    for (const auto& language : CandidateLanguages(context))
      if (auto text = store_->Find(language, subtree, name)) return *text;
  }
  throw Exception("NamedResource Not Found: \"" + full + "\"", hresult::NamedResourceNotFound);
}

// The fresh context takes the user-interface language of this moment, so a later change of culture
// shows in the next call.
std::string ResourceMap::GetString(std::string_view key) const { return GetString(key, ResourceContext()); }

}  // namespace tarvolin::platform::appmodel
