/*
 * Tells files from folders by the item's runtime type; a null item also fails the cast and counts
 * as a folder.
 */
#include "workflow/navigation/FileInfo.h"

#include "platform/storage/StorageFile.h"

namespace tarvolin::workflow {

StorageType FileInfo::ParseFileType(const std::shared_ptr<platform::storage::IStorageItem>& item) {
  return std::dynamic_pointer_cast<platform::storage::StorageFile>(item) ? StorageType::File : StorageType::Folder;
}

}  // namespace tarvolin::workflow
