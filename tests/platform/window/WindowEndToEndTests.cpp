// The real binary in a window on an X server of the test's own, used as a person would: it opens an
// archive given on the command line and draws its entries, a second start hands its archive to the
// running window instead of opening another, keys pick an archive in the desktop's chooser and unpack
// it, a click on Stop ends a long run, and every way of ending the process saves the history first.
// Each test has its own data folder (TARVOLIN_HOME) and home folder; there is no window manager, so
// the test gives a window the keyboard focus itself, as a person's click would.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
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

std::size_t CountFiles(const fs::path& root, const std::string& name = "") {
  std::size_t count = 0;
  std::error_code error;
  if (!fs::exists(root, error)) return 0;
  for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error))
    if (it->is_regular_file(error) && (name.empty() || it->path().filename() == name)) ++count;
  return count;
}

// Whether the top of the page's list (below the title bar and above any message box in the middle of
// the page) shows an entry named by a light bar at least `width` pixels wide. The bar's blocks may
// show thin seams where one glyph meets the next.
bool EntryBar(const Pixels& shot, int width) {
  auto light = [&](int x, int y) {
    auto colour = shot.At(x, y);
    return ((colour >> 16) & 0xFF) > 0xA0 && ((colour >> 8) & 0xFF) > 0xA0 && (colour & 0xFF) > 0xA0;
  };
  int rows = 0;
  for (int y = 24; y < std::min(shot.Height, 164); ++y) {
    int run = 0, gap = 0, longest = 0;
    for (int x = 0; x < std::min(shot.Width, 600); ++x) {
      if (light(x, y)) {
        run += gap + 1;
        gap = 0;
      } else if (run > 0 && ++gap > 2) {
        run = 0, gap = 0;
      }
      longest = std::max(longest, run);
    }
    if (longest >= width) ++rows;
  }
  return rows >= 8;
}

void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A zip archive of `count` empty files in folders of a thousand, written directly: quick to make, and
// slow enough to unpack that a person can stop it halfway.
void WriteManyEmptyFiles(const fs::path& archive, int count) {
  std::string local, central;
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "d%03d/f%05d.txt", i / 1000, i);
    std::uint32_t offset = static_cast<std::uint32_t>(local.size());
    std::uint32_t length = static_cast<std::uint32_t>(std::strlen(name));
    PutLittleEndian(local, 0x04034b50, 4);
    PutLittleEndian(local, 10, 2);      // version needed
    PutLittleEndian(local, 0, 2);       // flags
    PutLittleEndian(local, 0, 2);       // stored
    PutLittleEndian(local, 0, 2);       // time
    PutLittleEndian(local, 0x21, 2);    // 1 January 1980
    PutLittleEndian(local, 0, 4);       // CRC of nothing
    PutLittleEndian(local, 0, 4);       // sizes
    PutLittleEndian(local, 0, 4);
    PutLittleEndian(local, length, 2);
    PutLittleEndian(local, 0, 2);
    local += name;
    PutLittleEndian(central, 0x02014b50, 4);
    PutLittleEndian(central, (3 << 8) | 20, 2);  // made on Unix
    PutLittleEndian(central, 10, 2);
    PutLittleEndian(central, 0, 2);
    PutLittleEndian(central, 0, 2);
    PutLittleEndian(central, 0, 2);
    PutLittleEndian(central, 0x21, 2);
    PutLittleEndian(central, 0, 4);
    PutLittleEndian(central, 0, 4);
    PutLittleEndian(central, 0, 4);
    PutLittleEndian(central, length, 2);
    PutLittleEndian(central, 0, 2);  // extra
    PutLittleEndian(central, 0, 2);  // comment
    PutLittleEndian(central, 0, 2);  // disk
    PutLittleEndian(central, 0, 2);  // internal attributes
    PutLittleEndian(central, 0100644u << 16, 4);
    PutLittleEndian(central, offset, 4);
    central += name;
  }
  std::string end;
  // Past 65,535 entries the count lives in a zip64 end record (sizes and offsets stay under 4 GiB).
  bool zip64 = count > 0xFFFF;
  if (zip64) {
    auto eight = [&end](std::uint32_t value) {
      PutLittleEndian(end, value, 4);
      PutLittleEndian(end, 0, 4);
    };
    auto recordOffset = static_cast<std::uint32_t>(local.size() + central.size());
    PutLittleEndian(end, 0x06064b50, 4);
    eight(44);                          // size of the rest of the record
    PutLittleEndian(end, (3 << 8) | 45, 2);
    PutLittleEndian(end, 45, 2);
    PutLittleEndian(end, 0, 4);         // this disk
    PutLittleEndian(end, 0, 4);         // the central directory's disk
    eight(static_cast<std::uint32_t>(count));
    eight(static_cast<std::uint32_t>(count));
    eight(static_cast<std::uint32_t>(central.size()));
    eight(static_cast<std::uint32_t>(local.size()));
    PutLittleEndian(end, 0x07064b50, 4);  // its locator
    PutLittleEndian(end, 0, 4);
    eight(recordOffset);
    PutLittleEndian(end, 1, 4);
  }
  PutLittleEndian(end, 0x06054b50, 4);
  PutLittleEndian(end, 0, 2);
  PutLittleEndian(end, 0, 2);
  PutLittleEndian(end, zip64 ? 0xFFFF : static_cast<std::uint32_t>(count), 2);
  PutLittleEndian(end, zip64 ? 0xFFFF : static_cast<std::uint32_t>(count), 2);
  PutLittleEndian(end, static_cast<std::uint32_t>(central.size()), 4);
  PutLittleEndian(end, static_cast<std::uint32_t>(local.size()), 4);
  PutLittleEndian(end, 0, 2);
  std::ofstream(archive, std::ios::binary) << local << central << end;
}

class WindowEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/zip"})
      if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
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
    environment.push_back("GTK_THEME=" + theme);
    environment.push_back("HOME=" + home.string());
    environment.push_back("XDG_CONFIG_HOME=" + (home / ".config").string());
    environment.push_back("XDG_DATA_HOME=" + (home / ".local/share").string());
    environment.insert(environment.end(), session.begin(), session.end());
    return std::make_unique<ChildProcess>(command, environment, true);
  }

  // Gives `window` the keyboard focus and presses `keys` (xdotool's names) one after the other.
  void Press(unsigned long window, const std::vector<std::string>& keys) {
    ASSERT_EQ(x->XDoTool({"windowfocus", "--sync", std::to_string(window)}), 0);
    for (const auto& key : keys) ASSERT_EQ(x->XDoTool({"key", "--clearmodifiers", key}), 0);
  }

  // Where the application unpacks when nobody chose a folder: below the home folder's downloads.
  fs::path Unpacked() const { return home / "Downloads"; }

  static fs::path Saved(const std::string& name) { return tarvolin::testing::TestHome() / "LocalState" / name; }

  static std::string Read(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error) ? tarvolin::testing::ReadFile(path) : std::string();
  }

  PrivateXServer* x = nullptr;
  fs::path home, work;
  std::vector<std::string> session;  // added to the application's environment
  // The desktop's theme: dark, so that an entry's name shows as a light bar (EntryBar).
  std::string theme = "Adwaita:dark";
};

// With the test's session bus, and with none at all (the instances then meet in the runtime folder).
class WindowHandOver : public WindowEndToEnd, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    WindowEndToEnd::SetUp();
    if (IsSkipped() || GetParam()) return;
    auto runtime = tarvolin::testing::MakeScratchFolder("runtime");
    fs::permissions(runtime, fs::perms::owner_all);
    session = {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR=" + runtime.string()};
  }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(SessionBus, WindowHandOver, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "WithSessionBus" : "WithoutSessionBus";
                         });

TEST_P(WindowHandOver, AnArchiveOpensInTheWindowAndALaterStartHandsItsArchiveToThatWindow) {
  auto first = Archive("first.zip", {{Bar(24) + ".txt", "first"}});
  auto second = Archive("second.zip", {{Bar(3) + ".txt", "second"}});

  auto app = Start({first.string()});
  auto window = x->WaitForWindow("Tarvolin");
  ASSERT_NE(window, 0u) << "no window came";
  ASSERT_TRUE(PrivateXServer::WaitUntil([&] {
    auto shot = x->Screenshot(window);
    return shot.DistinctColours(0, 0, shot.Width, shot.Height) > 3 && EntryBar(shot, 200);
  })) << "the archive's entry is not drawn";
  // A file activation unpacks the archive straight away; the run ends by joining the recent list.
  EXPECT_TRUE(PrivateXServer::WaitUntil([&] { return CountFiles(Unpacked(), Bar(24) + ".txt") == 1; }));
  // A start while the run is still going would be asked whether to stop it: the person opens the
  // second archive once the first is done.
  ASSERT_TRUE(PrivateXServer::WaitUntil(
      [&] { return Read(Saved("RecentsOperations")).find("first.zip") != std::string::npos; }))
      << "the first run did not end";

  // A second start hands its archive to the running window and ends.
  auto again = Start({second.string()});
  EXPECT_EQ(again->Wait(), 0);
  EXPECT_EQ(x->WindowsTitled("Tarvolin").size(), 1u) << "a second window opened";
  EXPECT_TRUE(PrivateXServer::WaitUntil([&] { return CountFiles(Unpacked(), Bar(3) + ".txt") == 1; }))
      << "the running window did not unpack the second archive";
  EXPECT_TRUE(PrivateXServer::WaitUntil([&] {
    auto shot = x->Screenshot(window);
    return EntryBar(shot, 20) && !EntryBar(shot, 200);
  })) << "the running window does not show the second archive";
  // Closing while a run goes asks first: the window is closed once the second run has ended too.
  ASSERT_TRUE(PrivateXServer::WaitUntil(
      [&] { return Read(Saved("RecentsOperations")).find("second.zip") != std::string::npos; }))
      << "the second run did not end";

  x->RequestClose(window);
  EXPECT_EQ(app->Wait(), 0);
  auto recent = Read(Saved("RecentsOperations"));
  EXPECT_NE(recent.find("first.zip"), std::string::npos) << recent;
  EXPECT_NE(recent.find("second.zip"), std::string::npos) << recent;
}

