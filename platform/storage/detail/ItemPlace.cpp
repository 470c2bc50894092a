/*
 * Decides which root a storage path belongs to and checks that the path stays inside it.
 * ForAbsolute and ForRoot fix the root and the read-only flag, and Child and Sibling copy both to
 * a new path. Enter resolves the links again at the time of use, because what is on disk may have
 * changed since the place was made. It does not look at readOnly, so a caller about to write needs
 * EnsureWritable as well.
 */
#include "platform/storage/detail/ItemPlace.h"

#include <system_error>

#include "platform/core/Exceptions.h"
#include "platform/storage/AppDataPaths.h"
#include "platform/storage/detail/FileIo.h"

namespace tarvolin::platform::storage::detail {

namespace fs = std::filesystem;

namespace {
fs::path Resolved(const fs::path& path) {
  std::error_code ignored;
  // Resolves the part of the path that exists and keeps the rest, so an item not yet created can
  // be checked too.
  auto canonical = fs::weakly_canonical(path, ignored);
  return ignored ? path : canonical;
}
}  // namespace

ItemPlace ItemPlace::ForAbsolute(const std::string& path) {
  ItemPlace place;
  place.path = CheckedAbsolutePath(path);
  auto resolved = Resolved(place.path);
  auto installed = AppDataPaths::InstalledLocation();
  auto data = AppDataPaths::DataRoot();
  // The installed location is tested before the data root, so a path inside both becomes
  // read-only.
  if (IsWithin(place.path, installed) || IsWithin(resolved, installed)) {
    place.root = installed;
    place.readOnly = true;
  } else if (IsWithin(place.path, data) || IsWithin(resolved, data)) {
    place.root = data;
  }
  return place;
}

ItemPlace ItemPlace::ForRoot(const fs::path& path, bool readOnly) {
  ItemPlace place;
  place.path = path;
  place.root = path;
  place.readOnly = readOnly;
  return place;
}

ItemPlace ItemPlace::Child(const std::string& name) const {
  ValidateName(name);
  ItemPlace child = *this;
  child.path = path / name;
  return child;
}

ItemPlace ItemPlace::Sibling(const std::string& name) const {
  ValidateName(name);
  ItemPlace sibling = *this;
  // Renaming /a/b.txt to c.txt gives /a/c.txt.
  sibling.path = path.parent_path() / name;
  return sibling;
}

void ItemPlace::EnsureWritable() const {
  if (readOnly)
    throw UnauthorizedAccessException("Access is denied: the item is read-only: " + path.string());
}

void ItemPlace::EnsureConfined() const {
  if (root.empty()) return;
  auto resolvedRoot = Resolved(root);
  auto resolved = Resolved(path);
  if (!IsWithin(resolved, resolvedRoot) && !IsWithin(resolved, root))
    throw UnauthorizedAccessException("Access is denied: the path leads outside the application's storage: " +
                                      path.string());
}

void ItemPlace::Enter(FileOperation operation) const {
  EnsureConfined();
  FileSystemFaults::Check(operation, path.string());
}

}  // namespace tarvolin::platform::storage::detail
