// A file of the archive tree or of the packing list, with its size in bytes and, where known, when it was
// last changed. A new file has an empty path and the kind File. A file made with Below() keeps no path
// of its own: it is its folder's path (separators as "/", none at the end), "/" and its name, made when
// asked, so that a listing's paths are held once (by the engine's list) and not again by its tree.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "workflow/models/IFile.h"

namespace tarvolin::workflow {

class Directory;

class File : public IFile {
 public:
  File() = default;
  File(std::string name, std::string path, std::uint64_t size)
      : name_(std::move(name)), size_(size) {
    SetPath(std::move(path));
  }

  /// A file named `name` in `folder`, whose path follows from the folder's; once the folder is gone
  /// the path is the name alone.
  static std::shared_ptr<File> Below(const std::shared_ptr<Directory>& folder, std::string name, std::uint64_t size) {
    auto file = std::make_shared<File>();
    file->name_ = std::move(name);
    file->size_ = size;
    file->folder_ = folder;
    file->pathFromFolder_ = true;
    return file;
  }

  const std::string& Name() const override { return name_; }
  void SetName(std::string name) override { name_ = std::move(name); }
  std::string Path() const override;
  void SetPath(std::string path) override {
    path_ = path.empty() ? nullptr : std::make_unique<const std::string>(std::move(path));
    pathFromFolder_ = false;
    folder_.reset();
  }
  StorageType Type() const override { return type_; }
  void SetType(StorageType type) override { type_ = type; }

  std::uint64_t Size() const { return size_; }
  void SetSize(std::uint64_t size) { size_ = size; }
  /// Seconds since 1970 UTC; empty where the archive does not say.
  std::optional<std::int64_t> Modified() const {
    return modified_ == kNoTime ? std::nullopt : std::optional<std::int64_t>(modified_);
  }
  void SetModified(std::optional<std::int64_t> modified) { modified_ = modified.value_or(kNoTime); }

 private:
  static constexpr std::int64_t kNoTime = std::numeric_limits<std::int64_t>::min();

  // An archive's tree holds one File per entry: the fields are laid out to keep it small.
  std::string name_;
  // A path of its own, held apart so that the many files that make theirs stay small (empty: none).
  std::unique_ptr<const std::string> path_;
  std::uint64_t size_ = 0;
  std::int64_t modified_ = kNoTime;
  std::weak_ptr<Directory> folder_;
  StorageType type_ = StorageType::File;
  bool pathFromFolder_ = false;
};

}  // namespace tarvolin::workflow
