// EasClientDeviceInformation: what this machine says about itself: the operating system's name (from
// uname: "Linux"), the host name, and the firmware's manufacturer, product name and SKU from
// {sys}/class/dmi/id (trimmed; empty where the firmware gives none or the file can't be read). Read once,
// at construction; the roots can point at a prepared folder tree for tests.
#pragma once

#include <filesystem>
#include <string>

namespace tarvolin::platform::system {

class EasClientDeviceInformation {
 public:
  explicit EasClientDeviceInformation(const std::filesystem::path& sysRoot = "/sys");

  const std::string& OperatingSystem() const noexcept { return operatingSystem_; }
  const std::string& FriendlyName() const noexcept { return friendlyName_; }
  const std::string& SystemManufacturer() const noexcept { return systemManufacturer_; }
  const std::string& SystemProductName() const noexcept { return systemProductName_; }
  const std::string& SystemSku() const noexcept { return systemSku_; }

 private:
  std::string operatingSystem_;
  std::string friendlyName_;
  std::string systemManufacturer_;
  std::string systemProductName_;
  std::string systemSku_;
};

}  // namespace tarvolin::platform::system
