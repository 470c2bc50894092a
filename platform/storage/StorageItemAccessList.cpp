#include "platform/storage/StorageItemAccessList.h"

#include <cerrno>
#include <nlohmann/json.hpp>
#include <random>

#include "platform/async/Tasks.h"
#include "platform/core/Exceptions.h"
#include "platform/storage/StorageFile.h"
#include "platform/storage/StorageFolder.h"
#include "platform/storage/detail/FileIo.h"

namespace tarvolin::platform::storage {

using nlohmann::json;

namespace {
std::string NewToken() {
  thread_local std::mt19937_64 engine{std::random_device{}()};
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string token = "{";
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) token += '-';
    token += kHex[engine() % 16];
  }
  return token + "}";
}
}  // namespace

StorageItemAccessList::StorageItemAccessList(std::filesystem::path file) : file_(std::move(file)) {
  std::string text;
  try {
    text = detail::ReadWholeFile(file_);
  } catch (...) {
    return;
  }
  auto document = json::parse(text, nullptr, false);
  if (document.is_discarded() || !document.is_object() || !document.contains("entries")) return;
  for (const auto& item : document["entries"]) {
    try {
      Entry entry{item.at("path").get<std::string>(), item.at("folder").get<bool>(),
                  item.value("metadata", std::string())};
      entries_[item.at("token").get<std::string>()] = std::move(entry);
    } catch (...) {
      // Skip an entry that cannot be read; keep the rest.
    }
  }
}

void StorageItemAccessList::Save() const {
  json entries = json::array();
  for (const auto& [token, entry] : entries_)
    entries.push_back(
        {{"token", token}, {"path", entry.path}, {"folder", entry.isFolder}, {"metadata", entry.metadata}});
  json document{{"format", 1}, {"entries", std::move(entries)}};
  detail::WriteFileAtomically(file_, document.dump(1, ' ', false, json::error_handler_t::replace));
}

std::string StorageItemAccessList::Add(const std::shared_ptr<IStorageItem>& item,
                                       const std::string& metadata) {
  auto token = NewToken();
  AddOrReplace(token, item, metadata);
  return token;
}

void StorageItemAccessList::AddOrReplace(const std::string& token, const std::shared_ptr<IStorageItem>& item,
                                         const std::string& metadata) {
  if (!item) throw ArgumentNullException("file");
  if (token.empty()) throw ArgumentException("A token is needed.", "token");
  if (item->Path().empty()) throw ArgumentException("The item has no path to remember.", "file");
  std::lock_guard lock(mutex_);
  auto previous = entries_;
  entries_[token] = Entry{item->Path(), item->IsOfType(StorageItemTypes::Folder), metadata};
  try {
    Save();
  } catch (...) {
    entries_ = std::move(previous);
    throw;
  }
}

bool StorageItemAccessList::ContainsItem(const std::string& token) const {
  std::lock_guard lock(mutex_);
  return entries_.count(token) > 0;
}

void StorageItemAccessList::Remove(const std::string& token) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(token);
  if (it == entries_.end()) return;
  auto previous = entries_;
  entries_.erase(it);
  try {
    Save();
  } catch (...) {
    entries_ = std::move(previous);
    throw;
  }
}

void StorageItemAccessList::Clear() {
  std::lock_guard lock(mutex_);
  auto previous = std::move(entries_);
  entries_.clear();
  try {
    Save();
  } catch (...) {
    entries_ = std::move(previous);
    throw;
  }
}

std::vector<AccessListEntry> StorageItemAccessList::Entries() const {
  std::lock_guard lock(mutex_);
  std::vector<AccessListEntry> result;
  for (const auto& [token, entry] : entries_) result.push_back({token, entry.metadata});
  return result;
}

StorageItemAccessList::Entry StorageItemAccessList::Find(const std::string& token) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(token);
  if (it == entries_.end())
    throw ArgumentException("No item is remembered under the token " + token, "token");
  return it->second;
}

async::Task<std::shared_ptr<StorageFile>> StorageItemAccessList::GetFileAsync(
    const std::string& token) const {
  try {
    auto entry = Find(token);
    if (entry.isFolder) throw ArgumentException("The token names a folder, not a file.", "token");
    return StorageFile::GetFileFromPathAsync(entry.path);
  } catch (...) {
    return async::Task<std::shared_ptr<StorageFile>>::FromException(std::current_exception());
  }
}

async::Task<std::shared_ptr<StorageFolder>> StorageItemAccessList::GetFolderAsync(
    const std::string& token) const {
  try {
    auto entry = Find(token);
    if (!entry.isFolder) throw ArgumentException("The token names a file, not a folder.", "token");
    return StorageFolder::GetFolderFromPathAsync(entry.path);
  } catch (...) {
    return async::Task<std::shared_ptr<StorageFolder>>::FromException(std::current_exception());
  }
}

async::Task<std::shared_ptr<IStorageItem>> StorageItemAccessList::GetItemAsync(
    const std::string& token) const {
  Entry entry;
  try {
    entry = Find(token);
  } catch (...) {
    return async::Task<std::shared_ptr<IStorageItem>>::FromException(std::current_exception());
  }
  return async::Run([entry]() -> std::shared_ptr<IStorageItem> {
    auto place = detail::ItemPlace::ForAbsolute(entry.path);
    place.EnsureConfined();
    auto status = detail::QueryItem(place.path);
    if (!status) detail::ThrowErrno(ENOENT, place.path.string());
    if (status->isFolder) return std::make_shared<StorageFolder>(std::move(place));
    return std::make_shared<StorageFile>(std::move(place));
  });
}

}  // namespace tarvolin::platform::storage
