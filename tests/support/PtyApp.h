// The real application binary run in a pseudo-terminal, for end-to-end tests: the test types keys as a
// person would and reads the screen through a TerminalScreen. Every wait is bounded by a watchdog and
// ends as soon as what it waits for is on the screen; nothing sleeps for a fixed time.
//
// The program gets the test's own data folder (TARVOLIN_HOME, set for every test) and a home folder of
// the test's choosing, so nothing it writes lands in the real home.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/TerminalScreen.h"

namespace tarvolin::testing {

/// What a key sends on an xterm-like terminal.
namespace keys {
inline constexpr const char* Enter = "\r";
inline constexpr const char* Tab = "\t";
inline constexpr const char* Space = " ";
inline constexpr const char* Backspace = "\x7f";
inline constexpr const char* Up = "\x1bOA";  // the keypad mode the program turns on
inline constexpr const char* Down = "\x1bOB";
inline constexpr const char* F2 = "\x1bOQ";
inline constexpr const char* F3 = "\x1bOR";
inline constexpr const char* F4 = "\x1bOS";
inline constexpr const char* F5 = "\x1b[15~";
inline constexpr const char* F6 = "\x1b[17~";
inline constexpr const char* F7 = "\x1b[18~";
inline constexpr const char* F8 = "\x1b[19~";
inline constexpr const char* CtrlQ = "\x11";
}  // namespace keys

class PtyApp {
 public:
  struct Options {
    std::vector<std::string> Arguments;
    int Rows = 24;
    int Columns = 80;
    /// HOME of the program; left as it is when empty.
    std::filesystem::path Home;
    /// A program that starts the application (its path and arguments before the application's), as
    /// `timeout 60` does; none when empty.
    std::vector<std::string> Wrapper;
  };

  PtyApp(const std::string& binary, Options options);
  ~PtyApp();
  PtyApp(const PtyApp&) = delete;
  PtyApp& operator=(const PtyApp&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  int Master() const { return master_; }
  /// Everything the program wrote so far.
  const std::string& Output() const { return output_; }
  const TerminalScreen& Screen() const { return screen_; }

  void Send(const std::string& keys);
  /// Reads until `text` appears in the output stream after what earlier calls found (true), or the
  /// watchdog ran out or the output ended (false).
  bool ReadUntil(const std::string& text);
  /// Reads until the screen shows `text` (true), or the watchdog ran out or the output ended (false).
  bool WaitForScreen(const std::string& text);
  /// Reads until `done` holds for the screen.
  bool WaitUntil(const std::function<bool(const TerminalScreen&)>& done);
  /// Reads until the screen no longer shows `text`.
  bool WaitForScreenWithout(const std::string& text);
  /// Reads until the focus mark (reversed cells) holds `text`.
  bool WaitForFocus(const std::string& text);
  /// Sends `key` until the focus mark holds `text`, at most `tries` times.
  bool MoveFocusTo(const std::string& key, const std::string& text, int tries = 20);
  /// Tells the program the terminal has a new size.
  void Resize(int rows, int columns);
  /// Reads to the end of the output and waits for the process; its exit status, or -1.
  int Finish();

 private:
  template <typename Done>
  bool ReadWhileNot(Done done);
  bool ReadSome(int timeoutMs);
  bool FocusHolds(const std::string& text) const;

  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  std::string output_;
  std::size_t scanned_ = 0;
  TerminalScreen screen_;
};

}  // namespace tarvolin::testing
