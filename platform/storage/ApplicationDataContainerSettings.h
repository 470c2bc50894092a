// ApplicationDataContainerSettings: the key -> PropertyValue map of a settings container, kept in
// memory and persisted to one file. Every change is written out soon after on the thread pool; a burst
// of changes coalesces into few writes. Each write replaces the file atomically (a synced temporary
// file renamed over it), so the file always holds one complete state. Flush() writes now and reports
// a failure; the destructor flushes what is pending. A missing file loads as an empty container; a
// damaged or truncated one gives the settings before the damage, which are written anew at once while
// the damaged file is kept beside as "<name>.corrupt" (DamageNotice says so). A file damaged while the
// application runs is never written over either: it is set aside the same way, and the settings this
// instance holds are written anew (a notice goes to StorageWarnings::Notify). A write never goes past
// a lock another instance holds: it is tried again a few times, then stays pending for the next change.
// All members may be called from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <optional>
#include <vector>

#include "platform/storage/PropertyValue.h"

namespace tarvolin::platform::storage {

class ApplicationDataContainerSettings
    : public std::enable_shared_from_this<ApplicationDataContainerSettings> {
 public:
  /// Loads `file` (see above); the folder of `file` must exist.
  static std::shared_ptr<ApplicationDataContainerSettings> Load(std::filesystem::path file);
  ~ApplicationDataContainerSettings();

  /// Stores `value` under `key`; an empty value removes the key. Returns true when a value was
  /// replaced. Refuses an empty key and text that is not UTF-8 (ArgumentException), leaving the entry
  /// unchanged.
  bool Insert(const std::string& key, PropertyValue value);
  /// The value under `key`; empty when there is none.
  PropertyValue Lookup(const std::string& key) const;
  bool HasKey(const std::string& key) const;
  /// Removes `key`; true when there was an entry.
  bool Remove(const std::string& key);
  void Clear();
  std::size_t Size() const;
  std::vector<std::string> Keys() const;

  /// Writes pending changes now, on the calling thread; raises the write's failure.
  void Flush();
  /// Why the settings file couldn't be read at load ("" when it could, or there was none). The
  /// settings then live in memory for this run and the file is left as it is.
  std::string ReadProblem() const {
    std::lock_guard lock(mutex_);
    return readProblem_;
  }

  /// What a person should be told about the file as it was found at load ("" when nothing): a damaged
  /// file, what was kept of it and where the damaged copy went.
  std::string DamageNotice() const {
    std::lock_guard lock(mutex_);
    return damageNotice_;
  }
  /// How often a background write waits for a lock another instance holds before it leaves the
  /// changes pending.
  static constexpr int WriteAttempts = 3;

  /// The file format, for tests and tools: the whole map as text, and back (nullptr for bad text).
  static std::string Serialize(const std::map<std::string, PropertyValue>& values);
  static std::unique_ptr<std::map<std::string, PropertyValue>> Deserialize(const std::string& text);
  /// The settings that can be read from damaged text: every one before the damage.
  static std::map<std::string, PropertyValue> DeserializeReadable(const std::string& text);

 private:
  explicit ApplicationDataContainerSettings(std::filesystem::path file) : file_(std::move(file)) {}
  void Changed();  // caller holds mutex_
  /// Writes the pending changes under the file's lock; returns where a damaged file on disk was set
  /// aside ("" when none), told to StorageWarnings::Notify when `tell`.
  std::string WriteSnapshot(bool tell);

  const std::filesystem::path file_;
  mutable std::mutex mutex_;
  std::map<std::string, PropertyValue> values_;
  std::uint64_t version_ = 0;
  std::uint64_t writtenVersion_ = 0;
  bool writeScheduled_ = false;
  // Changes not yet written (an empty value: removed), laid over the file's content when writing.
  std::map<std::string, std::optional<PropertyValue>> dirty_;
  bool cleared_ = false;
  std::string damageNotice_;
  std::string readProblem_;  // why the file couldn't be read; then nothing is ever written
  std::mutex writeMutex_;  // one file write at a time; held across the write, never with mutex_ waiting on it
};

}  // namespace tarvolin::platform::storage
