// A file of the archive tree or of the packing list, with its size in bytes and, where known, when it was
// last changed. A new file has an empty path and the kind File.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "workflow/models/IFile.h"

namespace tarvolin::workflow {

class File : public IFile {
 public:
  File() = default;
  File(std::string name, std::string path, std::uint64_t size)
      : name_(std::move(name)), path_(std::move(path)), size_(size) {}

  const std::string& Name() const override { return name_; }
  void SetName(std::string name) override { name_ = std::move(name); }
  const std::string& Path() const override { return path_; }
  void SetPath(std::string path) override { path_ = std::move(path); }
  StorageType Type() const override { return type_; }
  void SetType(StorageType type) override { type_ = type; }

  std::uint64_t Size() const { return size_; }
  void SetSize(std::uint64_t size) { size_ = size; }
  /// Seconds since 1970 UTC; empty where the archive does not say.
  const std::optional<std::int64_t>& Modified() const { return modified_; }
  void SetModified(std::optional<std::int64_t> modified) { modified_ = modified; }

 private:
  std::string name_;
  std::string path_;
  std::uint64_t size_ = 0;
  std::optional<std::int64_t> modified_;
  StorageType type_ = StorageType::File;
};

}  // namespace tarvolin::workflow
