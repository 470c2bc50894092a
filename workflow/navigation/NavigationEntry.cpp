/*
 * Carries an entry's source through storage, where it travels as an untyped value beside the name
 * of its type. The setter keeps either the enum value or its text, and OnDeserialized turns text
 * into the value afterwards, so the order in which the two members are read does not matter.
 */
#include "workflow/navigation/NavigationEntry.h"

#include "workflow/navigation/NavigationTypes.h"

namespace tarvolin::workflow {

void NavigationEntry::OnSerializing() {
  if (Source) sourceType_ = NavigationTypes::NameOf(typeid(NavigationSource));
}

void NavigationEntry::OnDeserialized() {
  if (sourceType_.empty() || !sourceText_) return;
  auto* type = NavigationTypes::Resolve(sourceType_);
  if (type && type->Type == std::type_index(typeid(NavigationSource))) {
    // "AboutPage" becomes the value 3; text that matches no member name leaves Source empty.
    if (auto parsed = ParseNavigationSource(*sourceText_)) Source = parsed;
  }
  sourceText_.reset();
}

std::any NavigationEntry::StoredSource() const { return Source ? std::any(*Source) : std::any(); }

void NavigationEntry::SetStoredSource(std::any value) {
  // Both are cleared first, so an empty value or one of another type leaves the entry without a
  // source.
  Source.reset();
  sourceText_.reset();
  if (auto* source = std::any_cast<NavigationSource>(&value))
    Source = *source;
  else if (auto* text = std::any_cast<std::string>(&value))
    sourceText_ = *text;
}

void DescribeContract(foundation::serialization::Contract<NavigationEntry>& c) {
  c.Name("NavigationEntry", "DeriziVazoviz.Core.ApplicationNavigation")
      .Field("IsUnknown", &NavigationEntry::IsUnknown)
      .Field("PageType", &NavigationEntry::PageType)
      .Field("Parameter", &NavigationEntry::Parameter)
      .Property("Source", &NavigationEntry::StoredSource, &NavigationEntry::SetStoredSource)
      .Property(
          "sourceType", [](const NavigationEntry& e) { return e.sourceType_; },
          [](NavigationEntry& e, std::string value) { e.sourceType_ = std::move(value); });
}

}  // namespace tarvolin::workflow
