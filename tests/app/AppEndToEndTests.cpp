// The application as a person uses it: the real binary in a pseudo-terminal, driven by keys, its
// screen read back, on archives made by the usual outside tools, and the results checked on disk.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/archive/ArchivePasswordCallback.h"
#include "platform/async/Task.h"
#include "platform/core/AsyncStatus.h"
#include "platform/storage/AppDataPaths.h"
#include "tests/platform/archive/ArchiveTestSupport.h"
#include "tests/support/PtyApp.h"
#include "tests/support/TestSupport.h"

namespace tarvolin::testing {
namespace {

namespace fs = std::filesystem;
namespace engine = platform::archive;
using archive::HasTool;
using archive::Shell;
using archive::Snapshot;

// The sample a person packs or unpacks: a file at the top, and a folder with a file and a sub-folder.
void MakeSample(const fs::path& root) {
  WriteFile(root / "readme.txt", "hello\n");
  WriteFile(root / "docs" / "blob.bin", SampleData(150000, 7));
  WriteFile(root / "docs" / "deep" / "x.txt", "deep\n");
}

// The page is idle: its busy ring is gone.
bool Idle(const TerminalScreen& screen) {
  for (const char* ring : {"\u25D0", "\u25D1", "\u25D2", "\u25D3"})
    if (screen.Contains(ring)) return false;
  return true;
}

// The folders directly in `folder` that were not in `before`.
std::vector<fs::path> NewFolders(const fs::path& folder, const std::vector<fs::path>& before) {
  std::vector<fs::path> found;
  if (!fs::exists(folder)) return found;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_directory() && std::find(before.begin(), before.end(), entry.path()) == before.end())
      found.push_back(entry.path());
  return found;
}

// The packing page first offers to choose an output folder instead of the download area; cancelling
// the picker keeps the download area.
::testing::AssertionResult KeepTheDownloadArea(PtyApp& app) {
  auto failed = [&app](const char* step) { return ::testing::AssertionFailure() << step << "\n" << app.Screen().Text(); };
  if (!app.WaitForScreen("Until you choose an output folder")) return failed("no output folder notice");
  if (!app.WaitForFocus("OK")) return failed("the notice's OK not focused");
  // Only its button closes the notice: the key line offers Enter, not Esc, and nothing of the page's.
  if (!app.WaitForScreen("Enter press · Ctrl+Q quit")) return failed("the notice's keys not on the key line");
  if (app.Screen().Contains("Esc close") || app.Screen().Contains("F5 pack")) return failed("keys the notice does not take offered");
  app.Send(keys::Enter);
  if (!app.WaitForScreen("Select Folder")) return failed("no folder picker");
  if (!app.WaitForFocus("../")) return failed("the picker not focused");
  app.Send("\x1b");
  if (!app.WaitForScreenWithout("Select Folder")) return failed("the picker stayed");
  return ::testing::AssertionSuccess();
}

class AppEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = TestHome() / "home";
    fs::create_directories(home_);
  }
  PtyApp::Options Run(std::vector<std::string> arguments, int rows = 24, int columns = 80) const {
    return {std::move(arguments), rows, columns, home_, {}};
  }
  fs::path Downloads() const { return home_ / "Downloads" / "Tarvolin"; }

  fs::path home_;
};

