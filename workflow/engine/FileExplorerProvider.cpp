#include "workflow/engine/FileExplorerProvider.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <unordered_map>

namespace tarvolin::workflow {

namespace {

constexpr std::size_t kLongestPath = 4096;  // the system's limit on a path, in bytes
constexpr std::size_t kLongestName = 255;   // and on one name


// One build: the tree under construction plus an index of every folder by (parent, name).
class TreeBuilder {
 public:
  TreeBuilder(std::shared_ptr<Directory> root, std::size_t entryCount) : root_(std::move(root)) {
    index_.reserve(entryCount / 4 + 16);
  }

  /// The entries left out of the tree so far.
  std::uint64_t Unlisted() const { return unlisted_; }

  void Add(const ArchiveEntryView& entry) {
    const std::string_view path = entry.Path;
    if (path.size() > kLongestPath) {
      // No file system takes a path this long, so the engine refuses the entry. It is not listed, rather
      // than listed where it does not belong, and no folder is made for it (a path of 100,000 folders
      // would otherwise make 100,000 of them): the root counts it.
      ++unlisted_;
      return;
    }
    if (LeadsOutside(path)) {
      // An absolute path, or one that climbs with "..", is never unpacked: it is listed at the top under
      // the path it carries, and no folder is made on its way (a "../" folder would look like the way up).
      AddFile(root_.get(), path.substr(0, kLongestName), path, entry);
      return;
    }
    std::size_t reused = ReusableSteps(path);
    std::size_t from = reused == 0 ? 0 : chain_[reused - 1].end;
    FileExplorerProvider::SplitPath(path.substr(from), rest_);
    for (std::string_view segment : rest_) {
      // Nor does any take a name this long: such an entry is refused the same way. (The tree keeps
      // each name it shows, so one that could be any length would also cost its bytes a second time.)
      if (segment.size() > kLongestName) {
        ++unlisted_;
        return;
      }
    }
    if (rest_.empty() && reused > 0) {
      // Nothing follows the reused folders but separators ("a/b/" after "a/b/c"): the last reused
      // segment is this entry's own last segment, not a folder on its way.
      --reused;
      rest_.push_back(path.substr(chain_[reused].begin, chain_[reused].end - chain_[reused].begin));
    }
    chain_.resize(reused);
    previous_ = path;

    if (reused + rest_.size() >= 2) {
      Directory* current = reused == 0 ? root_.get() : chain_.back().folder;
      for (std::size_t i = 0; i + 1 < rest_.size(); ++i) {
        current = GetFolder(current, rest_[i]);
        auto begin = static_cast<std::size_t>(rest_[i].data() - path.data());
        chain_.push_back({begin, begin + rest_[i].size(), current});
      }
      std::string_view last = rest_.back();
      if (entry.IsDirectory) {
        // The folder is looked for under the entry's own name while a new one takes the last segment:
        // an entry whose name differs from its last segment adds a folder beside one of that segment.
        if (!IsDirectoryAlreadyExist(current, entry.Name)) AddFolder(current, std::string(last), std::string(entry.Path));
      } else {
        AddFile(current, last, entry.Path, entry);
      }
      return;
    }
    chain_.clear();
    if (entry.IsDirectory) {
      if (entry.Name != "." && !IsDirectoryAlreadyExist(root_.get(), entry.Name))
        AddFolder(root_.get(), std::string(entry.Name), std::string(entry.Path));
    } else {
      AddFile(root_.get(), entry.Name, entry.Path, entry);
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
  // One folder on the previous entry's way: where its segment sits in that entry's path, and the folder.
  struct CachedStep {
    std::size_t begin;
    std::size_t end;  // a separator follows at this offset
    Directory* folder;
  };

  // Archives list entries folder by folder, so an entry mostly shares its leading folders with the one
  // before. A remembered step still holds when both paths agree up to and including the separator after
  // its segment: those segments then need neither splitting nor looking up again.
  std::size_t ReusableSteps(std::string_view path) const {
    if (chain_.empty()) return 0;
    std::size_t common = CommonPrefixLength(previous_, path);
    std::size_t steps = 0;
    while (steps < chain_.size() && chain_[steps].end < common) ++steps;
    return steps;
  }

  static bool LeadsOutside(std::string_view path) {
    if (path.find_first_not_of("/\\") == std::string_view::npos) return false;  // no name at all: listed as before
    if (path[0] == '/' || path[0] == '\\') return true;
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])) &&
        (path.size() == 2 || path[2] == '/' || path[2] == '\\'))
      return true;
    for (std::size_t at = path.find(".."); at != std::string_view::npos; at = path.find("..", at + 1)) {
      bool starts = at == 0 || path[at - 1] == '/' || path[at - 1] == '\\';
      bool ends = at + 2 == path.size() || path[at + 2] == '/' || path[at + 2] == '\\';
      if (starts && ends) return true;
    }
    return false;
  }

