/*
 * Passes a property request on to the storage file. A null file comes back as a failed task
 * instead of an exception at the call, so callers meet the error where they await the result.
 */
#include "foundation/files/StorageExtensions.h"

#include "platform/core/Exceptions.h"

namespace tarvolin::foundation::files {

platform::async::Task<std::map<std::string, platform::storage::PropertyValue>>
StorageExtensions::GetPropertiesAsync(std::shared_ptr<platform::storage::StorageFile> file,
                                      std::vector<std::string> properties) {
  if (!file)
    return platform::async::Task<std::map<std::string, platform::storage::PropertyValue>>::FromException(
        std::make_exception_ptr(platform::ArgumentNullException("file")));
  return file->RetrievePropertiesAsync(std::move(properties));
}

}  // namespace tarvolin::foundation::files
