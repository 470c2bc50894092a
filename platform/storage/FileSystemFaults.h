// The seam through which tests make the file system fail on demand: access denied, a full disk, a
// file held by another program. Every storage operation asks Check() before it touches the disk; in
// production no injector is set and Check() costs one atomic load. An injector throws the failure it
// wants the operation to report (use the factories below for the usual ones).
#pragma once

#include <functional>
#include <string>

#include "platform/core/Exceptions.h"

namespace tarvolin::platform::storage {

enum class FileOperation {
  Open,          // opening an existing file for reading or writing
  Create,        // creating a file (also the temporary file of an atomic write)
  Read,          // reading bytes from an open file
  Write,         // writing bytes to an open file, or the settings / access-list file
  Flush,         // committing written bytes to the disk
  SetSize,       // truncating or extending an open file
  Delete,        // deleting a file or folder
  Rename,        // renaming or moving an item, also the commit of an atomic write
  Copy,          // copying a file
  CreateFolder,  // creating a folder
  List,          // listing a folder
  Query,         // looking an item up or reading its properties
};

/// Called before each operation with the path it is about to touch; throws to make it fail.
using FaultInjector = std::function<void(FileOperation operation, const std::string& path)>;

class FileSystemFaults {
 public:
  /// Installs `injector` for the whole process (empty removes it). Tests only.
  static void SetForTesting(FaultInjector injector);
  /// Runs the injector, if any, for `operation` on `path`.
  static void Check(FileOperation operation, const std::string& path);

  static UnauthorizedAccessException AccessDenied(const std::string& path);
  static IOException DiskFull(const std::string& path);
  static IOException FileInUse(const std::string& path);
};

/// Installs an injector for the life of the object (tests).
class ScopedFaultInjector {
 public:
  explicit ScopedFaultInjector(FaultInjector injector) {
    FileSystemFaults::SetForTesting(std::move(injector));
  }
  ~ScopedFaultInjector() { FileSystemFaults::SetForTesting(nullptr); }
  ScopedFaultInjector(const ScopedFaultInjector&) = delete;
  ScopedFaultInjector& operator=(const ScopedFaultInjector&) = delete;
};

}  // namespace tarvolin::platform::storage
