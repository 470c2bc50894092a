// A folder of the archive tree (or of the packing list): its depth (the root is 0), its parent, and
// the lists of its sub-folders and files in the order they were added. A folder owns its children; a
// child refers to its parent without owning it, so a tree is freed with its root. The lists can be
// changed but not replaced. A new folder has the kind Folder, an empty path and no parent.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "workflow/models/File.h"
#include "workflow/models/IFile.h"

namespace tarvolin::workflow {

class Directory : public IFile, public std::enable_shared_from_this<Directory> {
 public:
  Directory() = default;
  Directory(std::string name, std::string path, std::int32_t depth)
      : name_(std::move(name)), path_(std::move(path)), depth_(depth) {}

  const std::string& Name() const override { return name_; }
  void SetName(std::string name) override { name_ = std::move(name); }
  const std::string& Path() const override { return path_; }
  void SetPath(std::string path) override { path_ = std::move(path); }
  StorageType Type() const override { return type_; }
  void SetType(StorageType type) override { type_ = type; }

  std::int32_t Depth() const { return depth_; }
  void SetDepth(std::int32_t depth) { depth_ = depth; }

  /// The parent folder; empty for the root and once the parent is gone.
  std::shared_ptr<Directory> Parent() const { return parent_.lock(); }
  void SetParent(const std::shared_ptr<Directory>& parent) { parent_ = parent; }

  std::vector<std::shared_ptr<Directory>>& Directories() { return directories_; }
  const std::vector<std::shared_ptr<Directory>>& Directories() const { return directories_; }
  std::vector<std::shared_ptr<File>>& Files() { return files_; }
  const std::vector<std::shared_ptr<File>>& Files() const { return files_; }

 private:
  std::string name_;
  std::string path_;
  std::int32_t depth_ = 0;
  StorageType type_ = StorageType::Folder;
  std::weak_ptr<Directory> parent_;
  std::vector<std::shared_ptr<Directory>> directories_;
  std::vector<std::shared_ptr<File>> files_;
};

}  // namespace tarvolin::workflow
