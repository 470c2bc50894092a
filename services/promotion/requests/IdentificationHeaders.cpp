/*
 * Keeps a request's headers in an ordered, mutex-guarded list and fills it with the values that
 * identify the application, its user and its device. AddHeaders drives the collection: it reads
 * package, culture and application data, calls GetPlatform and GetAdvertisingId directly and
 * awaits GetDeviceIdAsync partway through. Because it may resume on another thread after that
 * await, each dictionary operation runs under the lock, and a caller that needs the full set has
 * to await the task first.
 */
#include "services/promotion/requests/IdentificationHeaders.h"

#include <algorithm>

#include "foundation/application/IApplicationInfo.h"
#include "foundation/injection/Factory.h"
#include "foundation/storage/IStorageProvider.h"
#include "platform/appmodel/CultureInfo.h"
#include "platform/appmodel/DeviceFamily.h"
#include "platform/appmodel/Package.h"
#include "platform/async/Tasks.h"
#include "platform/core/Exceptions.h"
#include "services/common/HeaderValue.h"
#include "services/promotion/PublisherProvider.h"
#include "services/promotion/requests/Constants.h"

namespace tarvolin::services::promotion::requests {

void HeaderDictionary::Add(const std::string& name, std::string value) {
  std::lock_guard lock(mutex_);
  // The search and the append share one lock, so when two threads add the same name, one succeeds
  // and the other gets the exception.
  for (const auto& entry : entries_)
    if (entry.first == name)
      throw platform::ArgumentException("An item with the same key has already been added. Key: " + name, "key");
  entries_.emplace_back(name, std::move(value));
}

void HeaderDictionary::Set(const std::string& name, std::string value) {
  std::lock_guard lock(mutex_);
  for (auto& entry : entries_)
    if (entry.first == name) {
      // Overwriting in place keeps the entry's position: setting the first of A, B, C leaves the
      // order A, B, C.
      entry.second = std::move(value);
      return;
    }
  entries_.emplace_back(name, std::move(value));
}

// TryGetValue takes the lock; taking it here too would lock a non-recursive mutex twice on one
// thread. The answer may be outdated once it returns, so threads that compete for a name should
// rely on Add or Set.
bool HeaderDictionary::ContainsKey(const std::string& name) const { return TryGetValue(name).has_value(); }

std::optional<std::string> HeaderDictionary::TryGetValue(const std::string& name) const {
  std::lock_guard lock(mutex_);
  for (const auto& entry : entries_)
    if (entry.first == name) return entry.second;
  return std::nullopt;
}

bool HeaderDictionary::Remove(const std::string& name) {
  std::lock_guard lock(mutex_);
  auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == name; });
  if (found == entries_.end()) return false;
  // Add and Set keep names unique, so erasing one entry removes the name completely.
  entries_.erase(found);
  return true;
}

std::vector<HeaderDictionary::Entry> HeaderDictionary::Entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::string IdentificationHeaders::GetPlatform() {
  using foundation::application::DeviceType;
  std::string platform;
  auto& factory = foundation::Factory::CommonFactory();
  // A bound IApplicationInfo decides the device type; the system's device family is consulted only
  // without a binding.
  if (factory.IsBindingExist<foundation::application::IApplicationInfo>()) {
    switch (factory.GetInstance<foundation::application::IApplicationInfo>()->DeviceType()) {
      case DeviceType::Desktop: platform = Constants::PlatformDesktop; break;
      case DeviceType::Mobile: platform = Constants::PlatformMobile; break;
      case DeviceType::Xbox: platform = Constants::PlatformXbox; break;
      default: break;
    }
  } else {
    auto family = platform::appmodel::DeviceFamily::Current();
    if (family == Constants::WindowsDesktopFamilyName) platform = Constants::PlatformDesktop;
    else if (family == Constants::WindowsMobileFamilyName) platform = Constants::PlatformMobile;
    else if (family == Constants::WindowsXboxFamilyName) platform = Constants::PlatformXbox;
  }
  // When this throws inside AddHeaders, the collection ends after its first three headers, so the
  // platform header and those behind it stay missing.
  if (platform.empty() && foundation::storage::detail::IsDebuggerAttached())
    throw platform::NotSupportedException("Current type of device is Unsupported. We support only Desktop, Mobile and Xbox");
  return platform;
}

std::string IdentificationHeaders::GetAdvertisingId() {
  try {
    // This platform keeps no advertising id for its users: the read fails like a refused one.
    throw platform::NotSupportedException("There is no advertising id on this platform.");
  } catch (const std::exception&) {
    // Swallowing the exception lets AddHeaders go on: the header is still added, with an empty
    // value.
    return {};
  }
}

platform::async::Task<std::string> IdentificationHeaders::GetDeviceIdAsync() {
  std::string id;
  auto getting = PublisherProvider::Instance()->GetPublisherInformation();
  auto information = co_await getting.ConfigureAwait(false);
  // Without publisher information the id stays empty, and AddHeaders still adds the user header.
  if (information) id = information->DeviceId.ToString();
  co_return id;
}

platform::async::Task<> IdentificationHeaders::AddHeaders(std::shared_ptr<HeaderDictionary> headers) {
  using common::CleanHeaderValue;
  try {
    auto info = foundation::Factory::CommonFactory().GetInstance<foundation::application::IApplicationInfo>();
    auto package = platform::appmodel::Package::Current();
    headers->Add(ApplicationId, CleanHeaderValue(package->Id().FamilyName));
    headers->Add(ApplicationName, CleanHeaderValue(package->DisplayName()));
    headers->Add(Culture, CleanHeaderValue(platform::appmodel::CultureInfo::CurrentUICulture()->Name()));
    headers->Add(Platform, GetPlatform());
    headers->Add(ApplicationVersion, CleanHeaderValue(info->Version()));
    auto reading = GetDeviceIdAsync();
    auto deviceId = co_await reading.ConfigureAwait(false);
    headers->Add(UserId, deviceId);
    headers->Add(Publisher, CleanHeaderValue(package->PublisherDisplayName()));
    headers->Add(AdvertisingId, GetAdvertisingId());
    headers->Add(Os, Constants::VersionWindows10);
  } catch (...) {
    // Add throws for a name already present, so a caller that adds one of these names during the
    // await above ends the collection here, with its own value kept.
    platform::async::ReportUnhandledError(std::current_exception());
  }
}

}  // namespace tarvolin::services::promotion::requests
