/*
 * Checks how version texts are read and written and which identity a package carries. The version
 * tests are plain tables run through Parse and ToString. The package tests also touch state
 * outside the package object: the TARVOLIN_PACKAGE variable and the process-wide current package.
 * The replacement test ends by putting the built-in package back, because the current package is
 * shared by whatever runs later in the process.
 */
#include <gtest/gtest.h>

#include "platform/appmodel/Package.h"
#include "platform/appmodel/PackageVersion.h"
#include "platform/core/Exceptions.h"
#include "tests/platform/appmodel/EnvironmentScope.h"
#include "tests/support/TestSupport.h"

using namespace tarvolin::platform;
using namespace tarvolin::platform::appmodel;

TEST(PackageVersionTests, ReadsOneToFourPartsAndWritesAllFour) {
  struct Case {
    const char* text;
    PackageVersion expected;
    const char* written;
  };
  const Case cases[] = {
      {"1.0.0.0", {1, 0, 0, 0}, "1.0.0.0"},
      {"1.2.3.4", {1, 2, 3, 4}, "1.2.3.4"},
      {"2.5", {2, 5, 0, 0}, "2.5.0.0"},
      {"7", {7, 0, 0, 0}, "7.0.0.0"},
      {"65535.0.0.65535", {65535, 0, 0, 65535}, "65535.0.0.65535"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto version = PackageVersion::Parse(c.text);
    EXPECT_EQ(version, c.expected);
    EXPECT_EQ(version.ToString(), c.written);
  }
}

TEST(PackageVersionTests, RefusesTextThatIsNotAVersion) {
  // Spaces are not trimmed, so "1.2 " and " 1" fail like an empty part or a fifth one.
  for (const char* text : {"", "1.", ".1", "1..2", "1.2.3.4.5", "65536", "-1", "1.a", "1.2 ", " 1"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(PackageVersion::Parse(text), FormatException);
  }
}

TEST(PackageTests, BuiltInPackageCarriesTheApplicationsIdentity) {
  auto package = Package::CreateDefault();
  EXPECT_EQ(package->DisplayName(), "Tarvolin");
  EXPECT_FALSE(package->PublisherDisplayName().empty());
  EXPECT_FALSE(package->Id().Name.empty());
  EXPECT_EQ(package->Id().FamilyName, package->Id().Name + "_" + package->Id().PublisherId);
  EXPECT_EQ(package->Id().Version, PackageVersion::Parse(TARVOLIN_TEST_VERSION));
  EXPECT_EQ(package->DefaultLanguage(), "en");
}

TEST(PackageTests, InstalledLocationFollowsThePackageDirVariable) {
  tarvolin::testing::EnvironmentScope environment;
  auto folder = tarvolin::testing::MakeScratchFolder("package");
  auto package = Package::CreateDefault();
  environment.Set("TARVOLIN_PACKAGE", folder.string());
  EXPECT_EQ(package->InstalledLocation(), folder);

  // The same package object now answers with the folder set at build time, so the variable is read
  // at each call and not when the package is created.
  environment.Set("TARVOLIN_PACKAGE", std::nullopt);
  EXPECT_EQ(package->InstalledLocation(), std::filesystem::path(TARVOLIN_TEST_PACKAGE_DIR));
}

TEST(PackageTests, CurrentPackageCanBeReplacedAndRestored) {
  auto builtIn = Package::Current();
  EXPECT_EQ(Package::Current(), builtIn);

  PackageId id{"Test.App", {3, 1, 0, 7}, "CN=Test", "abc", "Test.App_abc"};
  auto replacement = std::make_shared<const Package>(id, "Test", "Tester", "/nonexistent");
  auto previous = Package::SetCurrent(replacement);
  EXPECT_EQ(previous, builtIn);
  EXPECT_EQ(Package::Current()->Id().Version.ToString(), "3.1.0.7");

  // A null package stands for the built-in one.
  Package::SetCurrent(nullptr);
  EXPECT_EQ(Package::Current()->DisplayName(), "Tarvolin");
}
