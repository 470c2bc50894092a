/*
 * Keeps typed settings in memory and in one JSON file that several running instances may share.
 * Changes alter values_ and are noted in dirty_ or cleared_ under mutex_, then Changed posts a
 * background write. WriteSnapshot takes the noted changes, lays them over the file's present
 * contents under the file's lock and replaces the file; after a failure they are pending again.
 * Load reads the file strictly first, and entry by entry when it is damaged.
 */
#include "platform/storage/ApplicationDataContainerSettings.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/async/ThreadPool.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Utf8.h"
#include "platform/storage/SharedFile.h"
#include "platform/storage/detail/FileIo.h"

namespace tarvolin::platform::storage {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Written by Serialize; neither reader looks at it, so raising it alone does not change how a file
// is read.
constexpr int kFormat = 1;

// JSON has no NaN or infinities and the library would write them as null, which FloatingFromJson
// can't read back. They are stored as words instead.
json FloatingToJson(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  return value;
}

// A whole number such as 3 is accepted as 3.0. Anything that is neither a number nor one of the
// three words throws, which costs the caller that entry.
double FloatingFromJson(const json& value) {
  if (value.is_number()) return value.get<double>();
  auto text = value.get<std::string>();
  if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
  if (text == "Infinity") return std::numeric_limits<double>::infinity();
  if (text == "-Infinity") return -std::numeric_limits<double>::infinity();
  throw FormatException("not a number");
}

// Refuses a number that does not fit T instead of wrapping it: 300 read as UInt8 exceeds 255 and
// throws, where a plain cast would give 44. A value written as 2.0 is not an integer here and
// throws too.
template <typename T>
T IntegerFromJson(const json& value) {
  // The parser stores a literal without a minus sign as unsigned and a negative one as signed, so
  // 5 is settled here and -5 goes on to the signed checks below.
  if (value.is_number_unsigned()) {
    auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) throw FormatException("out of range");
    return static_cast<T>(v);
  }
  if (!value.is_number_integer()) throw FormatException("not an integer");
  auto v = value.get<std::int64_t>();
  if constexpr (std::is_unsigned_v<T>) {
    // The sign is tested first, because a negative number cast to unsigned would look like a huge
    // positive one.
    if (v < 0 || static_cast<std::uint64_t>(v) > std::numeric_limits<T>::max())
      throw FormatException("out of range");
  } else {
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
      throw FormatException("out of range");
  }
  return static_cast<T>(v);
}

json ValueToJson(const PropertyValue& value);
PropertyValue ValueFromJson(const json& entry);

// Stores the type's name beside the value, since JSON has one kind of number for all the integer
// types and the reader must know which one to give back.
json ValueToJson(const PropertyValue& value) {
  json entry;
  entry["type"] = PropertyValue::TypeName(value.Type());
  std::visit(
      [&entry](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::monostate>) {
          entry["value"] = nullptr;
        } else if constexpr (std::is_same_v<V, float> || std::is_same_v<V, double>) {
          // A float widens to double without loss, so the cast back to float on reading gives the
          // same value.
          entry["value"] = FloatingToJson(v);
        } else if constexpr (std::is_same_v<V, DateTime>) {
          // A list of pairs that each begin with a string becomes a JSON object, here with the
          // members "ns" and "kind".
          entry["value"] = {
              {"ns",
               std::chrono::duration_cast<std::chrono::nanoseconds>(v.Value.time_since_epoch()).count()},
              {"kind", static_cast<int>(v.Kind)}};
        } else if constexpr (std::is_same_v<V, TimeSpan>) {
          // The bare count is in TimeSpan's own unit; changing that unit would change the meaning
          // of files already written.
          entry["value"] = v.count();
        } else if constexpr (std::is_same_v<V, Guid>) {
          entry["value"] = v.ToString();
        } else if constexpr (std::is_same_v<V, ApplicationDataCompositeValue>) {
          json& members = entry["value"] = json::object();
          // Each member carries its own type name, so a composite is read back by the same
          // function as a single setting.
          for (const auto& [key, member] : v.Values()) members[key] = ValueToJson(member);
        } else {
          entry["value"] = v;
        }
      },
      value.Raw());
  return entry;
}