TEST_F(WindowEndToEnd, KeysPickAnArchiveInTheDesktopChooserAndUnpackIt) {
  auto archive = Archive("picked.zip", {{Bar(24) + ".txt", "picked"}});
  auto app = Start({});
  auto window = x->WaitForWindow("Tarvolin");
  ASSERT_NE(window, 0u);

  // F4 on the main page asks for an archive; the desktop's chooser takes a typed path.
  Press(window, {"F4"});
  auto chooser = x->WaitForWindow("Choose files");
  ASSERT_NE(chooser, 0u) << "no file chooser came";
  ASSERT_TRUE(PrivateXServer::WaitUntil(
      [&] { return x->XDoTool({"search", "--onlyvisible", "--name", "^Choose files$"}) == 0; }));
  // Ctrl+L opens the chooser's location entry; the chooser looks the typed path up before its Open
  // button (bottom right, its label dark once it can be pressed) takes Return.
  auto openEnabled = [&] {
    auto shot = x->Screenshot(chooser);
    for (int row = std::max(0, shot.Height - 45); row < shot.Height - 5; ++row)
      for (int column = std::max(0, shot.Width - 90); column < shot.Width - 5; ++column) {
        auto colour = shot.At(column, row);
        if (((colour >> 16) & 0xFF) < 0x60 && ((colour >> 8) & 0xFF) < 0x60 && (colour & 0xFF) < 0x60) return true;
      }
    return false;
  };
  bool chosen = false;
  for (int attempt = 0; attempt < 3 && !chosen; ++attempt) {
    Press(chooser, {"ctrl+l", "ctrl+a"});
    ASSERT_EQ(x->XDoTool({"type", "--delay", "5", archive.string()}), 0);
    PrivateXServer::WaitUntil(openEnabled);
    ASSERT_EQ(x->XDoTool({"key", "Return"}), 0);
    chosen = PrivateXServer::WaitUntil([&] { return x->WindowsTitled("Choose files").empty(); },
                                       std::chrono::seconds(8));
  }
  ASSERT_TRUE(chosen) << "the chooser did not take the typed path";

  // The unpacking page of the picked archive; F5 unpacks it.
  ASSERT_TRUE(PrivateXServer::WaitUntil([&] { return EntryBar(x->Screenshot(window), 200); }))
      << "the picked archive's page is not drawn";
  Press(window, {"F5"});
  EXPECT_TRUE(PrivateXServer::WaitUntil([&] { return CountFiles(Unpacked(), Bar(24) + ".txt") == 1; }))
      << "F5 did not unpack the picked archive";
}

TEST_F(WindowEndToEnd, AClickOnStopEndsALongRun) {
  // Enough entries that the run outlasts finding and clicking the button on a busy two-core machine.
  constexpr int entries = 240000;
  auto archive = work / "many.zip";
  WriteManyEmptyFiles(archive, entries);
  auto app = Start({archive.string()});
  auto window = x->WaitForWindow("Tarvolin");
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(PrivateXServer::WaitUntil([&] { return CountFiles(Unpacked()) > 0; }, std::chrono::seconds(60)))
      << "the run did not start";

  // The Stop button sits at the bottom right of the unpacking page, right above the keys line, while
  // the run goes on: found from the bottom edge up, over the keys line and the gap above it, once drawn.
  int stopX = 0, stopY = 0;
  ASSERT_TRUE(PrivateXServer::WaitUntil([&] {
    auto shot = x->Screenshot(window);
    auto background = shot.At(shot.Width - 10, shot.Height / 2);
    stopX = shot.Width - 40;
    stopY = shot.Height - 1;
    while (stopY > 0 && shot.At(stopX, stopY) != background) --stopY;
    while (stopY > 0 && shot.At(stopX, stopY) == background) --stopY;
    stopY -= 6;
    return stopY > 0 && shot.At(stopX, stopY) != background;
  })) << "no Stop button drawn";
  ASSERT_EQ(x->XDoTool({"mousemove", "--window", std::to_string(window), std::to_string(stopX), std::to_string(stopY),
                        "click", "1"}),
            0);
  EXPECT_TRUE(PrivateXServer::WaitUntil([&] {
    auto now = x->Screenshot(window);
    return now.At(stopX, stopY) == now.At(now.Width - 10, now.Height / 2);
  })) << "the Stop button stays";

  x->RequestClose(window);
  EXPECT_EQ(app->Wait(), 0);
  EXPECT_LT(CountFiles(Unpacked()), static_cast<std::size_t>(entries)) << "the run was not stopped";
}

