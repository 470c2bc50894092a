/*
 * Checks the reported device family and its process-wide override, set either by a nested
 * DeviceFamilyScope or directly.
 */
#include <gtest/gtest.h>

#include "platform/appmodel/DeviceFamily.h"

using namespace tarvolin::platform::appmodel;

TEST(DeviceFamilyTests, ALinuxMachineIsADesktop) { EXPECT_EQ(DeviceFamily::Current(), "Windows.Desktop"); }

TEST(DeviceFamilyTests, ScopesOverrideTheFamilyAndRestoreTheOuterOne) {
  {
    DeviceFamilyScope mobile(DeviceFamily::Mobile);
    EXPECT_EQ(DeviceFamily::Current(), "Windows.Mobile");
    {
      // The name need not be a known family. Leaving this block brings back the outer scope's
      // mobile value, not the desktop default.
      DeviceFamilyScope unknown("Something.Else");
      EXPECT_EQ(DeviceFamily::Current(), "Something.Else");
    }
    EXPECT_EQ(DeviceFamily::Current(), "Windows.Mobile");
  }
  EXPECT_EQ(DeviceFamily::Current(), DeviceFamily::Desktop);

  DeviceFamily::SetOverride(std::string(DeviceFamily::Xbox));
  EXPECT_EQ(DeviceFamily::Current(), "Windows.Xbox");
  // A direct override has no scope to undo it, so it must be cleared by hand or later tests would
  // see it.
  DeviceFamily::SetOverride(std::nullopt);
  EXPECT_EQ(DeviceFamily::Current(), DeviceFamily::Desktop);
}
