#include "workflow/engine/FileExplorerProvider.h"

#include <cstddef>
#include <functional>
#include <unordered_map>

namespace tarvolin::workflow {

namespace {

// One build: the tree under construction plus an index of every folder by (parent, name).
class TreeBuilder {
 public:
  TreeBuilder(std::shared_ptr<Directory> root, std::size_t entryCount) : root_(std::move(root)) {
    index_.reserve(entryCount / 4 + 16);
  }

  void Add(const ArchiveEntryCustom& entry) {
    FileExplorerProvider::SplitPath(entry.Path, segments_);
    if (segments_.size() >= 2) {
      Directory* current = Descend();
      std::string_view last = segments_.back();
      if (entry.IsDirectory) {
        // The folder is looked for under the name it would get, so that a folder already made for an
        // earlier file path is reused even when the engine's entry name differs from the last segment.
        if (!IsDirectoryAlreadyExist(current, last)) AddFolder(current, std::string(last), entry.Path);
      } else {
        current->Files().push_back(std::make_shared<File>(std::string(last), entry.Path, entry.Size));
      }
      return;
    }
    if (entry.IsDirectory) {
      if (entry.Name != "." && !IsDirectoryAlreadyExist(root_.get(), entry.Name))
        AddFolder(root_.get(), entry.Name, entry.Path);
    } else {
      root_->Files().push_back(std::make_shared<File>(entry.Name, entry.Path, entry.Size));
    }
  }

 private:
  struct Key {
    const Directory* parent;
    std::string_view name;  // views the child's own Name, which does not change during the build
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const {
      return std::hash<std::string_view>{}(key.name) ^ (std::hash<const void*>{}(key.parent) * 0x9e3779b97f4a7c15ULL);
    }
  };
  struct CachedStep {
    std::string_view segment;
    Directory* folder;
  };

  // Walks the folders of every segment but the last. Archives list entries folder by folder, so the
  // previous entry's chain is remembered and reused for the shared leading segments.
  Directory* Descend() {
    Directory* current = root_.get();
    std::size_t steps = segments_.size() - 1;
    std::size_t i = 0;
    for (; i < steps && i < chain_.size() && chain_[i].segment == segments_[i]; ++i) current = chain_[i].folder;
    chain_.resize(i);
    for (; i < steps; ++i) {
      current = GetFolder(current, segments_[i]);
      chain_.push_back({segments_[i], current});
    }
    return current;
  }

  Directory* Find(const Directory* parent, std::string_view name) const {
    auto found = index_.find(Key{parent, name});
    return found == index_.end() ? nullptr : found->second;
  }

  bool IsDirectoryAlreadyExist(const Directory* parent, std::string_view name) const {
    return Find(parent, name) != nullptr;
  }

  Directory* GetFolder(Directory* parent, std::string_view name) {
    if (Directory* existing = Find(parent, name)) return existing;
    return AddFolder(parent, std::string(name), FolderPath(parent->Path(), name));
  }

  Directory* AddFolder(Directory* parent, std::string name, std::string path) {
    auto folder = std::make_shared<Directory>(std::move(name), std::move(path), parent->Depth() + 1);
    folder->SetParent(parent->shared_from_this());
    Directory* raw = folder.get();
    parent->Directories().push_back(std::move(folder));
    // The first folder of a name stays the one that is found, as a walk over the children would.
    index_.emplace(Key{parent, raw->Name()}, raw);
    return raw;
  }

  static std::string FolderPath(std::string_view parentPath, std::string_view name) {
    std::string path(parentPath);
    for (char& c : path)
      if (c == '\\') c = '/';
    while (!path.empty() && path.back() == '/') path.pop_back();
    if (!path.empty()) path += '/';
    path += name;
    return path;
  }

  std::shared_ptr<Directory> root_;
  std::unordered_map<Key, Directory*, KeyHash> index_;
  std::vector<std::string_view> segments_;
  std::vector<CachedStep> chain_;
};

}  // namespace

void FileExplorerProvider::SplitPath(std::string_view path, std::vector<std::string_view>& segments) {
  segments.clear();
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '/' || path[i] == '\\') {
      if (i > start) segments.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  if (path.size() > start) segments.push_back(path.substr(start));
}

std::shared_ptr<Directory> FileExplorerProvider::ParseArchive(const std::vector<ArchiveEntryCustom>& archiveEntries,
                                                              const std::string& archiveName) {
  auto root = std::make_shared<Directory>(archiveName, std::string(), 0);
  if (archiveEntries.empty()) return root;
  TreeBuilder builder(root, archiveEntries.size());
  for (const auto& entry : archiveEntries) builder.Add(entry);
  return root;
}

}  // namespace tarvolin::workflow