TEST_F(WindowEndToEnd, EveryWayOfEndingSavesTheHistoryAndEndsCleanly) {
  enum class Way { CloseButton, CtrlQ, Terminate, HangUp };
  const std::vector<std::pair<const char*, Way>> cases{
      {"closing the window", Way::CloseButton},
      {"Ctrl+Q", Way::CtrlQ},
      {"SIGTERM", Way::Terminate},
      {"SIGHUP", Way::HangUp},
  };
  auto archive = Archive("kept.zip", {{"kept.txt", "kept"}});
  for (const auto& [name, way] : cases) {
    SCOPED_TRACE(name);
    fs::remove_all(tarvolin::testing::TestHome() / "LocalState");
    auto app = Start({archive.string()});
    auto window = x->WaitForWindow("Tarvolin");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(PrivateXServer::WaitUntil([&] { return !Read(Saved("RecentsOperations")).empty(); }));
    fs::remove(Saved("NavigationProviderStack"));
    switch (way) {
      case Way::CloseButton: x->RequestClose(window); break;
      case Way::CtrlQ: Press(window, {"ctrl+q"}); break;
      case Way::Terminate: ::kill(app->Pid(), SIGTERM); break;
      case Way::HangUp: ::kill(app->Pid(), SIGHUP); break;
    }
    EXPECT_EQ(app->Wait(), 0);
    EXPECT_NE(Read(Saved("NavigationProviderStack")).find("UnpackingPage"), std::string::npos)
        << "the navigation history was not saved";
    EXPECT_TRUE(x->WindowsTitled("Tarvolin").empty());
  }
}

TEST_F(WindowEndToEnd, TheWindowTakesTheDesktopsColourSchemeTextSizeAndTitleBar) {
  struct Look {
    const char* name;
    const char* theme;
    const char* dpiScale;
    std::uint32_t background;  // the page's, from the theme's palette
  };
  const Look looks[] = {
      {"light", "Adwaita", nullptr, 0xFAFAFA},
      {"dark", "Adwaita:dark", nullptr, 0x181818},
      {"light, text half as large again", "Adwaita", "GDK_DPI_SCALE=1.5", 0xFAFAFA},
  };
  long plainInk = 0;
  for (const auto& look : looks) {
    SCOPED_TRACE(look.name);
    theme = look.theme;
    session.clear();
    if (look.dpiScale) session.push_back(look.dpiScale);
    auto app = Start({});
    auto window = x->WaitForWindow("Tarvolin");
    ASSERT_NE(window, 0u);
    Pixels shot;
    // The page's background fills the window's bottom once the page is drawn.
    auto bottom = [&shot] { return shot.At(shot.Width / 2, shot.Height - 20); };
    ASSERT_TRUE(PrivateXServer::WaitUntil([&] {
      shot = x->Screenshot(window);
      return shot.Height > 100 && bottom() == look.background &&
             shot.DistinctColours(0, 60, shot.Width, shot.Height - 60) > 4;
    })) << "the page's bottom shows " << std::hex << (shot.Height > 100 ? bottom() : 0);
    // GTK's header bar is the title bar: no strip of the page's own repeats the title.
    EXPECT_FALSE(shot.HasSolidBlock(0x1F3A5F, 200, 8));
    EXPECT_FALSE(shot.HasSolidBlock(0xDCE6F2, 200, 8));
    long ink = 0;
    for (int y = 60; y < shot.Height; ++y)
      for (int x0 = 0; x0 < shot.Width; ++x0) ink += shot.At(x0, y) != look.background;
    if (!look.dpiScale && plainInk == 0) plainInk = ink;
    if (look.dpiScale) {
      EXPECT_GT(ink, plainInk * 3 / 2) << "the text is larger";
    }
    x->RequestClose(window);
    EXPECT_EQ(app->Wait(), 0);
  }
}

