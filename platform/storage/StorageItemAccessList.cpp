#include "platform/storage/StorageItemAccessList.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <random>
#include <span>

#include "platform/async/Tasks.h"
#include "platform/async/ThreadPool.h"
#include "platform/core/Base64.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Utf8.h"
#include "platform/storage/StorageFile.h"
#include "platform/storage/StorageFolder.h"
#include "platform/storage/SharedFile.h"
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

/// The start time of process `pid` in clock ticks since boot, from /proc; empty when it has ended.
std::string ProcessStartTime(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return {};
  auto close = line.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i)
    if (i == 22) return field;
  return {};
}

/// This process as an entry's owner: its id and start time, so that a later process with the same id
/// is not taken for it.
const std::string& ThisProcess() {
  static const std::string identity = [] {
    auto pid = std::to_string(::getpid());
    return pid + ":" + ProcessStartTime(pid);
  }();
  return identity;
}

bool IsRunning(const std::string& owner) {
  if (owner.empty()) return false;
  if (owner == ThisProcess()) return true;
  auto colon = owner.find(':');
  if (colon == std::string::npos) return false;
  auto started = ProcessStartTime(owner.substr(0, colon));
  return !started.empty() && started == owner.substr(colon + 1);
}

std::int64_t NowMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}
}  // namespace

namespace {

// An entry as stored. A path that isn't UTF-8 (Linux file names may hold any bytes) also goes into
// "pathBytes" as Base64, so it comes back byte for byte; "path" keeps a readable form for people and
// for earlier builds.
template <typename Entry>
json ToJson(const std::string& token, const Entry& entry) {
  const auto& path = entry.path;
  json item{{"token", token}, {"path", path}, {"folder", entry.isFolder}, {"metadata", entry.metadata}};
  if (entry.added != 0) item["added"] = entry.added;
  if (!entry.owner.empty()) item["owner"] = entry.owner;
  if (!IsUtf8(path))
    item["pathBytes"] = Base64::Encode(std::span(reinterpret_cast<const std::uint8_t*>(path.data()), path.size()));
  return item;
}

}  // namespace

std::optional<std::map<std::string, StorageItemAccessList::Entry>> StorageItemAccessList::ReadEntries(
    const std::filesystem::path& file, bool keepDamaged, std::string* problem, bool* wasDamaged) {
  std::map<std::string, Entry> entries;
  std::string text;
  try {
    text = detail::ReadWholeFile(file);
  } catch (const FileNotFoundException&) {
    return entries;
  } catch (const std::exception& error) {
    // There but unreadable (permissions, an I/O error): it still holds the person's list.
    if (problem) *problem = error.what();
    return std::nullopt;
  }
  // Each entry is taken as soon as it has been read whole, so a damaged or cut-off file still gives
  // back every entry before the damage.
  auto take = [&entries](const json& item) {
    try {
      std::string path = item.at("path").get<std::string>();
      if (item.contains("pathBytes")) {
        auto bytes = Base64::Decode(item.at("pathBytes").get<std::string>());
        path.assign(bytes.begin(), bytes.end());
      }
      entries[item.at("token").get<std::string>()] =
          Entry{std::move(path), item.at("folder").get<bool>(), item.value("metadata", std::string()),
                item.value("added", std::int64_t{0}), item.value("owner", std::string())};
    } catch (...) {
      // Skip an entry that cannot be read; keep the rest.
    }
  };
  bool inEntries = false;
  json::parser_callback_t collect = [&](int depth, json::parse_event_t event, json& parsed) {
    if (depth == 1 && event == json::parse_event_t::key) inEntries = parsed == "entries";
    if (depth == 2 && inEntries && event == json::parse_event_t::object_end) take(parsed);
    return true;
  };
  auto document = json::parse(text, collect, false);
  bool damaged = document.is_discarded() || !document.is_object() || !document.contains("entries");
  if (wasDamaged) *wasDamaged = damaged;
  if (damaged && keepDamaged) {
    // Kept aside for a person or a later build to look at; the recovered entries are written anew.
    try {
      KeepDamagedAside(file);
    } catch (const std::exception& error) {
      StorageWarnings::Report("The damaged list of remembered files " + file.string() + " could not be kept aside: " +
                              error.what());
    }
  }
  return entries;
}