PropertyValue ValueFromJson(const json& entry) {
  // A missing member, an unexpected JSON type or a bad value throws throughout this function; both
  // readers catch it for each entry.
  const auto& v = entry.at("value");
  switch (PropertyValue::TypeFromName(entry.at("type").get<std::string>())) {
    case PropertyType::Boolean:
      return v.get<bool>();
    case PropertyType::UInt8:
      return IntegerFromJson<std::uint8_t>(v);
    case PropertyType::Int16:
      return IntegerFromJson<std::int16_t>(v);
    case PropertyType::UInt16:
      return IntegerFromJson<std::uint16_t>(v);
    case PropertyType::Int32:
      return IntegerFromJson<std::int32_t>(v);
    case PropertyType::UInt32:
      return IntegerFromJson<std::uint32_t>(v);
    case PropertyType::Int64:
      return IntegerFromJson<std::int64_t>(v);
    case PropertyType::UInt64:
      return IntegerFromJson<std::uint64_t>(v);
    case PropertyType::Single:
      return static_cast<float>(FloatingFromJson(v));
    case PropertyType::Double:
      return FloatingFromJson(v);
    case PropertyType::String:
      return v.get<std::string>();
    case PropertyType::DateTime: {
      auto kind = v.at("kind").get<int>();
      // Checked before the cast below, which would accept any integer as a kind.
      if (kind < 0 || kind > 2) throw FormatException("bad date kind");
      DateTime date;
      // The file holds nanoseconds whatever unit DateTime counts in, so the count is converted
      // back to that unit.
      date.Value = DateTime::TimePoint(std::chrono::duration_cast<DateTime::TimePoint::duration>(
          std::chrono::nanoseconds(v.at("ns").get<std::int64_t>())));
      date.Kind = static_cast<DateTimeKind>(kind);
      return date;
    }
    case PropertyType::TimeSpan:
      return TimeSpan(v.get<std::int64_t>());
    case PropertyType::Guid:
      return Guid::Parse(v.get<std::string>());
    case PropertyType::Composite: {
      if (!v.is_object()) throw FormatException("not a composite value");
      ApplicationDataCompositeValue composite;
      // A member that can't be read throws out of the loop, so the composite is lost as a whole
      // rather than returned with gaps.
      for (const auto& [key, member] : v.items()) composite.Insert(key, ValueFromJson(member));
      return composite;
    }
    default:
      throw FormatException("unknown type");
  }
}

}  // namespace

std::string ApplicationDataContainerSettings::Serialize(const std::map<std::string, PropertyValue>& values) {
  json document;
  document["format"] = kFormat;
  json& entries = document["values"] = json::object();
  for (const auto& [key, value] : values) entries[key] = ValueToJson(value);
  // dump throws on text that is not UTF-8, and one such string would stop all the settings from
  // being saved. That is why Insert checks text on the way in.
  return document.dump(1);
}

// Null means the text is not a settings document at all, and the callers treat that as damage. A
// sound file without settings gives an empty map instead, so the two must stay distinct.
std::unique_ptr<std::map<std::string, PropertyValue>> ApplicationDataContainerSettings::Deserialize(
    const std::string& text) {
  auto document = json::parse(text, nullptr, false);
  if (document.is_discarded() || !document.is_object()) return nullptr;
  auto values = std::make_unique<std::map<std::string, PropertyValue>>();
  auto found = document.find("values");
  if (found == document.end() || !found->is_object()) return nullptr;
  for (const auto& [key, entry] : found->items()) {
    try {
      auto value = ValueFromJson(entry);
      // Insert stores neither empty keys nor empty values, so such entries are dropped here to
      // keep that rule.
      if (!key.empty() && !value.IsEmpty()) (*values)[key] = std::move(value);
    } catch (...) {
      // One unreadable entry does not cost the others.
    }
  }
  return values;
}

