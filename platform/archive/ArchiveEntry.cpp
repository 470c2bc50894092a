/*
 * Makes the whole-archive entry, marked by a private flag rather than its path.
 */
#include "platform/archive/ArchiveEntry.h"

namespace tarvolin::platform::archive {

ArchiveEntry ArchiveEntry::Root() {
  ArchiveEntry root;
  root.IsDir = true;
  root.root_ = true;
  return root;
}

}  // namespace tarvolin::platform::archive
