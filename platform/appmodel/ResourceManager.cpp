/*
 * Builds the root resource map from the current package's Strings folder and default language,
 * anew on each call, so a map already handed out keeps the package it was made from.
 */
#include "platform/appmodel/ResourceManager.h"

#include "platform/appmodel/Package.h"
#include "platform/appmodel/detail/ResourceStore.h"

namespace tarvolin::platform::appmodel {

ResourceManager& ResourceManager::Current() {
  static ResourceManager manager;
  return manager;
}

std::shared_ptr<ResourceMap> ResourceManager::MainResourceMap() {
  auto package = Package::Current();
  return std::make_shared<ResourceMap>(
      detail::ResourceStore::ForFolder(package->InstalledLocation() / "Strings"), std::string(),
      package->DefaultLanguage());
}

}  // namespace tarvolin::platform::appmodel
