// Entry to the package's string resources: the main resource map of the current package (its
// Strings folder). The map follows the current package, so a test that installs a package of its own
// reads that package's texts.
#pragma once

#include <memory>

#include "platform/appmodel/ResourceMap.h"

namespace tarvolin::platform::appmodel {

class ResourceManager {
 public:
  static ResourceManager& Current();

  /// The main resource map of the current package. Any thread.
  std::shared_ptr<ResourceMap> MainResourceMap();
};

}  // namespace tarvolin::platform::appmodel
