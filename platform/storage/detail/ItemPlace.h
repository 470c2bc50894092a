// Where a storage item is and what it may do there: its absolute path, the root it must stay inside
// (the data root for the application's own items, none for files the user picked anywhere) and
// whether it is read-only (the installed location). Internal to platform/storage.
#pragma once

#include <filesystem>
#include <string>

#include "platform/storage/FileSystemFaults.h"

namespace tarvolin::platform::storage::detail {

struct ItemPlace {
  std::filesystem::path path;
  std::filesystem::path root;  // empty: not confined
  bool readOnly = false;

  /// A place for an absolute path from outside; it is confined and read-only as its location says.
  static ItemPlace ForAbsolute(const std::string& path);
  /// The place of a folder that is itself a root (local, roaming, temporary, installed).
  static ItemPlace ForRoot(const std::filesystem::path& path, bool readOnly);

  /// The place of the item `name` inside this folder; refuses names that are not one component.
  ItemPlace Child(const std::string& name) const;
  /// The place of a sibling with another name (a rename).
  ItemPlace Sibling(const std::string& name) const;

  std::string Name() const { return path.filename().string(); }
  /// UnauthorizedAccessException for a read-only place.
  void EnsureWritable() const;
  /// Fails when the path, with its links resolved, leaves its root.
  void EnsureConfined() const;
  /// EnsureConfined, then the fault seam for `operation`.
  void Enter(FileOperation operation) const;
};

}  // namespace tarvolin::platform::storage::detail