StorageItemAccessList::StorageItemAccessList(std::filesystem::path file) : file_(std::move(file)) {
  auto read = ReadEntries(file_, true, &readProblem_, &damaged_);
  if (!read) {
    readProblem_ = "The list of remembered files " + file_.string() + " can't be read (" + readProblem_ +
                   "); files remembered now are kept for this run only.";
    StorageWarnings::Report(readProblem_);
    return;
  }
  entries_ = std::move(*read);
  if (!std::filesystem::exists(file_) && !entries_.empty()) {
    // A damaged file was moved aside: what could be recovered from it is kept anew.
    try {
      std::lock_guard lock(mutex_);
      Change([recovered = entries_](auto& entries) { entries.insert(recovered.begin(), recovered.end()); });
    } catch (...) {
      // Kept in memory; the next change tries to write again.
    }
  }
}

std::string StorageItemAccessList::ReadProblem() const {
  std::lock_guard lock(mutex_);
  return readProblem_;
}

bool StorageItemAccessList::IsComplete() const {
  std::lock_guard lock(mutex_);
  return readProblem_.empty() && !damaged_;
}

void StorageItemAccessList::SetReferenceSource(ReferenceSource source) {
  std::lock_guard lock(mutex_);
  referenceSource_ = std::move(source);
}

namespace {
std::atomic<std::size_t> capacityForTesting{0};
}  // namespace

std::size_t StorageItemAccessList::Capacity() {
  auto capacity = capacityForTesting.load();
  return capacity > 0 ? capacity : DefaultCapacity;
}

void StorageItemAccessList::SetCapacityForTesting(std::size_t capacity) { capacityForTesting.store(capacity); }

StorageItemAccessList::~StorageItemAccessList() {
  {
    std::unique_lock lock(mutex_);
    closing_ = true;  // a background write waiting on a hung instance stops after its current attempt
    writerDone_.wait(lock, [this] { return !writeScheduled_; });
  }
  try {
    Flush();
  } catch (const std::exception& error) {
    StorageWarnings::Report("Files remembered in this run could not be saved: " + std::string(error.what()));
  } catch (...) {
  }
}

void StorageItemAccessList::Bound(std::map<std::string, Entry>& entries) const {
  if (entries.size() <= MaxEntries) return;
  // Candidates in the order they go: those nothing refers to and no running instance added (its pages
  // may still show them), oldest first.
  ReferenceCheck isReferenced;
  try {
    if (referenceSource_) isReferenced = referenceSource_();
  } catch (...) {
    return;  // what refers to an entry can't be known now: nothing goes
  }
  std::vector<std::pair<std::int64_t, std::string>> candidates;
  for (const auto& [token, entry] : entries)
    if (!IsRunning(entry.owner) && !(isReferenced && isReferenced(token))) candidates.emplace_back(entry.added, token);
  std::sort(candidates.begin(), candidates.end());
  for (const auto& candidate : candidates) {
    if (entries.size() <= MaxEntries) break;
    entries.erase(candidate.second);
  }
}

void StorageItemAccessList::CheckCapacity(const std::map<std::string, Entry>& before,
                                          const std::map<std::string, Entry>& after) {
  if (after.size() > Capacity() && after.size() > before.size())
    throw AccessListFullException(Capacity(), after.size());
}

void StorageItemAccessList::Change(ChangeFunction change) {
  if (readProblem_.empty() && !writeScheduled_) {
    // Another instance of the application may have changed the list since it was loaded: under the
    // file's lock, the change is made to what is on disk now, so neither instance loses the other's.
    SharedFileLock locked(file_, std::chrono::milliseconds(0));
    if (!locked.Busy()) {
      WriteLocked(&change);
      return;
    }
  }
  // The file could not be read (it is never written over: the list lives in memory), or another
  // instance holds its lock: the change is made in memory now and written when the lock is free.
  auto changed = entries_;
  change(changed);
  Bound(changed);
  CheckCapacity(entries_, changed);
  entries_ = std::move(changed);
  if (!readProblem_.empty()) return;
  pending_.push_back(std::move(change));
  ScheduleWrite();
}

void StorageItemAccessList::WriteLocked(const ChangeFunction* change) {
  std::string problem;
  auto read = ReadEntries(file_, true, &problem);
  if (!read) throw IOException("The list of remembered files " + file_.string() + " can't be read: " + problem);
  auto merged = std::move(*read);
  for (const auto& pending : pending_) pending(merged);
  if (change) {
    auto before = merged.size();
    (*change)(merged);
    Bound(merged);
    if (merged.size() > Capacity() && merged.size() > before) throw AccessListFullException(Capacity(), merged.size());
  } else {
    Bound(merged);
  }
  json entries = json::array();
  for (const auto& [token, entry] : merged) entries.push_back(ToJson(token, entry));
  json document{{"format", 1}, {"entries", std::move(entries)}};
  detail::WriteFileAtomically(file_, document.dump(1, ' ', false, json::error_handler_t::replace));
  entries_ = std::move(merged);
  pending_.clear();
}

