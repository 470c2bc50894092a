// Named string resources of the package, organised like a folder tree: the main map holds every
// resource file, a subtree ("Tarvolin.Resources/CommonResources") holds the texts of one file. Each
// language has its own copy of the files under Strings/<language>/ in the package folder; a text is
// taken from the first of these that has it:
//   each language of the context, then its parents ("de-AT", "de"), then the package's default language.
// A subtree that no language has, or a key found nowhere, is an error. Files are read once, on first
// use, and kept: they are read-only package content. Lookups may come from any thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/appmodel/ResourceContext.h"
#include "platform/core/Exceptions.h"

namespace tarvolin::platform::appmodel {

namespace detail {
class ResourceStore;
}

class ResourceMap {
 public:
  ResourceMap(std::shared_ptr<detail::ResourceStore> store, std::string path, std::string defaultLanguage);

  /// The part of this map below `name` ("A/B" nests); Exception(ResourceMapNotFound) when no resource
  /// file of any language lies there.
  std::shared_ptr<ResourceMap> GetSubtree(std::string_view name) const;

  /// The text of `key` for `context`; Exception(NamedResourceNotFound) when no candidate has it.
  std::string GetString(std::string_view key, const ResourceContext& context) const;
  /// As GetString with a context for the current user-interface language.
  std::string GetString(std::string_view key) const;

  /// The languages tried for `context`, in order.
  std::vector<std::string> CandidateLanguages(const ResourceContext& context) const;

  const std::string& Path() const { return path_; }

 private:
  std::shared_ptr<detail::ResourceStore> store_;
  std::string path_;
  std::string defaultLanguage_;
};

}  // namespace tarvolin::platform::appmodel