std::map<std::string, PropertyValue> ApplicationDataContainerSettings::DeserializeReadable(const std::string& text) {
  // Each setting is taken as soon as it has been read whole, so a damaged or cut-off file still gives
  // back every setting before the damage.
  std::map<std::string, PropertyValue> values;
  bool inValues = false;
  std::string key;
  // The callback sees the document while it is parsed. The root's keys arrive at depth 1, the
  // settings' keys at depth 2, and the end of a setting's object at depth 2 again. For
  // {"values":{"a":{...},"b":{"ty the entry "a" has ended and is kept, while "b" never ends and is
  // not.
  json::parser_callback_t collect = [&](int depth, json::parse_event_t event, json& parsed) {
    // Decided anew at each key of the root, so objects under another key, before or after
    // "values", are not taken for settings.
    if (depth == 1 && event == json::parse_event_t::key) inValues = parsed == "values";
    if (depth != 2 || !inValues) return true;
    if (event == json::parse_event_t::key) {
      key = parsed.get<std::string>();
    } else if (event == json::parse_event_t::object_end && !key.empty()) {
      try {
        auto value = ValueFromJson(parsed);
        if (!value.IsEmpty()) values[key] = std::move(value);
      } catch (...) {
        // One unreadable entry does not cost the others.
      }
      key.clear();
    }
    // True keeps the element in the tree being built; false would drop parts of a setting before
    // its end is reported.
    return true;
  };
  // Run for what the callback collects. Without exceptions, a syntax error ends the parse quietly
  // and leaves the settings gathered so far.
  auto document = json::parse(text, collect, false);
  (void)document;
  return values;
}

std::shared_ptr<ApplicationDataContainerSettings> ApplicationDataContainerSettings::Load(fs::path file) {
  // A shared pointer must own the object before Changed is called: without an owner weak_from_this
  // gives an empty pointer, and the posted write would do nothing.
  auto settings =
      std::shared_ptr<ApplicationDataContainerSettings>(new ApplicationDataContainerSettings(file));
  std::string text;
  try {
    text = detail::ReadWholeFile(file);
  } catch (const FileNotFoundException&) {
    // No file yet means no settings; the first change creates it.
    return settings;
  } catch (const std::exception& error) {
    // A file that is there but can't be read (permissions, an I/O error) still holds the person's
    // settings: start empty rather than fail the application, but never write over it.
    settings->readProblem_ = "The settings file " + file.string() + " can't be read (" + error.what() +
                             "); settings changed now are kept for this run only.";
    if (!::isatty(STDERR_FILENO)) std::fprintf(stderr, "tarvolin: %s\n", settings->readProblem_.c_str());
    return settings;
  }
  if (auto values = Deserialize(text)) {
    settings->values_ = std::move(*values);
    return settings;
  }
  // Damaged: what can still be read is kept, written anew at once beside a copy of the damaged file.
  auto readable = DeserializeReadable(text);
  const auto count = readable.size();
  // Copied, because the loop below moves the values out into dirty_.
  settings->values_ = readable;
  // Each recovered setting counts as a change, so the write carries it whatever is on disk by
  // then.
  for (auto& [key, value] : readable) settings->dirty_[key] = std::move(value);
  // Without a new version WriteSnapshot would find nothing to do. It is raised even when no
  // setting was recovered, so that the damaged file is still replaced.
  ++settings->version_;
  std::string aside;
  try {
    // False, because damageNotice_ below tells the person about the copy.
    aside = settings->WriteSnapshot(false);
  } catch (...) {
    // Kept pending: the background writer tries again (and sets the damaged file aside first).
    settings->Changed();
  }
  // With three settings recovered and a copy made, this reads "The 3 settings before the damage
  // are kept; the damaged file was kept as", followed by the copy's path.
  settings->damageNotice_ =
      "The settings could not be read: " + file.string() + " is damaged. " +
      (count == 0 ? std::string("No setting could be recovered from it, so Tarvolin starts with its defaults")
                  : std::string(count == 1 ? "The 1 setting" : "The " + std::to_string(count) + " settings") +
                        " before the damage " + (count == 1 ? "is" : "are") + " kept") +
      (aside.empty() ? std::string("; the damaged file will be kept beside it as a .corrupt copy.")
                     : "; the damaged file was kept as " + aside + ".");
  // Not reported from here: a warning handler may open the data folder being opened now. The
  // application reports and shows DamageNotice once it runs.
  if (!::isatty(STDERR_FILENO)) std::fprintf(stderr, "tarvolin: %s\n", settings->damageNotice_.c_str());
  return settings;
}

