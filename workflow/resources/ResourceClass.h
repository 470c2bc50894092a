// What the application's text classes share: each class names one resource file and reaches it through
// one provider, created on first use and kept for the whole process. A class lists its keys once, in a
// key list macro; every key becomes a static function of the same name that returns the key's text
// (the name is the key, so the two cannot drift apart), and Keys() lists them all.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "workflow/resources/ResourceProvider.h"

namespace tarvolin::workflow {

template <typename Derived>
class ResourceClass {
 public:
  /// The class's provider (the `resourceProvider` of the class), created on first use. Any thread.
  static ResourceProvider& Provider() {
    static ResourceProvider resourceProvider(Derived::SubtreeName);
    return resourceProvider;
  }

  /// The language override of this class only; null follows the process-wide language.
  static ResourceProvider::CulturePtr Culture() { return Provider().OverridedCulture(); }
  static void SetCulture(ResourceProvider::CulturePtr culture) {
    Provider().SetOverridedCulture(std::move(culture));
  }

  /// The text of any key of this class's resource file, for name-based bindings.
  static std::string GetString(std::string_view key) { return Provider().GetString(key); }
};

}  // namespace tarvolin::workflow

#define TARVOLIN_RESOURCE_TEXT(Key) \
  static std::string Key() { return Provider().GetString(#Key); }
#define TARVOLIN_RESOURCE_KEY_NAME(Key) #Key,
