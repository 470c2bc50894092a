/*
 * Starts a program under forkpty() and plays the person at its terminal. What the program writes
 * comes in through ReadSome(), which appends the bytes to a log and feeds the same bytes to the
 * screen model. The waiting methods differ in the condition they hand to ReadWhileNot(), and
 * output is read only while one of them or Finish() runs. Finish() also reaps the child; if it has
 * not, the destructor kills it.
 */
#include "tests/support/PtyApp.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace tarvolin::testing {

namespace {
// How long the application may take to answer before the test gives up (a watchdog, not a pause).
constexpr int kWatchdogMs = 20000;
}  // namespace

PtyApp::PtyApp(const std::string& binary, Options options) : screen_(options.Rows, options.Columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.Rows);
  size.ws_col = static_cast<unsigned short>(options.Columns);
  std::vector<std::string> arguments = options.Wrapper;
  // With the wrapper {"/usr/bin/timeout", "60"} the command becomes /usr/bin/timeout 60, the
  // binary, --terminal and then the options' arguments. execv() does not search PATH, so the
  // wrapper's first entry has to be a path.
  arguments.insert(arguments.end(), {options.Wrapper.empty() ? "tarvolin" : binary, "--terminal"});
  arguments.insert(arguments.end(), options.Arguments.begin(), options.Arguments.end());
  const std::string program = options.Wrapper.empty() ? binary : options.Wrapper.front();
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ == 0) {
    setenv("TERM", "xterm-256color", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    if (!options.Home.empty()) setenv("HOME", options.Home.c_str(), 1);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv() failed. _exit() skips the exit handlers and stream buffers copied
    // from the test process.
    _exit(127);
  }
}

PtyApp::~PtyApp() {
  // Finish() has already reaped an exited child, and its pid may belong to another process by now.
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

void PtyApp::Send(const std::string& keys) {
  std::size_t written = 0;
  while (written < keys.size()) {
    ssize_t count = write(master_, keys.data() + written, keys.size() - written);
    if (count <= 0) return;
    written += static_cast<std::size_t>(count);
  }
}

bool PtyApp::ReadSome(int timeoutMs) {
  pollfd fd{master_, POLLIN, 0};
  if (poll(&fd, 1, timeoutMs) <= 0) return false;
  char buffer[8192];
  ssize_t count = read(master_, buffer, sizeof buffer);
  if (count <= 0) return false;
  output_.append(buffer, static_cast<std::size_t>(count));
  screen_.Feed(std::string_view(buffer, static_cast<std::size_t>(count)));
  return true;
}

template <typename Done>
bool PtyApp::ReadWhileNot(Done done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWatchdogMs);
  while (true) {
    // A frame can arrive in several pieces: what is already there is read before the screen counts.
    while (ReadSome(0)) {
    }
    // At the end of the output the condition is still tested on the last bytes before the read
    // below returns false.
    if (done()) return true;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) return false;
  }
}

bool PtyApp::ReadUntil(const std::string& text) {
  bool found = ReadWhileNot([&] { return output_.find(text, scanned_) != std::string::npos; });
  // Moving past the match makes repeated calls find successive occurrences: with "okok" in the
  // output, two waits for "ok" leave scanned_ at 2 and then at 4.
  if (found) scanned_ = output_.find(text, scanned_) + text.size();
  return found;
}

bool PtyApp::WaitForScreen(const std::string& text) {
  return ReadWhileNot([&] { return screen_.Contains(text); });
}

bool PtyApp::WaitUntil(const std::function<bool(const TerminalScreen&)>& done) {
  return ReadWhileNot([&] { return done(screen_); });
}

bool PtyApp::WaitForScreenWithout(const std::string& text) {
  return ReadWhileNot([&] { return !screen_.Contains(text); });
}

bool PtyApp::FocusHolds(const std::string& text) const {
  for (const auto& reversed : screen_.ReversedTexts())
    if (reversed.find(text) != std::string::npos) return true;
  return false;
}

bool PtyApp::WaitForFocus(const std::string& text) {
  return ReadWhileNot([&] { return FocusHolds(text); });
}

bool PtyApp::MoveFocusTo(const std::string& key, const std::string& text, int tries) {
  for (int i = 0; i < tries && !FocusHolds(text); ++i) {
    // Each press moves the focus mark; a frame may arrive in pieces, so the move is complete once the
    // old mark is gone from every row it was on and the new one is drawn.
    auto before = screen_.ReversedRows();
    Send(key);
    bool moved = ReadWhileNot([&] {
      auto now = screen_.ReversedRows();
      if (now.empty()) return false;
      for (const auto& row : before)
        if (std::find(now.begin(), now.end(), row) != now.end()) return false;
      return true;
    });
    if (!moved) return false;
  }
  return FocusHolds(text);
}

void PtyApp::Resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // Setting the size on the master makes the kernel send SIGWINCH to the terminal's foreground
  // process group. The model has to change with it, or it would clamp later cursor positions to
  // the old size.
  ioctl(master_, TIOCSWINSZ, &size);
  screen_.Resize(rows, columns);
}

int PtyApp::Finish() {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWatchdogMs);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // Polling instead of blocking lets the loop keep draining output; a child stuck writing to a
    // full terminal buffer would never exit.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
      while (ReadSome(0)) {
      }
      // A child ended by a signal is reported as a shell does it: SIGKILL, number 9, gives 137.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ReadSome(100);
  }
  return -1;
}

}  // namespace tarvolin::testing