TEST_F(AppEndToEndTest, AnArchiveOpenedFromTheCommandLineIsUnpackedBrowsedAndASelectedFileExtractedAgain) {
  struct Case {
    const char* name;
    const char* tool;
    const char* command;  // run in the sample folder, writes ../<archive>
    const char* archive;
    int rows, columns;
  };
  const std::vector<Case> cases = {
      {"Info-ZIP zip", "zip", "zip -qr ../sample.zip .", "sample.zip", 24, 80},
      {"7-Zip", "7zz", "7zz a -bd ../sample.7z . >/dev/null", "sample.7z", 30, 100},
      {"GNU tar and gzip", "tar", "tar czf ../sample.tar.gz .", "sample.tar.gz", 24, 80},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!HasTool(c.tool)) {
      std::printf("skipping %s: %s is not installed\n", c.name, c.tool);
      continue;
    }
    auto work = MakeScratchFolder(std::string("work-") + c.tool);
    MakeSample(work / "sample");
    // Noon, so that the day is the same in every time zone the test may run in.
    ASSERT_EQ(Shell(work / "sample", "touch -d '2001-02-03 12:00 UTC' readme.txt"), 0);
    ASSERT_EQ(Shell(work / "sample", c.command), 0);
    // Each archive as at a first start: no output folder chosen, no history.
    fs::remove_all(home_ / "Downloads");
    fs::remove_all(TestHome() / "Settings");
    fs::remove_all(TestHome() / "LocalState");

    PtyApp app(TARVOLIN_APP_BINARY, Run({(work / c.archive).string()}, c.rows, c.columns));
    ASSERT_TRUE(app.Started());
    // Opening it unpacks it at once; the message has the focus, so Enter closes it.
    ASSERT_TRUE(app.WaitForScreen("The files were unpacked to")) << app.Screen().Text();
    ASSERT_TRUE(app.WaitForFocus("OK")) << app.Screen().Text();
    // While the message is up, the key line offers only what works in it, and nothing says "here"
    // where no pointer can press.
    EXPECT_TRUE(app.WaitForScreen("Esc close")) << app.Screen().Text();
    EXPECT_FALSE(app.Screen().Contains("F6 select mode")) << app.Screen().Text();
    EXPECT_FALSE(app.Screen().Contains("Press here")) << app.Screen().Text();
    auto first = NewFolders(Downloads(), {});
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(Snapshot(first[0]), Snapshot(work / "sample"));

    // The archive stays open on its page: enter the folder, select one file.
    app.Send(keys::Enter);
    ASSERT_TRUE(app.WaitForFocus("docs/")) << app.Screen().Text();
    // A file's row shows when it was changed, where the row has room for it beside the name; at 80
    // columns, beside the output folder's panel, it has not, and the name stays whole.
    if (c.columns >= 100) {
      EXPECT_TRUE(app.WaitForScreen("03 Feb 2001 12:00 readme.txt")) << app.Screen().Text();
    } else {
      EXPECT_FALSE(app.Screen().Contains("2001")) << app.Screen().Text();
    }
    EXPECT_TRUE(app.Screen().Contains("readme.txt")) << app.Screen().Text();
    app.Send(keys::Enter);
    ASSERT_TRUE(app.WaitForScreen(std::string(c.archive) + "/docs")) << app.Screen().Text();
    ASSERT_TRUE(app.WaitForFocus("deep/")) << app.Screen().Text();
    EXPECT_TRUE(app.Screen().Contains("Enter open folder")) << app.Screen().Text();
    app.Send(keys::F6);
    // One button stands for Ctrl+A at a time: Select all, until everything is selected.
    ASSERT_TRUE(app.WaitForScreen("Ctrl+A Select all")) << app.Screen().Text();
    EXPECT_FALSE(app.Screen().Contains("Clear selection")) << app.Screen().Text();
    // In the selection mode the key line says what Enter does then.
    EXPECT_TRUE(app.WaitForScreen("Enter select")) << app.Screen().Text();
    EXPECT_FALSE(app.Screen().Contains("Enter open folder")) << app.Screen().Text();
    ASSERT_TRUE(app.MoveFocusTo(keys::Down, "blob.bin")) << app.Screen().Text();
    app.Send(keys::Space);

    // Again into a new sub-folder of the output folder, its own even within the same second; the
    // first run's files stay as they were.
    app.Send(keys::F5);
    ASSERT_TRUE(app.WaitForScreen("The files were unpacked to")) << app.Screen().Text();
    auto second = NewFolders(Downloads(), first);
    ASSERT_EQ(second.size(), 1u) << app.Screen().Text();
    // Only the selected file, with its folder, byte for byte.
    std::map<std::string, std::string> selected = {
        {"docs", "<dir>"}, {"docs/blob.bin", archive::Digest(ReadFile(work / "sample" / "docs" / "blob.bin"))}};
    EXPECT_EQ(Snapshot(second[0]), selected);
    EXPECT_EQ(ReadFile(second[0] / "docs" / "blob.bin"), ReadFile(work / "sample" / "docs" / "blob.bin"));
    EXPECT_EQ(Snapshot(first[0]), Snapshot(work / "sample"));
    // The message names the sub-folder the file went to, and has the focus; once the run is over
    // there is nothing to stop.
    EXPECT_TRUE(app.WaitForScreen("Tarvolin/" + second[0].filename().string().substr(0, 7))) << app.Screen().Text();
    ASSERT_TRUE(app.WaitForFocus("OK")) << app.Screen().Text();
    EXPECT_TRUE(app.WaitForScreenWithout("F8 Stop")) << app.Screen().Text();

    app.Send(keys::CtrlQ);
    EXPECT_EQ(app.Finish(), 0);
  }
}