  static std::size_t CommonPrefixLength(std::string_view a, std::string_view b) {
    std::size_t length = std::min(a.size(), b.size());
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
      for (; i + 8 <= length; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) return i + static_cast<std::size_t>(std::countr_zero(x ^ y) / 8);
      }
    }
    while (i < length && a[i] == b[i]) ++i;
    return i;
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
    // Its path follows from its parent's and is made only when asked: a folder on the way keeps no full
    // path, so a deep tree costs no more than its names.
    return Place(parent, Directory::Below(parent->shared_from_this(), std::string(name)));
  }

  // A file whose path is its folder's path, "/" and its name keeps no path of its own: the listing's
  // paths are then held once, by the engine's list. Any other (separators doubled or backslashes, a name
  // that is not the last segment) keeps the path it was listed under.
  void AddFile(Directory* folder, std::string_view name, std::string_view path, const ArchiveEntryView& entry) {
    if (folder != pathOf_) {
      pathOf_ = folder;
      folderPath_.clear();
      folder->AppendPathForChildren(folderPath_);
    }
    bool derived = folderPath_.empty() ? path == name
                                       : path.size() == folderPath_.size() + 1 + name.size() &&
                                             path.starts_with(folderPath_) && path[folderPath_.size()] == '/' &&
                                             path.ends_with(name);
    auto file = derived ? File::Below(folder->shared_from_this(), std::string(name), entry.Size)
                        : std::make_shared<File>(std::string(name), std::string(path), entry.Size);
    file->SetModified(entry.Modified);
    folder->Files().push_back(std::move(file));
  }

  Directory* AddFolder(Directory* parent, std::string name, std::string path) {
    auto folder = std::make_shared<Directory>(std::move(name), std::move(path), parent->Depth() + 1);
    folder->SetParent(parent->shared_from_this());
    return Place(parent, std::move(folder));
  }

  Directory* Place(Directory* parent, std::shared_ptr<Directory> folder) {
    Directory* raw = folder.get();
    parent->Directories().push_back(std::move(folder));
    // The first folder of a name stays the one that is found, as a walk over the children would.
    index_.emplace(Key{parent, raw->Name()}, raw);
    return raw;
  }

  std::shared_ptr<Directory> root_;
  std::uint64_t unlisted_ = 0;
  std::unordered_map<Key, Directory*, KeyHash> index_;
  std::string_view previous_;           // the previous entry's path, which chain_ describes
  std::vector<CachedStep> chain_;       // the folders on that path's way, from the root down
  std::vector<std::string_view> rest_;  // this entry's segments after the reused steps
  const Directory* pathOf_ = nullptr;   // the folder whose path folderPath_ holds
  std::string folderPath_;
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
  return ParseArchive(
      archiveEntries.size(),
      [&archiveEntries](std::size_t i) {
        const auto& entry = archiveEntries[i];
        return ArchiveEntryView{entry.IsDirectory, entry.Name, entry.Path, entry.Size, {}};
      },
      archiveName);
}

std::shared_ptr<Directory> FileExplorerProvider::ParseArchive(std::size_t count,
                                                              const std::function<ArchiveEntryView(std::size_t)>& entryAt,
                                                              const std::string& archiveName) {
  auto root = std::make_shared<Directory>(archiveName, std::string(), 0);
  if (count == 0) return root;
  TreeBuilder builder(root, count);
  for (std::size_t i = 0; i < count; ++i) builder.Add(entryAt(i));
  root->SetUnlistedEntries(builder.Unlisted());
  // The tree is kept as long as the archive is open: the room its lists kept for children to come goes.
  std::vector<Directory*> folders{root.get()};
  while (!folders.empty()) {
    Directory* folder = folders.back();
    folders.pop_back();
    folder->Files().shrink_to_fit();
    folder->Directories().shrink_to_fit();
    for (const auto& child : folder->Directories()) folders.push_back(child.get());
  }
  return root;
}

}  // namespace tarvolin::workflow
