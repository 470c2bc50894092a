/*
 * Collects the machine's description in one pass at construction: uname gives the first two
 * strings, files below sysRoot the other three, and the accessors then return stored text without
 * reading again.
 */
#include "platform/system/EasClientDeviceInformation.h"

#include <sys/utsname.h>

#include "platform/system/detail/SysFiles.h"

namespace tarvolin::platform::system {

EasClientDeviceInformation::EasClientDeviceInformation(const std::filesystem::path& sysRoot) {
  struct utsname names {};
  if (::uname(&names) == 0) {
    operatingSystem_ = detail::TrimLine(names.sysname);
    friendlyName_ = detail::TrimLine(names.nodename);
  }
  // Covers both a failed uname and a name that trims to nothing, so the system name is never
  // empty.
  if (operatingSystem_.empty()) operatingSystem_ = "Linux";
  const auto dmi = sysRoot / "class" / "dmi" / "id";
  systemManufacturer_ = detail::ReadTrimmedFile(dmi / "sys_vendor");
  systemProductName_ = detail::ReadTrimmedFile(dmi / "product_name");
  systemSku_ = detail::ReadTrimmedFile(dmi / "product_sku");
}

}  // namespace tarvolin::platform::system
