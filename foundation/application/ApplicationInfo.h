// The application information of the running package. Construction reads the package identity and the
// device family, and advances the run history kept in the local settings once per process: the install
// date is recorded on the first run, and a version other than the last one run (an upgrade or a
// downgrade) records a new update date and marks this run as updated. Dates are stored as tick counts
// (100-nanosecond units since the start of year 1) of UTC times; the current time comes from the
// application's clock.
//
// The settings go through the IStorageProvider bound in the factory; a stored value that cannot be
// read (missing, of another type, or a tick count outside the calendar) counts as missing.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "foundation/application/IApplicationInfo.h"

namespace tarvolin::foundation::application {

class ApplicationInfo : public IApplicationInfo {
 public:
  static constexpr const char* InstallDateStorageKey = "ApplicationInstallDate";
  static constexpr const char* LastUpdateDateStorageKey = "LastApplicationUpdateDate";
  static constexpr const char* LastApplicationRunVersion = "LastApplicationRunVersion";
  static constexpr const char* StoreLinkPrefix = "ms-windows-store:PDP?PFN=";

  /// Runs on the thread of the first request to the factory; fails when no IStorageProvider is bound.
  ApplicationInfo();

  std::string Version() const override { return version_; }
  std::string ProductId() const override { return productId_; }
  std::string ProductName() const override { return productName_; }
  std::string ApplicationInternalName() const override;
  void SetApplicationInternalName(std::string name) override;
  std::string PublisherName() const override { return publisherName_; }
  std::string StoreLink() const override { return storeLink_; }
  application::DeviceType DeviceType() const override { return deviceType_; }
  platform::DateTime InstallDate() const override { return installDate_; }
  platform::DateTime LastUpdateDate() const override { return lastUpdateDate_; }
  bool IsApplicationUpdated() const override { return isApplicationUpdated_; }
  bool IsApplicaitionFirstRun() const override { return isApplicaitionFirstRun_; }

  /// The device type of a device family text; unknown texts are desktops.
  static application::DeviceType DeviceTypeOf(const std::string& deviceFamily);

  /// Tick count of a UTC time, and the UTC time of a tick count (nullopt outside the clock's range).
  static std::int64_t ToTicks(platform::DateTime::TimePoint utc);
  static std::optional<platform::DateTime> FromTicks(std::int64_t ticks);

 private:
  application::DeviceType GetDeviceType() const;
  void CheckVersionStatistics();
  platform::DateTime ReadOrInitializeDefaultDate(const std::string& storageKey);

  mutable std::mutex nameMutex_;
  std::string applicationInternalName_;
  std::string productId_;
  std::string productName_;
  std::string storeLink_;
  std::string version_;
  std::string publisherName_;
  bool isApplicaitionFirstRun_ = false;
  bool isApplicationUpdated_ = false;
  platform::DateTime installDate_;
  platform::DateTime lastUpdateDate_;
  application::DeviceType deviceType_ = application::DeviceType::Desktop;
};

}  // namespace tarvolin::foundation::application
