// One page in the navigation history: the source it was navigated by, or, for a page reached without
// a mapping, the mark that it is unknown. The navigation provider creates the entries; subscribers of
// its events read them.
#pragma once

#include <optional>

#include "workflow/navigation/NavigationSource.h"

namespace tarvolin::workflow {

struct NavigationEntry {
  /// The source the page was navigated by; empty for a page reached without a mapping.
  std::optional<NavigationSource> Source;
  /// True when the page type had no mapping when the entry was made.
  bool IsUnknown = false;
};

}  // namespace tarvolin::workflow
