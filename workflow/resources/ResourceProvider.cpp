/*
 * Resolves a key in two steps: under the mutex it fetches the cached string map and a context for
 * the culture in force, then it reads the text with the lock released. The helpers ending in
 * Locked expect the caller to hold mutex_; they must not call the public methods that take it,
 * since one thread cannot lock a std::mutex twice.
 */
#include "workflow/resources/ResourceProvider.h"

#include "platform/appmodel/ResourceManager.h"

namespace tarvolin::workflow {

using platform::appmodel::CultureInfo;
using platform::appmodel::ResourceContext;
using platform::appmodel::ResourceManager;
using platform::appmodel::ResourceMap;

// Inside the parentheses the name means the parameter, outside them the member. No resource is
// touched yet, so a wrong name shows only at first use.
ResourceProvider::ResourceProvider(std::string subtreeName) : subtreeName(std::move(subtreeName)) {}

std::string ResourceProvider::GetString(std::string_view key) {
  // These own references keep both objects alive if another thread causes the context to be
  // replaced during the read.
  std::shared_ptr<ResourceMap> map;
  std::shared_ptr<const ResourceContext> lookupContext;
  {
    std::lock_guard lock(mutex_);
    map = ResourceStringMapLocked();
    lookupContext = ContextLocked();
  }
  return map->GetString(key, *lookupContext);
}

std::shared_ptr<ResourceMap> ResourceProvider::ResourceStringMap() {
  std::lock_guard lock(mutex_);
  return ResourceStringMapLocked();
}

std::shared_ptr<ResourceMap> ResourceProvider::ResourceStringMapLocked() {
  if (!resourceStringMap)
    resourceStringMap = ResourceManager::Current().MainResourceMap()->GetSubtree(subtreeName);
  return resourceStringMap;
}

std::shared_ptr<const ResourceContext> ResourceProvider::Context() {
  std::lock_guard lock(mutex_);
  return ContextLocked();
}

std::shared_ptr<const ResourceContext> ResourceProvider::ContextLocked() {
  auto culture = overridedCulture ? overridedCulture : GlobalActualCulture();
  // Compares pointers, not names: a second culture object for the same language still causes a
  // rebuild.
  if (culture != lastUsedCultureInfo || !context) {
    lastUsedCultureInfo = culture;
    auto fresh = std::make_shared<ResourceContext>();
    fresh->SetLanguages({culture->Name()});
    context = std::move(fresh);
  }
  return context;
}

ResourceProvider::CulturePtr ResourceProvider::ActualCulture() const {
  std::lock_guard lock(mutex_);
  return overridedCulture ? overridedCulture : GlobalActualCulture();
}

ResourceProvider::CulturePtr ResourceProvider::GlobalOverrideCulture() {
  if (auto culture = CultureInfo::DefaultThreadCurrentUICulture()) return culture;
  return CultureInfo::CurrentUICulture();
}

ResourceProvider::CulturePtr ResourceProvider::GlobalActualCulture() { return GlobalOverrideCulture(); }

ResourceProvider::CulturePtr ResourceProvider::OverridedCulture() const {
  std::lock_guard lock(mutex_);
  return overridedCulture;
}

void ResourceProvider::SetOverridedCulture(CulturePtr culture) {
  std::lock_guard lock(mutex_);
  // The context is left alone here; the next lookup compares the culture pointers and rebuilds it
  // if they differ.
  overridedCulture = std::move(culture);
}

}  // namespace tarvolin::workflow
