// An archive input over one file descriptor, opened from a path or adopted from a caller's descriptor
// (duplicated, so the caller keeps its own). The descriptor is closed when the last holder lets go:
// an archive that is dropped leaves no descriptor behind.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/archive/IArchiveInput.h"

namespace tarvolin::platform::archive {

class FileArchiveInput final : public IArchiveInput {
 public:
  /// Opens `path` for reading; throws FileNotFoundException / IOException.
  static std::shared_ptr<FileArchiveInput> Open(const std::filesystem::path& path);
  /// Reads through a duplicate of `fd`; `name` is the file name shown to the user.
  static std::shared_ptr<FileArchiveInput> FromDescriptor(int fd, std::string name);

  ~FileArchiveInput() override;
  FileArchiveInput(const FileArchiveInput&) = delete;
  FileArchiveInput& operator=(const FileArchiveInput&) = delete;

  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override;
  std::string Name() const override { return name_; }
  int Descriptor() const override { return fd_; }

 private:
  FileArchiveInput(int fd, std::string name);
  int fd_;
  std::uint64_t size_ = 0;
  std::string name_;
};

}  // namespace tarvolin::platform::archive
