// Named properties of a storage file (the cache reads "System.DateAccessed" and "System.DateModified"
// to decide what has gone stale).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/Task.h"
#include "platform/storage/PropertyValue.h"
#include "platform/storage/StorageFile.h"

namespace tarvolin::foundation::files {

class StorageExtensions {
 public:
  /// The named properties of `file` that the platform has values for, read on the thread pool.
  static platform::async::Task<std::map<std::string, platform::storage::PropertyValue>> GetPropertiesAsync(
      std::shared_ptr<platform::storage::StorageFile> file, std::vector<std::string> properties);
};

}  // namespace tarvolin::foundation::files
