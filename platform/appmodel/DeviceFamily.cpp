/*
 * Keeps one process-wide override of the device family behind a mutex; without one, the desktop
 * family is reported.
 */
#include "platform/appmodel/DeviceFamily.h"

#include <mutex>
#include <utility>

namespace tarvolin::platform::appmodel {

namespace {

std::mutex familyMutex;
std::optional<std::string> familyOverride;

std::optional<std::string> Exchange(std::optional<std::string> family) {
  std::lock_guard lock(familyMutex);
  return std::exchange(familyOverride, std::move(family));
}

}  // namespace

std::string DeviceFamily::Current() {
  std::lock_guard lock(familyMutex);
  return familyOverride ? *familyOverride : std::string(Desktop);
}

void DeviceFamily::SetOverride(std::optional<std::string> family) { Exchange(std::move(family)); }

DeviceFamilyScope::DeviceFamilyScope(std::string family) : previous_(Exchange(std::move(family))) {}

// Puts back what the constructor found, possibly no override at all, so nested scopes must end in
// reverse order of their creation.
DeviceFamilyScope::~DeviceFamilyScope() { Exchange(std::move(previous_)); }

}  // namespace tarvolin::platform::appmodel
