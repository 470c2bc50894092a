// Registers handlers for media sources of custom URI schemes. No such handler is needed on Linux (a
// process keeps running while it works); this stand-in records each registration so the application
// and the media element can ask whether a scheme has one.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tarvolin::platform::system {

class MediaExtensionManager {
 public:
  struct SchemeRegistration {
    std::string ActivatableClassId;
    std::string Scheme;
    std::map<std::string, std::string> Configuration;
  };

  MediaExtensionManager() = default;
  void RegisterSchemeHandler(std::string activatableClassId, std::string scheme,
                             std::map<std::string, std::string> configuration = {}) {
    std::lock_guard lock(mutex_);
    registrations_.push_back({std::move(activatableClassId), std::move(scheme), std::move(configuration)});
  }
  std::vector<SchemeRegistration> Registrations() const {
    std::lock_guard lock(mutex_);
    return registrations_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<SchemeRegistration> registrations_;
};

}  // namespace tarvolin::platform::system
