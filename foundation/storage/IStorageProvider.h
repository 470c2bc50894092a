// IStorageProvider: where the application keeps what it must keep. Small typed values go to the
// local settings container; whole objects go to files in the local folder, one file per key (the key is
// the file's path as the file system provider reads it), through a serializer (JSON unless replaced).
//
// Reads never fail: a missing, unreadable, corrupt or mistyped value reads as the default of its type.
// Settings calls are synchronous and cheap. File operations run on the thread pool. A file is written
// whole or not at all (a temporary file replaces it), writes to one key land in call order, and
// writing a type's default value (null pointer, empty optional, 0, false, the zero date) deletes the
// file. SuspendStorage holds file writes back until ActivateStorage.
//
// Templates cannot be virtual, so the typed members below are thin forms over the untyped virtual
// core at the end of the class.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "foundation/serialization/ISerializer.h"
#include "foundation/serialization/TypeTraits.h"
#include "platform/async/Task.h"
#include "platform/async/TaskCompletionSource.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/io/Stream.h"
#include "platform/storage/PropertyValue.h"

namespace tarvolin::foundation::storage {

namespace detail {

using serialization::IsOptional;
using serialization::IsSharedPtr;

/// True for the value a file write treats as "nothing to keep": a null pointer, an empty optional or
/// any, zero, false and the zero date. Strings, collections and other objects are always kept.
template <typename T>
bool IsDefaultValue(const T& value) {
  if constexpr (IsSharedPtr<T>::value) {
    return value == nullptr;
  } else if constexpr (IsOptional<T>::value) {
    return !value.has_value();
  } else if constexpr (std::is_same_v<T, std::any>) {
    return !value.has_value();
  } else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T> ||
                       std::is_same_v<T, platform::DateTime>) {
    return value == T{};
  } else {
    return false;
  }
}

/// The stored setting as T: an empty value gives T's default; another type is an InvalidCastException.
template <typename T>
T SettingAs(const platform::storage::PropertyValue& stored) {
  if constexpr (IsOptional<T>::value) {
    if (stored.IsEmpty()) return std::nullopt;
    return stored.Get<typename T::value_type>();
  } else {
    if (stored.IsEmpty()) return T{};
    return stored.Get<T>();
  }
}

template <typename T>
platform::storage::PropertyValue SettingFrom(const T& value) {
  if constexpr (IsOptional<T>::value) {
    return value ? platform::storage::PropertyValue(*value) : platform::storage::PropertyValue();
  } else {
    return platform::storage::PropertyValue(value);
  }
}

/// True while a debugger is attached to the process (setting read failures then reach the caller).
bool IsDebuggerAttached();

}  // namespace detail

class IStorageProvider {
 public:
  using Reader = std::function<void(platform::io::Stream&)>;
  using Writer = std::function<void(platform::io::Stream&)>;

  virtual ~IStorageProvider() = default;

  /// The serializer of the file operations that take none.
  virtual std::shared_ptr<serialization::ISerializer> Serializer() const = 0;
  virtual void SetSerializer(std::shared_ptr<serialization::ISerializer> value) = 0;

  /// The setting `key` as T, or T's default when it is missing or of another type.
  template <typename T>
  T ReadFromSettings(const std::string& key) {
    try {
      return detail::SettingAs<T>(ReadSettingValue(key));
    } catch (...) {
      if (detail::IsDebuggerAttached()) throw;
      return T{};
    }
  }
  /// Stores `value` under `key` (an empty optional removes it); a value the container refuses is
  /// dropped silently.
  template <typename T>
  void WriteToSettings(const std::string& key, const T& value) {
    WriteSettingValue(key, detail::SettingFrom(value));
  }
  /// True when an entry was removed.
  virtual bool DeleteFromSetting(const std::string& key) = 0;

  /// The object kept under `fileName`, or T's default; on the thread pool, never failing.
  template <typename T>
  platform::async::Task<T> ReadFromFileAsync(std::string fileName) {
    return ReadFromFileAsync<T>(std::move(fileName), Serializer());
  }
  template <typename T>
  platform::async::Task<T> ReadFromFileAsync(std::string fileName,
                                             std::shared_ptr<serialization::ISerializer> serializer) {
    auto result = std::make_shared<T>();
    auto reading = ReadFileAsync(std::move(fileName), [result, serializer](platform::io::Stream& stream) {
      if (!serializer) throw platform::ArgumentNullException("serializer");
      // Assigned only once the whole value has been read: a failure leaves the default.
      *result = serializer->template Deserialize<T>(stream);
    });
    platform::async::TaskCompletionSource<T> source;
    reading.State()->OnCompleted([result, source] { source.TrySetResult(std::move(*result)); });
    return source.GetTask();
  }

  /// Keeps `value` under `fileName` (a default value deletes the file). Completes when the file has
  /// been replaced; see StorageProvider for suspension and retries.
  template <typename T>
  platform::async::Task<> WriteToFileAsync(std::string fileName, T value) {
    return WriteToFileAsync<T>(std::move(fileName), std::move(value), Serializer());
  }
  template <typename T>
  platform::async::Task<> WriteToFileAsync(std::string fileName, T value,
                                           std::shared_ptr<serialization::ISerializer> serializer) {
    return WriteFileAsync(std::move(fileName), MakeWriter<T>(std::move(value), std::move(serializer)));
  }

  /// True when a file was deleted; failures reach the caller.
  virtual platform::async::Task<bool> DeleteFromFileAsync(std::string fileName) = 0;
  /// The names of the files in the folder of `searchPattern`; failures reach the caller.
  virtual platform::async::Task<std::vector<std::string>> FindKeysAsync(std::string searchPattern) = 0;

  /// Holds file writes back from now on; returns when the attempts already running have ended.
  virtual void SuspendStorage() = 0;
  /// Lets held-back writes go on.
  virtual void ActivateStorage() = 0;

  // The untyped core.

  /// The stored setting (empty when missing), read under the settings lock.
  virtual platform::storage::PropertyValue ReadSettingValue(const std::string& key) = 0;
  /// Stores a setting under the settings lock; an empty value removes it; refusals are swallowed.
  virtual void WriteSettingValue(const std::string& key, platform::storage::PropertyValue value) = 0;
  /// Runs `read` over the file of `fileName` if there is one; on the thread pool; never fails.
  virtual platform::async::Task<> ReadFileAsync(std::string fileName, Reader read) = 0;
  /// Writes the file through `write`, or deletes it when `write` is empty.
  virtual platform::async::Task<> WriteFileAsync(std::string fileName, Writer write) = 0;

 protected:
  /// The writer of `value`, or none (a delete) for a default value.
  template <typename T>
  static Writer MakeWriter(T value, std::shared_ptr<serialization::ISerializer> serializer) {
    if (detail::IsDefaultValue(value)) return {};
    return [value = std::move(value), serializer = std::move(serializer)](platform::io::Stream& stream) {
      if (!serializer) throw platform::ArgumentNullException("serializer");
      serializer->template Serialize<T>(stream, value);
    };
  }
};

}  // namespace tarvolin::foundation::storage
