/*
 * Checks opening folders and addresses in two layers. The static Launcher functions judge the
 * target first and pass good ones to the installed launcher; XdgLauncher then runs an opener
 * program and turns its exit status into the result. A recording launcher and recording scripts
 * stand in, so no real program is opened.
 */
#include "platform/system/Launcher.h"

#include <gtest/gtest.h>

#include "platform/system/XdgLauncher.h"
#include "tests/platform/system/SystemTestSupport.h"
#include "tests/support/system/RecordingLauncher.h"

namespace platform = tarvolin::platform;
namespace support = tarvolin::testing;
using namespace tarvolin::platform::system;

// A scheme starts with a letter and goes on with letters, digits, '+', '-' or '.' up to the colon.
// This also turns away text like "-n:option", which an opener could take for an option.
TEST(LauncherTests, AcceptsOnlyAddressesWithASchemeAndNoBlanksOrControls) {
  struct Case {
    const char* uri;
    bool launchable;
  };
  const Case cases[] = {
      {"https://example.org/a?b=c", true},
      {"mailto:someone@example.org", true},
      {"ms-windows-store:review?PFN=Tarvolin_1", true},
      {"x+y.z-w:rest", true},
      {"", false},
      {":nothing", false},
      {"no-scheme", false},
      {"-n:option", false},
      {"1http://x", false},
      {"ht tp://x", false},
      {"http://x y", false},
      {"http://x\ny", false},
      {"http://x\x7f", false},
      {"/etc/passwd", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Launcher::IsLaunchableUri(c.uri), c.launchable) << c.uri;
}

TEST(LauncherTests, ForwardsGoodRequestsAndRefusesBadOnesWithoutStartingAnything) {
  support::RecordingLauncher launcher;
  auto folder = support::MakeScratchFolder("out");
  support::WriteFile(folder / "file.zip", "x");

  EXPECT_TRUE(Launcher::LaunchFolderAsync(folder).Get());
  EXPECT_FALSE(Launcher::LaunchFolderAsync(folder / "missing").Get());
  EXPECT_FALSE(Launcher::LaunchFolderAsync(folder / "file.zip").Get());
  EXPECT_FALSE(Launcher::LaunchFolderAsync({}).Get());
  EXPECT_TRUE(Launcher::LaunchUriAsync("https://example.org").Get());
  EXPECT_FALSE(Launcher::LaunchUriAsync("--version").Get());
  // Only the two good targets were recorded; a missing folder, a plain file, an empty path and an
  // address without a scheme were refused before the launcher was asked.
  EXPECT_EQ(launcher.Folders(), std::vector<std::filesystem::path>{folder});
  EXPECT_EQ(launcher.Uris(), std::vector<std::string>{"https://example.org"});

  launcher.SetResult(false);
  EXPECT_FALSE(Launcher::LaunchUriAsync("https://example.org").Get());
}

TEST(LauncherTests, WithoutALauncherNothingIsOpened) {
  auto previous = Launcher::Current();
  Launcher::SetLauncher(nullptr);
  EXPECT_FALSE(Launcher::LaunchFolderAsync(support::TestHome()).Get());
  EXPECT_FALSE(Launcher::LaunchUriAsync("https://example.org").Get());
  // The launcher is shared by the process, so the earlier one is put back for the tests that
  // follow.
  Launcher::SetLauncher(previous);
}

TEST(XdgLauncherTests, HandsTheTargetToTheOpenerAndReportsItsExitStatus) {
  auto folder = support::MakeScratchFolder("bin");
  XdgLauncher good(support::WriteRecordingProgram(folder, "xdg-open").string());
  EXPECT_TRUE(good.LaunchFolderAsync("/tmp/Out dir").Get());
  // The record has one line per argument, so the path with a blank arrived as a single argument;
  // likewise '&' below was not taken up by a shell.
  EXPECT_EQ(support::ReadFile(folder / "xdg-open.args"), "/tmp/Out dir\n");
  EXPECT_TRUE(good.LaunchUriAsync("https://example.org/?a=1&b=2").Get());
  EXPECT_EQ(support::ReadFile(folder / "xdg-open.args"), "https://example.org/?a=1&b=2\n");

  // The address is well formed, so the false result can come only from the opener's exit status,
  // set to 4 here.
  XdgLauncher failing(support::WriteRecordingProgram(folder, "failing-open", 4).string());
  EXPECT_FALSE(failing.LaunchUriAsync("unknown-scheme:x").Get());
}
