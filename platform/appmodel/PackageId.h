// Who the installed application is: its identity name, version, publisher and the family name that
// store links and the promotion servers use to recognise it across versions.
#pragma once

#include <string>

#include "platform/appmodel/PackageVersion.h"

namespace tarvolin::platform::appmodel {

struct PackageId {
  std::string Name;
  PackageVersion Version;
  std::string Publisher;
  std::string PublisherId;
  /// Name and publisher id joined by "_"; stays the same across versions.
  std::string FamilyName;
};

}  // namespace tarvolin::platform::appmodel
