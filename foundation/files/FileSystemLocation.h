// FileSystemLocation: a path whose folders have been walked: the folder that holds the item, and the
// item's name in it.
#pragma once

#include <memory>
#include <string>

#include "foundation/files/FileSystemPath.h"
#include "platform/storage/StorageFolder.h"

namespace tarvolin::foundation::files {

struct FileSystemLocation {
  FileSystemLocation(FileSystemPath path, std::shared_ptr<platform::storage::StorageFolder> folder,
                     std::string itemName)
      : Path(std::move(path)), Folder(std::move(folder)), ItemName(std::move(itemName)) {}

  FileSystemPath Path;
  std::shared_ptr<platform::storage::StorageFolder> Folder;
  std::string ItemName;
};

}  // namespace tarvolin::foundation::files
