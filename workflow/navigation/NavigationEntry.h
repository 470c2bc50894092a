// One page in the navigation history: the source it was navigated by (or, for a page the frame reached
// without a mapping, the mark that it is unknown and the page type's name), its parameter, and the page
// instance shown for it. The navigation provider creates the entries and keeps them in its stack;
// subscribers of its events read them. The page instance is never stored.
#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string>

#include "foundation/serialization/Contract.h"
#include "workflow/navigation/NavigationParameters.h"
#include "workflow/navigation/NavigationSource.h"

namespace tarvolin::platform::ui {
class UIElement;
}

namespace tarvolin::workflow {

class NavigationEntry {
 public:
  /// The source the page was navigated by; empty for a page reached without a mapping.
  std::optional<NavigationSource> Source;
  /// True when the page type had no mapping when the entry was made.
  bool IsUnknown = false;
  /// The page type's registered name, for entries made from a navigation the frame started itself.
  std::string PageType;
  std::shared_ptr<NavigationParameters> Parameter;
  /// The page instance shown for the entry; not stored.
  std::shared_ptr<platform::ui::UIElement> Content;

  /// The stored name of Source's type ("" until written or read).
  const std::string& SourceType() const { return sourceType_; }

  /// Run just before the entry is written: records the name of Source's type.
  void OnSerializing();
  /// Run just after the entry is read: a source that came back as its name (because the reader did not
  /// know its type) becomes the value again, when the recorded type is the navigation source's.
  void OnDeserialized();

 private:
  friend void DescribeContract(foundation::serialization::Contract<NavigationEntry>& c);
  std::any StoredSource() const;
  void SetStoredSource(std::any value);

  std::string sourceType_;
  std::optional<std::string> sourceText_;
};

void DescribeContract(foundation::serialization::Contract<NavigationEntry>& c);

}  // namespace tarvolin::workflow
