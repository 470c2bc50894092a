// Objects kept in the local settings as a composite value: "type" names the stored type (nothing
// reads it back), "value" holds the object as JSON text.
#pragma once

#include <optional>
#include <string>

#include "platform/storage/ApplicationData.h"
#include "platform/storage/ApplicationDataContainer.h"
#include "services/common/ServiceJson.h"

namespace tarvolin::services::push {

class ApplicationSettings {
 public:
  /// Stores `value` under `key`; nullopt removes the key.
  template <typename T>
  static void WriteToSettings(const std::string& key, const std::optional<T>& value) {
    auto& values = Container().Values();
    if (!value) {
      values.Remove(key);
      return;
    }
    platform::storage::ApplicationDataCompositeValue composite;
    composite.Insert("type", foundation::serialization::DescriptorOf<T>().Name);
    composite.Insert("value", common::ServiceJson::Write(*value));
    values.Remove(key);
    values.Insert(key, composite);
  }

  /// The object stored under `key`; nullopt when absent, not a composite value, or unreadable.
  template <typename T>
  static std::optional<T> ReadFromSettings(const std::string& key) {
    T value{};
    if (!TryGetValue(key, value)) return std::nullopt;
    return value;
  }

 private:
  template <typename T>
  static bool TryGetValue(const std::string& key, T& value) {
    try {
      auto stored = Container().Values().Lookup(key);
      auto composite = stored.TryGet<platform::storage::ApplicationDataCompositeValue>();
      if (!composite) return false;
      auto text = composite->Lookup("value").TryGet<std::string>();
      if (!text) return false;
      value = common::ServiceJson::Read<T>(*text);
      return true;
    } catch (const std::exception&) {
      value = T{};
      return false;
    }
  }

  static platform::storage::ApplicationDataContainer& Container() {
    return *platform::storage::ApplicationData::Current()->LocalSettings();
  }
};

}  // namespace tarvolin::services::push
