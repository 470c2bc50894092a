// Loads and keeps the resource files of one package folder: Strings/<language>/<subtree>.json, each a
// JSON object of key -> text. A file that is missing, unreadable or not such an object counts as absent
// for its language, so the lookup falls back to the next language instead of failing on a broken
// translation. Thread-safe.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace tarvolin::platform::appmodel::detail {

class ResourceStore {
 public:
  explicit ResourceStore(std::filesystem::path stringsFolder) : stringsFolder_(std::move(stringsFolder)) {}

  /// The shared store of a folder (one per folder per process).
  static std::shared_ptr<ResourceStore> ForFolder(const std::filesystem::path& stringsFolder);

  /// The text of `key` in the file `subtree` of `language`, if that file exists and has it.
  std::optional<std::string> Find(const std::string& language, const std::string& subtree,
                                  std::string_view key);

  /// True when some language has a file at `subtree` or a folder of files below it.
  bool HasSubtree(const std::string& subtree) const;

 private:
  using Texts = std::unordered_map<std::string, std::string>;
  const Texts* Load(const std::string& language, const std::string& subtree);

  std::filesystem::path stringsFolder_;
  std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::optional<Texts>> files_;
};

}  // namespace tarvolin::platform::appmodel::detail
