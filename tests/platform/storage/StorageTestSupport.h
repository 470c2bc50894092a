// Helpers of the storage tests: an installed location set for one test, and a folder outside the
// data root standing for a place the user picked.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/TestSupport.h"

namespace tarvolin::testing {

/// Points TARVOLIN_PACKAGE at a fresh folder for the life of the object.
class ScopedInstalledLocation {
 public:
  ScopedInstalledLocation() : path_(MakeScratchFolder("package")) {
    setenv("TARVOLIN_PACKAGE", path_.c_str(), 1);
  }
  ~ScopedInstalledLocation() { unsetenv("TARVOLIN_PACKAGE"); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

/// A fresh folder outside the data root, removed with the object.
class OutsideFolder {
 public:
  OutsideFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvolin-user-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~OutsideFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

/// Another instance holding the lock of a store ("<file>.lock") until Release() or the end of the
/// object; a lock of its own descriptor, so this process's stores wait for it as for another's.
class HeldStoreLock {
 public:
  explicit HeldStoreLock(const std::filesystem::path& file) {
    fd_ = ::open((file.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) std::abort();
  }
  ~HeldStoreLock() { Release(); }
  HeldStoreLock(const HeldStoreLock&) = delete;
  HeldStoreLock& operator=(const HeldStoreLock&) = delete;
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

}  // namespace tarvolin::testing