// The application's own diagnostics (here the engine's reason for an archive it cannot open) are
// written to standard error, which is the terminal the page is drawn on: while the page holds the
// screen they go to the page's message and the error log, never across the page.
TEST_F(AppEndToEndTest, DiagnosticsWhileThePageHoldsTheScreenGoToThePageAndTheErrorLogNotAcrossIt) {
  auto work = MakeScratchFolder("diagnostics");
  WriteFile(work / "names.tar.xz", std::string(4096, 'x'));
  PtyApp app(TARVOLIN_APP_BINARY, Run({(work / "names.tar.xz").string()}, 24, 120));
  ASSERT_TRUE(app.Started());
  ASSERT_TRUE(app.WaitForScreen("Cannot open names.tar.xz")) << app.Screen().Text();
  app.Send(keys::CtrlQ);
  EXPECT_EQ(app.Finish(), 0);
  EXPECT_EQ(app.Output().find("tarvolin: cannot open"), std::string::npos) << app.Output();
  std::string logged;
  auto exceptions = platform::storage::AppDataPaths::LocalFolder() / "Exceptions";
  if (fs::exists(exceptions))
    for (const auto& record : fs::directory_iterator(exceptions)) logged += ReadFile(record.path());
  EXPECT_NE(logged.find("tarvolin: cannot open names.tar.xz"), std::string::npos) << logged;
}

// A damaged archive's run says so in its own message; the lines that record its damaged entries in
// the log are kept there and not said a second time (nor with the archive's name changed).
TEST_F(AppEndToEndTest, ADamagedArchiveIsSaidOnceAndItsRecordGoesToTheErrorLogOnly) {
  auto work = MakeScratchFolder("damaged");
  WriteFile(work / "src" / "a.bin", SampleData(300000, 7));
  WriteFile(work / "src" / "b.txt", "b\n");
  ASSERT_EQ(Shell(work, "tar czf cut.tar.gz src"), 0);
  fs::resize_file(work / "cut.tar.gz", fs::file_size(work / "cut.tar.gz") / 2);
  PtyApp app(TARVOLIN_APP_BINARY, Run({(work / "cut.tar.gz").string()}, 24, 120));
  ASSERT_TRUE(app.Started());
  ASSERT_TRUE(app.WaitForScreen("The archive is damaged or ends early")) << app.Screen().Text();
  app.Send(keys::CtrlQ);
  EXPECT_EQ(app.Finish(), 0);
  EXPECT_EQ(app.Output().find("Cut.tar.gz"), std::string::npos) << app.Output();
  EXPECT_EQ(app.Output().find("in the error log"), std::string::npos) << app.Output();
  std::string logged;
  auto exceptions = platform::storage::AppDataPaths::LocalFolder() / "Exceptions";
  if (fs::exists(exceptions))
    for (const auto& record : fs::directory_iterator(exceptions)) logged += ReadFile(record.path());
  EXPECT_NE(logged.find("tarvolin: damaged archive cut.tar.gz, it ends early; 1 entry was unpacked whole"),
            std::string::npos) << logged;
  EXPECT_NE(logged.find("tarvolin: not unpacked, damaged: src/a.bin"), std::string::npos) << logged;
}

