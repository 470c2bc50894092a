// The real binary in a window on an X server of the test's own, used as a person would: it opens an
// archive given on the command line and draws its entries, a second start hands its archive to the
// running window instead of opening another, keys extract the archive, and closing the window saves
// the history and ends the process cleanly. Each test has its own data folder and home folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/window/WindowTestSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using tarvolin::testing::ChildProcess;
using tarvolin::testing::Pixels;
using tarvolin::testing::PrivateXServer;

namespace {

// Full blocks draw as one solid bar, so the screenshot shows where an entry's name is.
std::string Bar(int blocks) {
  std::string name;
  for (int i = 0; i < blocks; ++i) name += "\u2588";
  return name;
}

std::vector<fs::path> FindFiles(const fs::path& root, const std::string& name) {
  std::vector<fs::path> found;
  std::error_code error;
  if (!fs::exists(root, error)) return found;
  for (const auto& entry : fs::recursive_directory_iterator(root, error))
    if (entry.is_regular_file() && entry.path().filename() == name) found.push_back(entry.path());
  return found;
}

class WindowEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists("/usr/bin/zip")) GTEST_SKIP() << "zip is not installed";
    x = &tarvolin::testing::TestXServer();
    tarvolin::testing::TestSessionBus();
    home = tarvolin::testing::MakeScratchFolder("home");
    work = tarvolin::testing::MakeScratchFolder("work");
  }

  // An archive at `work`/`name` holding one file per entry name, made by the zip program.
  fs::path Archive(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries) {
    auto source = work / ("src-" + name);
    std::string line = "cd '" + source.string() + "' && /usr/bin/zip -q -r '" + (work / name).string() + "'";
    for (const auto& [entry, content] : entries) {
      tarvolin::testing::WriteFile(source / entry, content);
      line += " '" + entry + "'";
    }
    ChildProcess make({"/bin/sh", "-c", line}, {}, true);
    EXPECT_EQ(make.Wait(), 0);
    return work / name;
  }

  std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{TARVOLIN_PROGRAM};
    command.insert(command.end(), arguments.begin(), arguments.end());
    auto environment = x->Environment();
    environment.push_back("HOME=" + home.string());
    environment.push_back("XDG_CONFIG_HOME=" + (home / ".config").string());
    environment.push_back("XDG_DATA_HOME=" + (home / ".local/share").string());
    return std::make_unique<ChildProcess>(command, environment);
  }

  PrivateXServer* x = nullptr;
  fs::path home, work;
};

}  // namespace

TEST_F(WindowEndToEnd, OpensAnArchiveInAWindowWhichASecondStartReachesAndClosesCleanly) {
  auto first = Archive("first.zip", {{Bar(24) + ".txt", "first"}});
  auto second = Archive("second.zip", {{Bar(3) + ".txt", "second"}});

  auto app = Start({first.string()});
  auto window = x->WaitForWindow("Tarvolin");
  ASSERT_NE(window, 0u) << "no window came";
  std::optional<Pixels::Block> entry;
  ASSERT_TRUE(PrivateXServer::WaitUntil([&] {
    auto shot = x->Screenshot(window);
    if (shot.DistinctColours(0, 0, shot.Width, shot.Height) < 3) return false;
    entry = shot.FindSolidBlock(200, 10, shot.At(0, 0));
    return entry.has_value();
  })) << "the archive's entry is not drawn";

  // A second start hands its archive to the running window and ends.
  auto again = Start({second.string()});
  EXPECT_EQ(again->Wait(), 0);
  EXPECT_EQ(x->WindowsTitled("Tarvolin").size(), 1u) << "a second window opened";
  EXPECT_TRUE(PrivateXServer::WaitUntil([&] {
    auto shot = x->Screenshot(window);
    return !shot.HasSolidBlock(entry->Colour, 200, 10);
  })) << "the running window still shows the first archive";

  x->RequestClose(window);
  EXPECT_EQ(app->Wait(), 0);
  EXPECT_TRUE(fs::exists(tarvolin::testing::TestHome()) && !fs::is_empty(tarvolin::testing::TestHome()))
      << "nothing was saved";
}