void StorageItemAccessList::ScheduleWrite() {
  if (writeScheduled_) return;
  writeScheduled_ = true;
  async::ThreadPool::Default().Post([this] {
    std::string failure;
    for (int attempt = 1; attempt <= WriteAttempts && failure.empty(); ++attempt) {
      // The lock is waited for without mutex_, so the list stays usable meanwhile.
      SharedFileLock locked(file_);
      if (locked.Busy()) {
        bool closing;
        {
          std::lock_guard lock(mutex_);
          closing = closing_;
        }
        if (attempt == WriteAttempts || closing)
          failure = SharedFileLock::BusyMessage(file_) + " The files remembered meanwhile are kept and written when it lets go.";
        continue;
      }
      std::lock_guard lock(mutex_);
      try {
        if (!pending_.empty()) WriteLocked(nullptr);
      } catch (const std::exception& error) {
        failure = "Files remembered in this run could not be saved yet (" + std::string(error.what()) +
                  "); they are kept and written with the next change.";
      }
      break;
    }
    if (!failure.empty()) StorageWarnings::Report(failure);
    std::lock_guard lock(mutex_);
    writeScheduled_ = false;
    writerDone_.notify_all();
  });
}

void StorageItemAccessList::Flush() {
  {
    std::lock_guard lock(mutex_);
    if (pending_.empty()) return;
  }
  SharedFileLock locked(file_);
  if (locked.Busy()) throw StoreBusyException(SharedFileLock::BusyMessage(file_));
  std::lock_guard lock(mutex_);
  if (!pending_.empty()) WriteLocked(nullptr);
}

std::size_t StorageItemAccessList::ReleaseUnreferenced(const ReferenceCheck& isReferenced) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> releasing;
  for (const auto& [token, entry] : entries_)
    if (!IsRunning(entry.owner) && !(isReferenced && isReferenced(token))) releasing.push_back(token);
  if (releasing.empty()) return 0;
  Change([releasing](auto& entries) {
    for (const auto& token : releasing) entries.erase(token);
  });
  return releasing.size();
}

std::string StorageItemAccessList::Add(const std::shared_ptr<IStorageItem>& item,
                                       const std::string& metadata) {
  auto token = NewToken();
  AddOrReplace(token, item, metadata);
  return token;
}

std::vector<std::string> StorageItemAccessList::AddMany(const std::vector<std::shared_ptr<IStorageItem>>& items) {
  std::vector<std::string> tokens;
  std::vector<Entry> added;
  for (const auto& item : items) {
    if (!item) throw ArgumentNullException("file");
    if (item->Path().empty()) throw ArgumentException("The item has no path to remember.", "file");
    tokens.push_back(NewToken());
    added.push_back(Entry{item->Path(), item->IsOfType(StorageItemTypes::Folder), {}, NowMilliseconds(), ThisProcess()});
  }
  if (tokens.empty()) return tokens;
  std::lock_guard lock(mutex_);
  Change([tokens, added = std::move(added)](auto& entries) {
    for (std::size_t i = 0; i < tokens.size(); ++i) entries[tokens[i]] = added[i];
  });
  return tokens;
}

void StorageItemAccessList::AddOrReplace(const std::string& token, const std::shared_ptr<IStorageItem>& item,
                                         const std::string& metadata) {
  if (!item) throw ArgumentNullException("file");
  if (token.empty()) throw ArgumentException("A token is needed.", "token");
  if (item->Path().empty()) throw ArgumentException("The item has no path to remember.", "file");
  Entry entry{item->Path(), item->IsOfType(StorageItemTypes::Folder), metadata, NowMilliseconds(), ThisProcess()};
  std::lock_guard lock(mutex_);
  Change([token, entry = std::move(entry)](auto& entries) { entries[token] = entry; });
}

bool StorageItemAccessList::ContainsItem(const std::string& token) const {
  std::lock_guard lock(mutex_);
  return entries_.count(token) > 0;
}

void StorageItemAccessList::Remove(const std::string& token) {
  std::lock_guard lock(mutex_);
  if (entries_.count(token) == 0) return;
  Change([token](auto& entries) { entries.erase(token); });
}

void StorageItemAccessList::Clear() {
  std::lock_guard lock(mutex_);
  Change([](auto& entries) { entries.clear(); });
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
