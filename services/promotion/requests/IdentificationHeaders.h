// The headers of a promotion request: a dictionary from name to value (names compared exactly, in the
// order they were added) that a request's header collection and its caller fill, possibly from two
// threads, and the collection of the nine identification headers every request carries:
// "X-Application-Id", "X-Application-Name", "X-Culture", "X-Platform", "X-Application-Version",
// "X-User-Id", "X-Publisher", "X-AdvertisingId", "X-OS", in that order. The first five are added at
// once; the device id may have to be read first, so the last four may follow later, on another thread.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/async/Task.h"

namespace tarvolin::services::promotion::requests {

class HeaderDictionary {
 public:
  using Entry = std::pair<std::string, std::string>;

  /// Adds `name`; ArgumentException when it is already present. Any thread.
  void Add(const std::string& name, std::string value);
  /// Sets `name`, replacing a value already there in its place. Any thread.
  void Set(const std::string& name, std::string value);
  bool ContainsKey(const std::string& name) const;
  std::optional<std::string> TryGetValue(const std::string& name) const;
  bool Remove(const std::string& name);
  /// The entries in order, copied under the lock.
  std::vector<Entry> Entries() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

class IdentificationHeaders {
 public:
  static constexpr const char* ApplicationId = "X-Application-Id";
  static constexpr const char* ApplicationName = "X-Application-Name";
  static constexpr const char* Culture = "X-Culture";
  static constexpr const char* Platform = "X-Platform";
  static constexpr const char* ApplicationVersion = "X-Application-Version";
  static constexpr const char* UserId = "X-User-Id";
  static constexpr const char* Publisher = "X-Publisher";
  static constexpr const char* AdvertisingId = "X-AdvertisingId";
  static constexpr const char* Os = "X-OS";

  /// Adds the nine headers to `headers`. The task completes once all are added, or when the
  /// collection stopped at an error, which it reports as an unhandled error of the application (the
  /// headers not yet added stay missing); it never faults.
  static platform::async::Task<> AddHeaders(std::shared_ptr<HeaderDictionary> headers);

  /// The platform header's value for the device: "desktop", "mobile", "xbox", or empty text for any
  /// other kind (NotSupportedException instead while a debugger is attached).
  static std::string GetPlatform();
  /// The user's advertising id; there is none on this platform, so empty text.
  static std::string GetAdvertisingId();
  /// The device id in its 36-character form, or empty text without publisher information.
  static platform::async::Task<std::string> GetDeviceIdAsync();
};

}  // namespace tarvolin::services::promotion::requests
