// Standard error while the terminal presenter owns the screen. Whatever is written to descriptor 2 then
// (this program's own diagnostics, a library's warnings, a child's complaints) would land across the
// page the person is reading, so descriptor 2 is taken for that time: a thread of its own reads what
// arrives there and hands it on, whole lines at a time, to a receiver. Once the screen is given back
// (at the end, on Ctrl+Z, after a crash) descriptor 2 is the terminal again. Nothing is taken when
// standard error is not a terminal: a log file or a pipe gets its lines as always.
#pragma once

#include <functional>
#include <string>

namespace tarvolin::platform::terminal {

class ErrorOutput {
 public:
  /// Gets one or more whole lines (each ending in a line break) on the reading thread.
  using Receiver = std::function<void(const std::string& lines)>;

  /// Takes descriptor 2 when it is a terminal. Lines go to `receiver`; with none they are held (up to
  /// 64 KiB) and written to the terminal when it is given back.
  static void Take(Receiver receiver);
  /// Gives descriptor 2 back to the terminal. Held lines, and any that arrive later, are written there.
  static void GiveBack();
  /// The same for the ways out that may not lock or allocate (fatal signals): descriptor 2 only.
  static void GiveBackNow() noexcept;
  /// Whether descriptor 2 is taken now.
  static bool Taken();
};

}  // namespace tarvolin::platform::terminal
