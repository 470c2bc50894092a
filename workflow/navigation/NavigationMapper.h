// The page map: which page type (a frame's registered page name) each navigation source shows, and
// back. Filled once at start-up; a source or a page type can be mapped only once.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "workflow/navigation/NavigationSource.h"

namespace tarvolin::workflow {

struct NavigationMapItem {
  NavigationSource Source;
  std::string PageType;
  /// The type name of the parameter the page expects, when given; recorded only.
  std::string ParameterType;
};

class NavigationMapper {
 public:
  /// Maps `source` to `pageType`. An empty page type is an ArgumentNullException; a source or a page
  /// type already mapped is an ArgumentException, and then nothing is added.
  void AddMapping(const std::string& pageType, NavigationSource source, std::string parameterType = {});
  /// The item of a source or of a page type, or null. An empty page type is an ArgumentNullException.
  std::shared_ptr<const NavigationMapItem> GetMapping(NavigationSource source) const;
  std::shared_ptr<const NavigationMapItem> GetMapping(const std::string& pageType) const;
  /// Every item in the order added.
  const std::vector<std::shared_ptr<const NavigationMapItem>>& Mappings() const { return mappings_; }

 private:
  std::map<NavigationSource, std::shared_ptr<const NavigationMapItem>> sourceToRealMapping_;
  std::map<std::string, std::shared_ptr<const NavigationMapItem>> realToSourceMapping_;
  std::vector<std::shared_ptr<const NavigationMapItem>> mappings_;
};

}  // namespace tarvolin::workflow