TEST_F(AppEndToEndTest, StartedThroughTimeoutTheScreenShowsAndKeysWork) {
  // `timeout`, started from a shell, runs its program in a process group of its own, off the terminal's
  // foreground: a screen program that changes the terminal's modes from there is stopped before it
  // draws anything.
  if (!HasTool("timeout")) GTEST_SKIP() << "timeout is not installed";
  auto options = Run({});
  options.Wrapper = {"/bin/sh", "-c", "timeout 120 \"$@\"; exit $?", "sh"};
  PtyApp app(TARVOLIN_APP_BINARY, options);
  ASSERT_TRUE(app.Started());
  ASSERT_TRUE(app.WaitForScreen("What would you like to do?")) << app.Screen().Text();
  app.Send(keys::CtrlQ);
  EXPECT_EQ(app.Finish(), 0);
}

TEST_F(AppEndToEndTest, FilesAndAFolderArePackedWithAPasswordFromTheStartPageAndBothRunsAreInTheRecentList) {
  auto work = MakeScratchFolder("work");
  MakeSample(work / "sample");
  ASSERT_EQ(Shell(work / "sample", "zip -qr ../opened.zip . || tar cf ../opened.zip --format=zip . 2>/dev/null"), 0)
      << "needs zip";
  WriteFile(home_ / "a.txt", "first file\n");
  WriteFile(home_ / "b.txt", SampleData(4000, 3));
  WriteFile(home_ / "photos" / "p1.bin", SampleData(70000, 5));

  {
    // An unpack from the command line, then back to the start page: the run is already listed. The
    // first Escape closes only the completion message; the second leaves the page.
    PtyApp app(TARVOLIN_APP_BINARY, Run({(work / "opened.zip").string()}));
    ASSERT_TRUE(app.WaitForScreen("The files were unpacked to")) << app.Screen().Text();
    app.Send("\x1b");
    ASSERT_TRUE(app.WaitForScreenWithout("The files were unpacked to")) << app.Screen().Text();
    // The screen may be read halfway through drawing the page without the message: its button comes.
    EXPECT_TRUE(app.WaitForScreen("F5 Start")) << app.Screen().Text();
    app.Send("\x1b");
    ASSERT_TRUE(app.WaitForScreen("What would you like to do?")) << app.Screen().Text();
    ASSERT_TRUE(app.WaitForScreen("opened.zip")) << app.Screen().Text();

    // Pack two files and a folder. F2 typed twice: the packing page, and at once its file picker,
    // which keeps the keys while the page puts up its own question beneath it.
    app.Send(std::string(keys::F2) + keys::F2);
    ASSERT_TRUE(app.WaitForScreen("Open files")) << app.Screen().Text();
    ASSERT_TRUE(app.WaitForFocus("../")) << app.Screen().Text();
    app.Send("\x1b");
    ASSERT_TRUE(KeepTheDownloadArea(app));
    ASSERT_TRUE(app.WaitForScreen("F2 Add file")) << app.Screen().Text();
    // The items come as a person pastes (or drops) their paths over the list.
    app.Send("\x1b[<35;10;7M");
    app.Send("\x1b[200~" + (home_ / "a.txt").string() + "\n" + (home_ / "b.txt").string() + "\n" +
             (home_ / "photos").string() + "\x1b[201~");
    ASSERT_TRUE(app.WaitForScreen("photos/")) << app.Screen().Text();
    ASSERT_TRUE(app.WaitForScreen("b.txt")) << app.Screen().Text();
    ASSERT_TRUE(app.WaitUntil(Idle)) << app.Screen().Text();

    // With a password (asked twice), which makes it a ZIP.
    app.Send(keys::F7);
    ASSERT_TRUE(app.WaitForScreen("[x] F7")) << app.Screen().Text();
    app.Send(keys::F5);
    ASSERT_TRUE(app.WaitForScreen("Repeat the password")) << app.Screen().Text();
    const std::string dots = "\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF";
    app.Send("s3cret");
    ASSERT_TRUE(app.WaitForScreen(dots)) << app.Screen().Text();
    app.Send(keys::Tab);
    app.Send("s3cret");
    // Both boxes show the password, one above the other.
    ASSERT_TRUE(app.WaitUntil([&dots](const TerminalScreen& screen) {
      for (int row = 0; row + 1 < screen.Rows(); ++row)
        if (screen.Row(row).find(dots) != std::string::npos && screen.Row(row + 1).find(dots) != std::string::npos)
          return true;
      return false;
    })) << app.Screen().Text();
    app.Send(keys::Enter);  // to the OK button
    ASSERT_TRUE(app.WaitForFocus("OK")) << app.Screen().Text();
    app.Send(keys::Enter);
    ASSERT_TRUE(app.WaitForScreen("Your archive was saved to")) << app.Screen().Text();
    ASSERT_TRUE(app.WaitForFocus("OK")) << app.Screen().Text();
    app.Send("\x1b");  // closes the message, and only the message
    ASSERT_TRUE(app.WaitForScreenWithout("Your archive was saved to")) << app.Screen().Text();
    // As above: the screen may be read halfway through drawing the page without the message.
    EXPECT_TRUE(app.WaitForScreen("F5 Pack")) << app.Screen().Text();
    app.Send("\x1b");
    ASSERT_TRUE(app.WaitForScreen("What would you like to do?")) << app.Screen().Text();
    app.Send(keys::CtrlQ);
    EXPECT_EQ(app.Finish(), 0);
  }

  std::vector<fs::path> zips;
  for (const auto& entry : fs::directory_iterator(Downloads()))
    if (entry.path().extension() == ".zip") zips.push_back(entry.path());
  ASSERT_EQ(zips.size(), 1u);
  auto packed = zips[0];
  std::map<std::string, std::string> expected = {
      {"a.txt", archive::Digest(ReadFile(home_ / "a.txt"))},
      {"b.txt", archive::Digest(ReadFile(home_ / "b.txt"))},
      {"photos", "<dir>"},
      {"photos/p1.bin", archive::Digest(ReadFile(home_ / "photos" / "p1.bin"))},
  };
  {
    // The engine reads it back only with the password.
    auto callback = std::make_shared<engine::ArchivePasswordCallback>();
    callback->AddPasswordAsked([] { return platform::async::Task<std::string>::FromResult("s3cret"); });
    auto opened = archive::OpenFile(packed, callback);
    ASSERT_EQ(opened.status, platform::AsyncStatus::Completed);
    auto dest = MakeScratchFolder("engine");
    ASSERT_EQ(archive::RunToEnd(archive::UnpackOp(opened.archive, dest)), platform::AsyncStatus::Completed);
    EXPECT_EQ(Snapshot(dest), expected);
  }
  if (HasTool("unzip")) {
    auto dest = MakeScratchFolder("unzip");
    EXPECT_EQ(Shell(dest, "unzip -q -P s3cret '" + packed.string() + "'"), 0);
    EXPECT_EQ(Snapshot(dest), expected);
    EXPECT_NE(Shell(MakeScratchFolder("nopassword"), "unzip -q -P wrong '" + packed.string() + "' 2>/dev/null"), 0);
  }

  // The next start lists both runs.
  PtyApp again(TARVOLIN_APP_BINARY, Run({}, 30, 100));
  ASSERT_TRUE(again.WaitForScreen("What would you like to do?")) << again.Screen().Text();
  ASSERT_TRUE(again.WaitForScreen(packed.filename().string())) << again.Screen().Text();
  EXPECT_TRUE(again.WaitForScreen("opened.zip")) << again.Screen().Text();
  again.Send(keys::CtrlQ);
  EXPECT_EQ(again.Finish(), 0);
}

