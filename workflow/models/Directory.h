// A folder of the archive tree (or of the packing list): its depth (the root is 0), its parent, and
// the lists of its sub-folders and files in the order they were added. A folder owns its children; a
// child refers to its parent without owning it, so a tree is freed with its root. The lists can be
// changed but not replaced. A new folder has the kind Folder, an empty path and no parent. A folder made
// with Below() keeps no path of its own: it makes it from its parent's when asked (so a deep tree holds no
// full path per folder).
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

  std::string Path() const override {
    if (!pathFromParent_) return path_;
    std::string path;
    AppendPathForChildren(path);
    return path;
  }
  void SetPath(std::string path) override {
    path_ = std::move(path);
    pathFromParent_ = false;
  }
  /// Appends the path this folder's children start from: its path with separators as "/" and none at
  /// the end (empty for the root).
  void AppendPathForChildren(std::string& out) const { AppendPath(out, out.size()); }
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

  /// For the root of an archive tree: the entries of the listing that are not in the tree (names or
  /// paths too long for any file system, which the engine never writes).
  std::uint64_t UnlistedEntries() const { return unlistedEntries_; }
  void SetUnlistedEntries(std::uint64_t count) { unlistedEntries_ = count; }

 private:
  // The names up to the first folder that knows its own path, whose path starts the text at `start`.
  void AppendPath(std::string& out, std::size_t start) const {
    if (!pathFromParent_) {
      out += path_;
      for (std::size_t i = start; i < out.size(); ++i)
        if (out[i] == '\\') out[i] = '/';
      while (out.size() > start && out.back() == '/') out.pop_back();
      return;
    }
    if (auto parent = parent_.lock()) parent->AppendPath(out, start);
    if (out.size() > start) out += '/';
    out += name_;
  }

  std::string name_;
  std::string path_;
  bool pathFromParent_ = false;
  std::int32_t depth_ = 0;
  StorageType type_ = StorageType::Folder;
  std::weak_ptr<Directory> parent_;
  std::vector<std::shared_ptr<Directory>> directories_;
  std::vector<std::shared_ptr<File>> files_;
  std::uint64_t unlistedEntries_ = 0;
};

}  // namespace tarvolin::workflow
