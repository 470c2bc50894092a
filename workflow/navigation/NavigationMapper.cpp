/*
 * Keeps a one-to-one map between navigation sources and page types, searchable from either side.
 * AddMapping builds one immutable item and shares it among the ordered list and both lookup maps,
 * so a lookup by source and one by page type return the same object.
 */
#include "workflow/navigation/NavigationMapper.h"

#include "platform/core/Exceptions.h"

namespace tarvolin::workflow {

void NavigationMapper::AddMapping(const std::string& pageType, NavigationSource source, std::string parameterType) {
  if (pageType.empty()) throw platform::ArgumentNullException("pageType");
  // Checked before anything changes, so a refused mapping leaves the map as it was.
  if (sourceToRealMapping_.count(source))
    throw platform::ArgumentException("The source " + ToString(source) + " is already mapped.", "source");
  // With MainPage mapped to "A", mapping AboutPage to "A" passes the source check and is refused
  // here; if both are taken, the source is the one reported.
  if (realToSourceMapping_.count(pageType))
    throw platform::ArgumentException("The page type " + pageType + " is already mapped.", "pageType");
  auto item = std::make_shared<const NavigationMapItem>(NavigationMapItem{source, pageType, std::move(parameterType)});
  mappings_.push_back(item);
  sourceToRealMapping_.emplace(source, item);
  realToSourceMapping_.emplace(pageType, item);
}

std::shared_ptr<const NavigationMapItem> NavigationMapper::GetMapping(NavigationSource source) const {
  auto found = sourceToRealMapping_.find(source);
  return found == sourceToRealMapping_.end() ? nullptr : found->second;
}

std::shared_ptr<const NavigationMapItem> NavigationMapper::GetMapping(const std::string& pageType) const {
  if (pageType.empty()) throw platform::ArgumentNullException("pageType");
  auto found = realToSourceMapping_.find(pageType);
  return found == realToSourceMapping_.end() ? nullptr : found->second;
}

}  // namespace tarvolin::workflow