// The last chance to write what is pending. Failures are reported, not passed on, since an
// exception leaving a destructor ends the process.
ApplicationDataContainerSettings::~ApplicationDataContainerSettings() {
  try {
    Flush();
  } catch (const std::exception& error) {
    StorageWarnings::Report("The settings changed in this run could not be saved: " + std::string(error.what()));
  } catch (...) {
  }
}

// Returns whether the key was there before: true when a value was replaced, false when it is new.
// An empty value removes the key, and the result then tells whether there was one. The checks come
// before the lock and any change, so a refused call leaves the settings as they were.
bool ApplicationDataContainerSettings::Insert(const std::string& key, PropertyValue value) {
  if (key.empty()) throw ArgumentException("A setting needs a key.", "key");
  if (!IsUtf8(key)) throw ArgumentException("The key is not UTF-8 text.", "key");
  if (auto text = value.TryGet<std::string>(); text && !IsUtf8(*text))
    throw ArgumentException("The value is not UTF-8 text.", "value");
  if (auto composite = value.TryGet<ApplicationDataCompositeValue>()) {
    for (const auto& [name, member] : composite->Values()) {
      auto text = member.TryGet<std::string>();
      if (!IsUtf8(name) || (text && !IsUtf8(*text)))
        throw ArgumentException("The composite value holds text that is not UTF-8.", "value");
    }
  }
  std::lock_guard lock(mutex_);
  if (value.IsEmpty()) {
    bool removed = values_.erase(key) > 0;
    if (removed) {
      // An entry without a value marks a removal. Were the key merely absent from dirty_, the next
      // write would take it from the file again.
      dirty_[key] = std::nullopt;
      Changed();
    }
    return removed;
  }
  // Copied before the next line moves the value away.
  dirty_[key] = value;
  auto [it, inserted] = values_.insert_or_assign(key, std::move(value));
  Changed();
  return !inserted;
}

// Gives a copy, so the caller can use it after the lock is gone. An empty value means the key is
// absent, as Insert never stores one.
PropertyValue ApplicationDataContainerSettings::Lookup(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  return it == values_.end() ? PropertyValue() : it->second;
}

bool ApplicationDataContainerSettings::HasKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return values_.count(key) > 0;
}

bool ApplicationDataContainerSettings::Remove(const std::string& key) {
  std::lock_guard lock(mutex_);
  bool removed = values_.erase(key) > 0;
  if (removed) {
    dirty_[key] = std::nullopt;
    Changed();
  }
  return removed;
}

void ApplicationDataContainerSettings::Clear() {
  std::lock_guard lock(mutex_);
  if (values_.empty()) return;
  values_.clear();
  // Earlier changes are void after a clear; those made later collect here again and are laid over
  // an empty map, since cleared_ keeps the file's contents out of the merge.
  dirty_.clear();
  cleared_ = true;
  Changed();
}

std::size_t ApplicationDataContainerSettings::Size() const {
  std::lock_guard lock(mutex_);
  return values_.size();
}

std::vector<std::string> ApplicationDataContainerSettings::Keys() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> keys;
  for (const auto& entry : values_) keys.push_back(entry.first);
  return keys;
}

// Called with mutex_ held, except from Load, where no other thread has the object yet. Changes
// made before the posted task starts share it: five quick inserts raise version_ by five but post
// one write.
void ApplicationDataContainerSettings::Changed() {
  ++version_;
  if (writeScheduled_) return;
  writeScheduled_ = true;
  // Weak, so that a waiting write does not keep the settings alive.
  std::weak_ptr<ApplicationDataContainerSettings> weak = weak_from_this();
  async::ThreadPool::Default().Post([weak] {
    auto self = weak.lock();
    if (!self) return;  // destroyed meanwhile: the destructor has flushed
    {
      std::lock_guard lock(self->mutex_);
      // Reset before the snapshot is taken: a change made while the file is being written then
      // posts its own task. Reset afterwards, that change could stay unwritten until the next one.
      self->writeScheduled_ = false;
    }
    // A lock another instance holds is waited for a few times; the changes stay pending after that
    // and go with the next change, Flush() or the exit, never over the other instance's.
    for (int attempt = 1;; ++attempt) {
      try {
        self->WriteSnapshot(true);
        return;
      } catch (const StoreBusyException& error) {
        if (attempt < WriteAttempts) continue;
        StorageWarnings::Report(std::string(error.what()) +
                                " The settings changed meanwhile are kept and written when it lets go.");
        return;
      } catch (const std::exception& error) {
        StorageWarnings::Report("The settings could not be saved (" + std::string(error.what()) +
                                "); they are kept and written with the next change.");
        return;
      }
    }
  });
}

