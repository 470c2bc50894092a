/*
 * Starts the built application as a user would, once per way of quitting on a pseudo-terminal and
 * once with no terminal at all. PtyApp sends keys and collects the output; after the application
 * has ended, ExpectTerminalRestored looks at that output and at the terminal's modes.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <vector>
#include <string>

#include "tests/support/PtyApp.h"
#include "tests/support/TestSupport.h"

namespace tarvolin::platform::terminal {
namespace {

using tarvolin::testing::PtyApp;

void ExpectTerminalRestored(const PtyApp& app) {
  const auto& out = app.Output();
  EXPECT_NE(out.find("\x1b[?2004h"), std::string::npos) << "bracketed paste was never turned on";
  // Searches from the end, because only the last switch-off counts, and the alternate screen has
  // to be left after it.
  auto off = out.rfind("\x1b[?2004l");
  ASSERT_NE(off, std::string::npos) << "bracketed paste left on";
  EXPECT_NE(out.find("\x1b[?1049l", off), std::string::npos) << "the alternate screen was not left at the end";
  termios modes{};
  // The modes belong to the pseudo-terminal, so they can still be read from the master side after
  // the application has ended.
  ASSERT_EQ(tcgetattr(app.Master(), &modes), 0);
  EXPECT_TRUE(modes.c_lflag & ICANON) << "line editing not restored";
  EXPECT_TRUE(modes.c_lflag & ECHO) << "echo not restored";
}

TEST(TerminalEndToEndTest, TheApplicationDrawsTakesKeysAndLeavesTheTerminalAsItWas) {
  struct Case {
    const char* name;
    std::function<void(PtyApp&)> quit;
  };
  std::vector<Case> cases = {
      {"Ctrl+Q", [](PtyApp& app) { app.Send("\x11"); }},
      {"SIGTERM", [](PtyApp& app) { kill(app.Pid(), SIGTERM); }},
      {"SIGHUP", [](PtyApp& app) { kill(app.Pid(), SIGHUP); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtyApp app(TARVOLIN_APP_BINARY, {});
    ASSERT_TRUE(app.Started());
    ASSERT_TRUE(app.ReadUntil("What would you like to do?")) << app.Output();
    // Keys, a click, a paste of text and a resize are taken without harm.
    app.Send("\t\x1b[Z\x1b[A");
    // A mouse press, ending in M, and its release, ending in m, at column 3 of row 2.
    app.Send("\x1b[<0;3;2M\x1b[<0;3;2m");
    app.Send("\x1b[200~not a path\x1b[201~");
    app.Resize(30, 100);
    c.quit(app);
    // A signal must lead to an orderly end with code 0, just as Ctrl+Q does.
    EXPECT_EQ(app.Finish(), 0) << app.Output();
    ExpectTerminalRestored(app);
  }
}

TEST(TerminalEndToEndTest, WithoutATerminalOrADisplayTheApplicationSaysSoAndFails) {
  // Both display variables are removed and input comes from /dev/null, so neither a window nor a
  // terminal is available. Errors are joined to the output so that the message can be read from
  // the pipe.
  std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY ") + TARVOLIN_APP_BINARY + " </dev/null 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (auto count = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, count);
  int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
  EXPECT_NE(output.find("needs a terminal"), std::string::npos) << output;
}

}  // namespace
}  // namespace tarvolin::platform::terminal
