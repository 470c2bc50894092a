// The telemetry client: the application starts it with an instrumentation key and the collectors it
// wants. Nothing is collected or sent on Linux; the stand-in keeps each initialisation so it can be
// checked.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace tarvolin::platform::system {

enum class TelemetryCollector { Metadata, Session, PageView, UnhandledException };

class TelemetryClient {
 public:
  struct Initialization {
    std::string InstrumentationKey;
    std::vector<TelemetryCollector> Collectors;
  };

  /// Any thread.
  static void Initialize(std::string instrumentationKey, std::vector<TelemetryCollector> collectors) {
    std::lock_guard lock(Mutex());
    List().push_back({std::move(instrumentationKey), std::move(collectors)});
  }
  static std::vector<Initialization> Initializations() {
    std::lock_guard lock(Mutex());
    return List();
  }
  static void Reset() {
    std::lock_guard lock(Mutex());
    List().clear();
  }

 private:
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::vector<Initialization>& List() {
    static std::vector<Initialization> list;
    return list;
  }
};

}  // namespace tarvolin::platform::system
