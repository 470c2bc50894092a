// A folder of the archive tree (or of the packing list): its depth (the root is 0), its parent, and
// the lists of its sub-folders and files in the order they were added. A folder owns its children; a
// child refers to its parent without owning it, so a tree is freed with its root. The lists can be
// changed but not replaced. A new folder has the kind Folder, an empty path and no parent. A folder made
// with Below() takes its path from its parent's when first asked (so a deep tree holds no full path per
// folder); that first Path() call is not safe against a concurrent one on the same folder.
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
  /// A folder of `parent` whose path is the parent's path (separators as "/", none at the end), "/" and
  /// `name`; the parent is set, the depth is the parent's + 1.
  static std::shared_ptr<Directory> Below(const std::shared_ptr<Directory>& parent, std::string name) {
    auto folder = std::make_shared<Directory>(std::move(name), std::string(), parent->Depth() + 1);
    folder->parent_ = parent;
    folder->pathFromParent_ = true;
    return folder;
  }

  const std::string& Path() const override {
    if (pathFromParent_) {
      path_ = PathFromParents();
      pathFromParent_ = false;
    }
    return path_;
  }
  void SetPath(std::string path) override {
    path_ = std::move(path);
    pathFromParent_ = false;
  }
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
  // Only this folder's path is made: the names up to the first folder that knows its own path.
  std::string PathFromParents() const {
    std::vector<const Directory*> chain{this};
    std::shared_ptr<const Directory> keep;  // holds the folder whose name was last taken
    std::string base;
    for (auto parent = parent_.lock(); parent; parent = parent->parent_.lock()) {
      keep = parent;
      if (!parent->pathFromParent_) {
        base = parent->path_;
        break;
      }
      chain.push_back(parent.get());
    }
    for (char& c : base)
      if (c == '\\') c = '/';
    while (!base.empty() && base.back() == '/') base.pop_back();
    std::size_t size = base.size();
    for (const Directory* folder : chain) size += folder->name_.size() + 1;
    std::string path;
    path.reserve(size);
    path = base;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      if (!path.empty()) path += '/';
      path += (*it)->name_;
    }
    return path;
  }

  std::string name_;
  mutable std::string path_;
  mutable bool pathFromParent_ = false;
  std::int32_t depth_ = 0;
  StorageType type_ = StorageType::Folder;
  std::weak_ptr<Directory> parent_;
  std::vector<std::shared_ptr<Directory>> directories_;
  std::vector<std::shared_ptr<File>> files_;
};

}  // namespace tarvolin::workflow
