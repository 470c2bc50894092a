/*
 * Turns a path string into a root type and a list of names, from which lock keys and parent
 * folders are derived. Parsing first strips a matching root prefix, then splits the rest; the last
 * piece becomes the item name and those before it the folder tree. For example, "a//b/c.txt"
 * without a root prefix gives folders a and b, item c.txt and formatted path "a\b\c.txt".
 */
#include "foundation/files/FileSystemPath.h"

#include "foundation/files/RootStorage.h"
#include "platform/core/Exceptions.h"

namespace tarvolin::foundation::files {

namespace {
std::string Join(const std::vector<std::string>& pieces, std::size_t count) {
  std::string joined;
  for (std::size_t i = 0; i < count && i < pieces.size(); ++i) {
    if (i) joined += '\\';
    joined += pieces[i];
  }
  return joined;
}
}  // namespace

std::string FileSystemPath::FormatPath(const std::string& path) {
  storageType_ = StorageType::Local;
  if (const auto* root = RootStorage::DetermineStorageByFileName(path)) {
    storageType_ = root->Type();
    return root->DetermineRelativePath(path);
  }
  return path;
}

FileSystemPath::FileSystemPath(const std::string& path) {
  auto relative = FormatPath(path);
  std::vector<std::string> pieces;
  std::string piece;
  for (char c : relative) {
    if (c == '/' || c == '\\') {
      if (!piece.empty()) pieces.push_back(std::move(piece));
      // A moved-from string has an unspecified value, so it is cleared before the next piece.
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) pieces.push_back(std::move(piece));
  if (pieces.empty())
    throw platform::ArgumentException("The path names no file or folder: \"" + path + "\"", "path");
  itemName_ = pieces.back();
  folderTree_.assign(pieces.begin(), pieces.end() - 1);
  formattedPath_ = Join(pieces, pieces.size());
}

FileSystemPath::FileSystemPath(const FileSystemPath& parent, const std::string& name)
    : storageType_(parent.storageType_), folderTree_(parent.folderTree_), itemName_(name) {
  folderTree_.push_back(parent.itemName_);
  // The same separator as a parsed path, so a file reached through its folder shares its lock with
  // the same file opened by name.
  formattedPath_ = parent.formattedPath_ + "\\" + name;
}

std::unique_ptr<FileSystemPath> FileSystemPath::GetItemFileSystemPath(const std::string& folderName) const {
  auto found = formattedPath_.find(folderName);
  // Searching for an empty name would succeed at position 0, hence the separate test.
  if (folderName.empty() || found == std::string::npos) return nullptr;
  return std::make_unique<FileSystemPath>(formattedPath_.substr(0, found + folderName.size()));
}

// For "a\b\c.txt", depth 1 gives the root's name plus "a", and depth 2 the root's name plus "a\b".
std::string FileSystemPath::FolderLockKey(std::size_t depth) const {
  return ToString(storageType_) + Join(folderTree_, depth);
}

std::vector<std::string> FileSystemPath::Components() const {
  auto all = folderTree_;
  all.push_back(itemName_);
  return all;
}

}  // namespace tarvolin::foundation::files
