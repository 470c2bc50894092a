// The kind of device the application runs on, as the family text the application's rules compare
// (message-box button counts, sharing, history restore, the promotion servers' platform header). A
// Linux machine with a screen and keyboard is a desktop; tests set another family to exercise the
// rules for phones and consoles.
#pragma once

#include <optional>
#include <string>

namespace tarvolin::platform::appmodel {

class DeviceFamily {
 public:
  static constexpr const char* Desktop = "Windows.Desktop";
  static constexpr const char* Mobile = "Windows.Mobile";
  static constexpr const char* IoT = "Windows.IoT";
  static constexpr const char* Xbox = "Windows.Xbox";

  /// The family text of this device (the override when one is set). Any thread.
  static std::string Current();
  /// Makes Current() report `family` (any text, also unknown ones); nullopt removes the override.
  static void SetOverride(std::optional<std::string> family);
};

/// Sets a device family for the lifetime of the scope and restores the previous state afterwards.
class DeviceFamilyScope {
 public:
  explicit DeviceFamilyScope(std::string family);
  ~DeviceFamilyScope();
  DeviceFamilyScope(const DeviceFamilyScope&) = delete;
  DeviceFamilyScope& operator=(const DeviceFamilyScope&) = delete;

 private:
  std::optional<std::string> previous_;
};

}  // namespace tarvolin::platform::appmodel
