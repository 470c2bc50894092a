// One file or folder handed to a page: the future-access token under which whoever built the parameter
// stored the item, and whether it is a file or a folder. The receiving page reopens the item by token.
#pragma once

#include <memory>
#include <string>

#include "foundation/serialization/Contract.h"
#include "platform/storage/IStorageItem.h"
#include "workflow/models/StorageType.h"

namespace tarvolin::workflow {

class FileInfo {
 public:
  std::string Token;
  StorageType Type = StorageType::File;

  /// File for a storage file, Folder for anything else.
  static StorageType ParseFileType(const std::shared_ptr<platform::storage::IStorageItem>& item);
};

inline void DescribeContract(foundation::serialization::Contract<FileInfo>& c) {
  c.Name("FileInfo", "Tarvolin.ViewModels.Navigation.Parameters")
      .Field("Token", &FileInfo::Token)
      .Field("Type", &FileInfo::Type);
}

}  // namespace tarvolin::workflow