TEST_F(AppEndToEndTest, WhatTheProgramLogsNeverLandsOnTheScreenAndEveryFrameStaysWhole) {
  auto work = MakeScratchFolder("logged");
  WriteFile(work / "ok.txt", "fine\n");
  WriteFile(work / "outside.txt", "outside\n");
  // An archive with an entry named by its absolute path, which an unpack skips as unsafe (and logs).
  ASSERT_EQ(Shell(work, "tar -cPf evil.tar ok.txt '" + (work / "outside.txt").string() + "'"), 0);
  WriteFile(work / "notarchive.zip", "not an archive\n");
  // The title bar's row and the page's path row are where they belong: nothing scrolled the screen.
  auto whole = [](const TerminalScreen& screen, const std::string& second) {
    return screen.Row(0).rfind("\u2190 Back (Esc)", 0) == 0 && screen.Row(1).find(second) != std::string::npos;
  };
  {
    PtyApp app(TARVOLIN_APP_BINARY, Run({(work / "evil.tar").string()}));
    ASSERT_TRUE(app.WaitForScreen("Entries skipped as unsafe: 1")) << app.Screen().Text();
    app.Send(keys::Enter);
    ASSERT_TRUE(app.WaitForScreenWithout("The files were unpacked to")) << app.Screen().Text();
    ASSERT_TRUE(app.WaitUntil([&](const TerminalScreen& screen) { return whole(screen, "evil.tar"); }))
        << app.Screen().Text();
    EXPECT_EQ(app.Output().find("skipped an unsafe entry"), std::string::npos) << "the log reached the screen";
    app.Send(keys::CtrlQ);
    EXPECT_EQ(app.Finish(), 0);
  }
  {
    PtyApp app(TARVOLIN_APP_BINARY, Run({(work / "notarchive.zip").string()}));
    // The start page says so in a toast; its busy ring is gone and its rows are in place.
    ASSERT_TRUE(app.WaitForScreen("The archive cannot be opened")) << app.Screen().Text();
    ASSERT_TRUE(app.WaitForScreen("What would you like to do?")) << app.Screen().Text();
    ASSERT_TRUE(app.WaitUntil(Idle)) << app.Screen().Text();
    EXPECT_TRUE(app.Screen().Row(0).rfind(" Tarvolin", 0) == 0) << app.Screen().Text();
    EXPECT_EQ(app.Output().find("tarvolin: cannot open"), std::string::npos) << "the log reached the screen";
    app.Send(keys::CtrlQ);
    EXPECT_EQ(app.Finish(), 0);
  }
}

