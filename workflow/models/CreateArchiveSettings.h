// The input of a pack run: the chosen files and folders, the file that receives the archive (created
// by the packing page before the run) and the target format's extension, such as ".zip".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/storage/IStorageItem.h"
#include "platform/storage/StorageFile.h"

namespace tarvolin::workflow {

class CreateArchiveSettings {
 public:
  /// The items to pack, each under its own name at the archive's root. The list itself is fixed.
  std::vector<std::shared_ptr<platform::storage::IStorageItem>>& ItemsForCompression() { return items_; }
  const std::vector<std::shared_ptr<platform::storage::IStorageItem>>& ItemsForCompression() const {
    return items_;
  }

  const std::shared_ptr<platform::storage::StorageFile>& SaveFile() const { return saveFile_; }
  void SetSaveFile(std::shared_ptr<platform::storage::StorageFile> file) { saveFile_ = std::move(file); }

  const std::string& Extensions() const { return extensions_; }
  void SetExtensions(std::string extension) { extensions_ = std::move(extension); }

 private:
  std::vector<std::shared_ptr<platform::storage::IStorageItem>> items_;
  std::shared_ptr<platform::storage::StorageFile> saveFile_;
  std::string extensions_;
};

}  // namespace tarvolin::workflow
