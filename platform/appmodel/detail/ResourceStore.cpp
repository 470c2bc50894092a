/*
 * Turns per-language JSON files into key and text tables kept in memory, with one shared store per
 * folder path. Find takes the instance lock and has Load read the file or reuse the earlier
 * result. Absence is remembered too, so a file added later is not seen by the same store.
 * HasSubtree skips that cache and looks at the disk on each call.
 */
#include "platform/appmodel/detail/ResourceStore.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

namespace tarvolin::platform::appmodel::detail {

std::shared_ptr<ResourceStore> ResourceStore::ForFolder(const std::filesystem::path& stringsFolder) {
  static std::mutex storesMutex;
  static std::map<std::filesystem::path, std::shared_ptr<ResourceStore>> stores;
  std::lock_guard lock(storesMutex);
  // Paths compare by their segments, not by the folder they reach: "Strings" and "./Strings" get
  // two stores.
  auto& store = stores[stringsFolder];
  if (!store) store = std::make_shared<ResourceStore>(stringsFolder);
  return store;
}

std::optional<std::string> ResourceStore::Find(const std::string& language, const std::string& subtree,
                                               std::string_view key) {
  std::lock_guard lock(mutex_);
  const Texts* texts = Load(language, subtree);
  if (texts == nullptr) return std::nullopt;
  auto found = texts->find(std::string(key));
  if (found == texts->end()) return std::nullopt;
  return found->second;
}

// The caller must hold mutex_. The returned pointer stays valid because map nodes do not move and
// no entry is erased.
const ResourceStore::Texts* ResourceStore::Load(const std::string& language, const std::string& subtree) {
  // The empty optional goes in before the disk is touched, so each early return below records the
  // file as absent.
  auto [entry, inserted] = files_.try_emplace({language, subtree});
  if (!inserted) return entry->second ? &*entry->second : nullptr;

  std::ifstream in(stringsFolder_ / language / (subtree + ".json"), std::ios::binary);
  if (!in) return nullptr;
  std::ostringstream content;
  content << in.rdbuf();
  // Without exceptions a syntax error yields a discarded value, which is not an object either, so
  // one check covers both cases.
  auto json = nlohmann::json::parse(content.str(), nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return nullptr;
  Texts texts;
  for (const auto& [key, value] : json.items())
    if (value.is_string()) texts.emplace(key, value.get<std::string>());
  entry->second = std::move(texts);
  return &*entry->second;
}

bool ResourceStore::HasSubtree(const std::string& subtree) const {
  std::error_code error;
  for (std::filesystem::directory_iterator it(stringsFolder_, error), end; !error && it != end;
       it.increment(error)) {
    auto base = it->path() / subtree;
    auto file = base;
    // Appends to the last segment; replace_extension would turn "A.B" into "A.json".
    file += ".json";
    if (std::filesystem::is_regular_file(file, error) || std::filesystem::is_directory(base, error))
      return true;
  }
  return false;
}

}  // namespace tarvolin::platform::appmodel::detail