TEST_F(AppEndToEndTest, APackingListIsNeverLeftWithoutAskingAndEscCancelsThePasswordDialog) {
  WriteFile(home_ / "a.txt", "first file\n");
  PtyApp app(TARVOLIN_APP_BINARY, Run({(home_ / "a.txt").string()}));
  ASSERT_TRUE(KeepTheDownloadArea(app));
  ASSERT_TRUE(app.WaitForScreen("a.txt")) << app.Screen().Text();
  ASSERT_TRUE(app.WaitUntil(Idle)) << app.Screen().Text();

  // The password dialog: Esc in its box cancels it at once; nothing is packed.
  app.Send(keys::F7);
  ASSERT_TRUE(app.WaitForScreen("[x] F7")) << app.Screen().Text();
  app.Send(keys::F5);
  ASSERT_TRUE(app.WaitForScreen("Repeat the password")) << app.Screen().Text();
  app.Send("abc");
  app.Send("\x1b");
  ASSERT_TRUE(app.WaitForScreenWithout("Repeat the password")) << app.Screen().Text();
  ASSERT_TRUE(app.WaitForScreen("F5 Pack")) << app.Screen().Text();
  EXPECT_FALSE(fs::exists(Downloads() / "a.zip"));

  // Esc on the page asks before the list is lost; Esc on the question keeps the page and its list.
  app.Send("\x1b");
  ASSERT_TRUE(app.WaitForScreen("The list of items to pack will be lost")) << app.Screen().Text();
  app.Send("\x1b");
  ASSERT_TRUE(app.WaitForScreenWithout("The list of items to pack will be lost")) << app.Screen().Text();
  EXPECT_TRUE(app.Screen().Contains("a.txt")) << app.Screen().Text();
  EXPECT_FALSE(app.Screen().Contains("What would you like to do?")) << app.Screen().Text();
  // Yes leaves.
  app.Send("\x1b");
  ASSERT_TRUE(app.WaitForScreen("The list of items to pack will be lost")) << app.Screen().Text();
  ASSERT_TRUE(app.WaitForFocus("Yes")) << app.Screen().Text();
  app.Send(keys::Enter);
  ASSERT_TRUE(app.WaitForScreen("What would you like to do?")) << app.Screen().Text();
  app.Send(keys::CtrlQ);
  EXPECT_EQ(app.Finish(), 0);
}

