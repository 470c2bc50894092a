#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sys/ioctl.h>
#include <vector>
#include <string>

#include "tests/support/TestSupport.h"

namespace tarvolin::platform::terminal {
namespace {

// How long the application may take to answer before the test gives up (a watchdog, not a pause).
constexpr int kWatchdogMs = 20000;

class RunningApp {
 public:
  RunningApp() {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      execl(TARVOLIN_APP_BINARY, "tarvolin", "--terminal", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~RunningApp() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  bool Started() const { return pid_ > 0; }

  /// Reads until `text` appeared in the output (true) or the watchdog ran out or the output ended.
  bool ReadUntil(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWatchdogMs);
    while (output_.find(text, scanned_) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) return false;
    }
    scanned_ = output_.find(text, scanned_) + text.size();
    return true;
  }

  void Send(const std::string& keys) { ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }

  /// Reads to the end of the output and waits for the process; its exit status, or -1.
  int Finish() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWatchdogMs);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        while (ReadSome(0)) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      ReadSome(100);
    }
    return -1;
  }

  pid_t Pid() const { return pid_; }
  int Master() const { return master_; }
  const std::string& Output() const { return output_; }

 private:
  bool ReadSome(int timeoutMs) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, timeoutMs) <= 0) return false;
    char buffer[4096];
    ssize_t count = read(master_, buffer, sizeof buffer);
    if (count <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(count));
    return true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  std::string output_;
  std::size_t scanned_ = 0;
};

void ExpectTerminalRestored(const RunningApp& app) {
  const auto& out = app.Output();
  EXPECT_NE(out.find("\x1b[?2004h"), std::string::npos) << "bracketed paste was never turned on";
  auto off = out.rfind("\x1b[?2004l");
  ASSERT_NE(off, std::string::npos) << "bracketed paste left on";
  EXPECT_NE(out.find("\x1b[?1049l", off), std::string::npos) << "the alternate screen was not left at the end";
  termios modes{};
  ASSERT_EQ(tcgetattr(app.Master(), &modes), 0);
  EXPECT_TRUE(modes.c_lflag & ICANON) << "line editing not restored";
  EXPECT_TRUE(modes.c_lflag & ECHO) << "echo not restored";
}

TEST(TerminalEndToEndTest, TheApplicationDrawsTakesKeysAndLeavesTheTerminalAsItWas) {
  struct Case {
    const char* name;
    std::function<void(RunningApp&)> quit;
  };
  std::vector<Case> cases = {
      {"Ctrl+Q", [](RunningApp& app) { app.Send("\x11"); }},
      {"SIGTERM", [](RunningApp& app) { kill(app.Pid(), SIGTERM); }},
      {"SIGHUP", [](RunningApp& app) { kill(app.Pid(), SIGHUP); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunningApp app;
    ASSERT_TRUE(app.Started());
    ASSERT_TRUE(app.ReadUntil("What would you like to do?")) << app.Output();
    // Keys, a click, a paste of text and a resize are taken without harm.
    app.Send("\t\x1b[Z\x1b[A");
    app.Send("\x1b[<0;3;2M\x1b[<0;3;2m");
    app.Send("\x1b[200~not a path\x1b[201~");
    winsize size{};
    size.ws_row = 30;
    size.ws_col = 100;
    ioctl(app.Master(), TIOCSWINSZ, &size);
    c.quit(app);
    EXPECT_EQ(app.Finish(), 0) << app.Output();
    ExpectTerminalRestored(app);
  }
}

TEST(TerminalEndToEndTest, WithoutATerminalOrADisplayTheApplicationSaysSoAndFails) {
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
