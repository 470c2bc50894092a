// The input of a pack run: the chosen files and folders, where the archive goes (a folder and the name
// it should have there; nothing of that name is made before the run, and the engine takes the next
// free name when it is taken by then) and the target format's extension, such as ".zip".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/storage/IStorageFolder.h"
#include "platform/storage/IStorageItem.h"

namespace tarvolin::workflow {

class CreateArchiveSettings {
 public:
  /// The items to pack, each under its own name at the archive's root. The list itself is fixed.
  std::vector<std::shared_ptr<platform::storage::IStorageItem>>& ItemsForCompression() { return items_; }
  const std::vector<std::shared_ptr<platform::storage::IStorageItem>>& ItemsForCompression() const {
    return items_;
  }

  /// The folder the archive is written into, and the name asked for there.
  const std::shared_ptr<platform::storage::IStorageFolder>& SaveFolder() const { return saveFolder_; }
  const std::string& SaveName() const { return saveName_; }
  void SetSaveTarget(std::shared_ptr<platform::storage::IStorageFolder> folder, std::string name) {
    saveFolder_ = std::move(folder);
    saveName_ = std::move(name);
  }

  const std::string& Extensions() const { return extensions_; }
  void SetExtensions(std::string extension) { extensions_ = std::move(extension); }

 private:
  std::vector<std::shared_ptr<platform::storage::IStorageItem>> items_;
  std::shared_ptr<platform::storage::IStorageFolder> saveFolder_;
  std::string saveName_;
  std::string extensions_;
};

}  // namespace tarvolin::workflow