TEST_F(AppEndToEndTest, AResizeAndCtrlLDrawTheWholeScreenAgain) {
  PtyApp app(TARVOLIN_APP_BINARY, Run({}, 30, 100));
  ASSERT_TRUE(app.WaitForScreen("What would you like to do?")) << app.Screen().Text();
  app.ReadUntil("\x1b[2J");  // the first frame's clear, before anything was asked
  for (auto [rows, columns] : {std::pair{24, 80}, std::pair{30, 100}}) {
    app.Resize(rows, columns);  // the terminal tells the program (SIGWINCH)
    // Everything is drawn anew: the screen is cleared first, then the title and the start row.
    ASSERT_TRUE(app.ReadUntil("\x1b[2J")) << app.Screen().Text();
    ASSERT_TRUE(app.WaitForScreen("What would you like to do?")) << app.Screen().Text();
    EXPECT_TRUE(app.Screen().Contains("Tarvolin")) << app.Screen().Text();
  }
  // Ctrl+L clears and draws everything again, as in every terminal program.
  app.Send("\x0c");
  ASSERT_TRUE(app.ReadUntil("\x1b[2J")) << app.Screen().Text();
  ASSERT_TRUE(app.WaitForScreen("What would you like to do?")) << app.Screen().Text();
  app.Send(keys::CtrlQ);
  EXPECT_EQ(app.Finish(), 0);
}

TEST_F(AppEndToEndTest, ClosingDuringAPackAsksFirstAndTheSessionEndingItLeavesNoArchiveOrEngineFolder) {
  auto big = home_ / "big";
  for (int i = 0; i < 6; ++i) WriteFile(big / ("part" + std::to_string(i) + ".bin"), SampleData(32u << 20, i));
  auto temporary = MakeScratchFolder("tmp");
  const char* saved = std::getenv("TMPDIR");
  std::string previous = saved ? saved : "";
  ::setenv("TMPDIR", temporary.c_str(), 1);
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGHUP");
    PtyApp app(TARVOLIN_APP_BINARY, Run({big.string()}));
    ASSERT_TRUE(KeepTheDownloadArea(app));
    ASSERT_TRUE(app.WaitForScreen("big/")) << app.Screen().Text();
    app.Send(keys::F5);
    ASSERT_TRUE(app.WaitForScreen("F8 Stop")) << app.Screen().Text();
    // Closing asks what leaving the page asks; No keeps the run going.
    app.Send(keys::CtrlQ);
    ASSERT_TRUE(app.WaitForScreen("The operation is still running")) << app.Screen().Text();
    app.Send("\x1b");
    ASSERT_TRUE(app.WaitForScreenWithout("The operation is still running")) << app.Screen().Text();
    ASSERT_TRUE(app.WaitForScreen("F8 Stop")) << app.Screen().Text();
    // The session ends the process mid-run: the run is stopped and cleaned up before the exit.
    ::kill(app.Pid(), signal);
    EXPECT_EQ(app.Finish(), 0) << app.Screen().Text();
    std::vector<std::string> left;
    if (fs::exists(Downloads()))
      for (const auto& e : fs::directory_iterator(Downloads())) left.push_back(e.path().filename().string());
    EXPECT_TRUE(left.empty()) << left.front();
    EXPECT_TRUE(fs::is_empty(temporary)) << fs::directory_iterator(temporary)->path();
  }
  if (saved) ::setenv("TMPDIR", previous.c_str(), 1);
  else ::unsetenv("TMPDIR");
}

}  // namespace
}  // namespace tarvolin::testing