// Writes the pending changes and returns the path of the copy made of a damaged file, or an empty
// string when there was none. Any failure is thrown after the changes are pending again.
std::string ApplicationDataContainerSettings::WriteSnapshot(bool tell) {
  // Held to the end, so one write runs at a time and Flush waits for a background one. mutex_ is
  // taken only for short steps inside it, so reading a setting doesn't wait for the disk.
  std::lock_guard writing(writeMutex_);
  std::uint64_t version;
  std::map<std::string, std::optional<PropertyValue>> dirty;
  std::map<std::string, PropertyValue> held;
  bool cleared;
  {
    std::lock_guard lock(mutex_);
    // An unreadable file may hold settings this instance never saw, so nothing is written over it.
    if (writtenVersion_ == version_ || !readProblem_.empty()) return {};
    // Remembers how far this write reaches. If version 7 is taken and a change makes it 8
    // meanwhile, writtenVersion_ becomes 7 and the next call still finds work.
    version = version_;
    dirty.swap(dirty_);
    held = values_;
    cleared = std::exchange(cleared_, false);
  }
  std::string aside;
  try {
    // Another running instance may have written its own changes since this one loaded: under the
    // file's lock, this instance's changes are laid over what is on disk now, not over its old copy.
    SharedFileLock locked(file_);
    // Thrown inside the try, so the handler below puts the changes back.
    if (locked.Busy()) throw StoreBusyException(SharedFileLock::BusyMessage(file_));
    std::map<std::string, PropertyValue> merged;
    std::string onDisk;
    bool exists = true;
    try {
      onDisk = detail::ReadWholeFile(file_);
    } catch (const FileNotFoundException&) {
      exists = false;
    }
    if (exists && !cleared) {
      if (auto values = Deserialize(onDisk)) {
        merged = std::move(*values);
      } else {
        // Damaged since it was read (cut short, edited by hand): never written over. It is set aside,
        // and what can still be read of it is kept under the settings this instance holds.
        merged = DeserializeReadable(onDisk);
        // The settings held here win over recovered ones: with a=1 and b=2 recovered and a=5 held,
        // the result is a=5 and b=2.
        for (auto& [key, value] : held) merged[key] = value;
        aside = KeepDamagedAside(file_).string();
      }
    }
    // With a=1, b=2 and d=4 on disk, and a=5 and the removal of b pending, the file becomes a=5
    // and d=4. A setting another instance added stays.
    for (auto& [key, value] : dirty) {
      if (value) merged[key] = *value;
      else merged.erase(key);
    }
    auto text = Serialize(merged);
    FileSystemFaults::Check(FileOperation::Write, file_.string());
    detail::WriteFileAtomically(file_, text);
    std::lock_guard lock(mutex_);
    // What is on disk now, with the changes made since the snapshot on top.
    if (!cleared_) {
      for (auto& [key, value] : dirty_) {
        if (value) merged[key] = *value;
        else merged.erase(key);
      }
      // This is also how settings saved by other instances reach this one. It is skipped after a
      // Clear made during the write, which it would undo.
      values_ = std::move(merged);
    }
    if (version > writtenVersion_) writtenVersion_ = version;
  } catch (...) {
    std::lock_guard lock(mutex_);
    // Kept pending: later changes win over these, and a later Clear supersedes them.
    if (!cleared_) {
      cleared_ = cleared;
      // try_emplace leaves an existing key alone: if this write carried a=1 and a=2 was set
      // meanwhile, a=2 stays pending.
      for (auto& [key, value] : dirty) dirty_.try_emplace(key, std::move(value));
    }
    throw;
  }
  if (tell && !aside.empty())
    StorageWarnings::Notify("The settings file " + file_.string() + " was damaged while Tarvolin ran. It was kept as " +
                            aside + ", and the settings of this window were saved anew.");
  return aside;
}

// Returns at once when nothing is pending; a failed write is thrown to the caller.
void ApplicationDataContainerSettings::Flush() { WriteSnapshot(true); }

}  // namespace tarvolin::platform::storage
