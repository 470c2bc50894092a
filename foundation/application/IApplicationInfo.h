// What the application is and how it has been run: version, names, store link, the kind of device, and
// the run history (install date, date of the last version change, first run and first run of a new
// version). Bound in the factory as a single instance; everything but the internal name is fixed once
// the object exists.
#pragma once

#include <string>

#include "foundation/application/DeviceType.h"
#include "platform/core/DateTime.h"

namespace tarvolin::foundation::application {

class IApplicationInfo {
 public:
  virtual ~IApplicationInfo() = default;

  /// The package version, four numbers joined by "." ("1.2.3.0").
  virtual std::string Version() const = 0;
  virtual std::string ProductId() const = 0;
  virtual std::string ProductName() const = 0;
  /// The name the application reports itself under (error reports, sharing, folder names). Any thread.
  virtual std::string ApplicationInternalName() const = 0;
  virtual void SetApplicationInternalName(std::string name) = 0;
  virtual std::string PublisherName() const = 0;
  virtual std::string StoreLink() const = 0;
  virtual application::DeviceType DeviceType() const = 0;
  /// UTC time of the application's first run.
  virtual platform::DateTime InstallDate() const = 0;
  /// UTC time of the first run of the current version.
  virtual platform::DateTime LastUpdateDate() const = 0;
  /// True during the first run of a version other than the last one run (the very first run included).
  virtual bool IsApplicationUpdated() const = 0;
  /// True during the run in which no earlier run had recorded its version.
  virtual bool IsApplicaitionFirstRun() const = 0;
};

}  // namespace tarvolin::foundation::application
