// Looks up the application's localized texts of one resource file (a subtree of the package's string
// resources) in the culture in force at the moment of the lookup: the provider's own override when set,
// else the process-wide default user-interface culture, else the user's language. The lookup context is
// rebuilt only when that culture object changes, so repeated lookups in one language share it.
//
// A missing key or resource file is not hidden: the resource error passes to the caller.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/appmodel/CultureInfo.h"
#include "platform/appmodel/ResourceContext.h"
#include "platform/appmodel/ResourceMap.h"

namespace tarvolin::workflow {

class ResourceProvider {
 public:
  using CulturePtr = std::shared_ptr<const platform::appmodel::CultureInfo>;

  explicit ResourceProvider(std::string subtreeName);
  ResourceProvider(const ResourceProvider&) = delete;
  ResourceProvider& operator=(const ResourceProvider&) = delete;

  /// The text of `key` in the current culture. Any thread.
  std::string GetString(std::string_view key);

  /// The resource file's map, taken from the package on first use and kept.
  std::shared_ptr<platform::appmodel::ResourceMap> ResourceStringMap();
  /// The lookup context for ActualCulture(), rebuilt when the culture object changes.
  std::shared_ptr<const platform::appmodel::ResourceContext> Context();

  CulturePtr ActualCulture() const;
  static CulturePtr GlobalOverrideCulture();
  static CulturePtr GlobalActualCulture();

  CulturePtr OverridedCulture() const;
  void SetOverridedCulture(CulturePtr culture);

  const std::string& SubtreeName() const { return subtreeName; }

 private:
  std::shared_ptr<const platform::appmodel::ResourceContext> ContextLocked();
  std::shared_ptr<platform::appmodel::ResourceMap> ResourceStringMapLocked();

  // Lookups may come from worker threads as well as the UI thread.
  mutable std::mutex mutex_;
  const std::string subtreeName;
  std::shared_ptr<platform::appmodel::ResourceMap> resourceStringMap;
  std::shared_ptr<const platform::appmodel::ResourceContext> context;
  CulturePtr lastUsedCultureInfo;
  CulturePtr overridedCulture;
};

}  // namespace tarvolin::workflow
