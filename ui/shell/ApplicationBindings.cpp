// What the markup of the pages binds to outside the view models: the localized texts. Each text class
// offers every key of its resource file as a property of that name, and LocalizedStrings one property
// per class, so "{Binding CommonResources.OkLabel, Source={StaticResource LocalizedStrings}}" reads the
// text in the user's language.
#include "platform/ui/PropertyAccessors.h"
#include "platform/ui/markup/XamlTypeRegistry.h"
#include "workflow/resources/LocalizedStrings.h"

namespace tarvolin::ui::shell {

namespace {
using namespace workflow;
using platform::ui::PropertyAccessors;

template <typename T>
void RegisterTexts() {
  for (const auto& key : T::Keys())
    PropertyAccessors::Register<T, std::string>(key, [key](T&) { return T::GetString(key); });
}

template <typename T>
void RegisterClass(const std::string& name, std::shared_ptr<T> (LocalizedStrings::*getter)() const) {
  PropertyAccessors::Register<LocalizedStrings, std::any>(
      name, [getter](LocalizedStrings& strings) { return std::any((strings.*getter)()); });
  RegisterTexts<T>();
}

const bool resourceAccessorsRegistered = [] {
  RegisterClass<CommonResources>("CommonResources", &LocalizedStrings::CommonResources);
  RegisterClass<MainPageResources>("MainPageResources", &LocalizedStrings::MainPageResources);
  RegisterClass<PackingPageResources>("PackingPageResources", &LocalizedStrings::PackingPageResources);
  RegisterClass<RatePageResources>("RatePageResources", &LocalizedStrings::RatePageResources);
  RegisterClass<UnpackingPageResources>("UnpackingPageResources", &LocalizedStrings::UnpackingPageResources);
  return true;
}();

const platform::ui::markup::XamlRegistration<LocalizedStrings> localizedStringsType("Tarvolin.LocalizedStrings",
                                                                            [](auto&) {});
}  // namespace

}  // namespace tarvolin::ui::shell
