// AccessListKeeper: the future-access list holds a person's file and folder names, so it keeps only
// what the application still refers to: an entry of the recent list, a saved setting (the output
// folder) or a stored page (the navigation history restored at the next start). What nothing refers to
// is released at start, after the recent list is cleared, and first when the list is full; entries a
// running instance added stay until it ends (it may still be using them). While one of the stores
// that may refer to an entry could not be read whole (the settings, the recent list, the stored pages),
// nothing is released.
#pragma once

#include <cstddef>
#include <string>

namespace tarvolin::workflow {

class AccessListKeeper {
 public:
  AccessListKeeper() = delete;

  /// True when a saved setting or a stored page refers to `token`, or when that can't be known now.
  static bool IsReferencedOutsideRecents(const std::string& token);
  /// Releases every entry of the current access list that nothing refers to (see above) and lets the
  /// list consult the same references when it is full; returns how many were released. Failures are
  /// reported as storage warnings and release nothing.
  static std::size_t ReleaseUnreferenced();
};

}  // namespace tarvolin::workflow
