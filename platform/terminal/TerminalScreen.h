// The terminal as ncursesw sees it: starting and restoring it, the cell grid put on it, and raw input
// read from it. Only the cells that differ from the last frame are handed to ncurses, and ncurses
// sends to the terminal only what changed on its screen. Colours map to the terminal's palette: its
// own RGB colours where terminfo says it has them, else the 256- or 8-colour palette.
//
// The terminal is restored on every way out: Stop(), process exit, std::terminate and fatal signals
// (those write the reset sequences and put back the saved terminal modes, which is safe in a signal
// handler).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/ui/Point.h"
#include "platform/ui/VirtualKey.h"
#include "platform/ui/input/InputLayer.h"
#include "platform/ui/render/CellGrid.h"

namespace tarvolin::platform::terminal {

/// One piece of input read from the terminal.
struct TerminalInput {
  enum class Kind { None, Key, Text, Paste, PointerMove, PointerPress, PointerRelease, Wheel, Resize, Redraw, Quit, Suspend };
  Kind Type = Kind::None;
  ui::VirtualKey Key = ui::VirtualKey::None;
  ui::VirtualKeyModifiers Modifiers = ui::VirtualKeyModifiers::None;
  std::string Text;
  ui::Point Position;
  ui::input::PointerButton Button = ui::input::PointerButton::Left;
  double Notches = 0;
};

/// The key of an escape sequence ncurses did not decode, given what followed the escape ("[1~",
/// "OH", "[1;5A"); Kind::None for a sequence that is no key.
TerminalInput DecodeEscapeSequence(std::string_view sequence);

/// The terminal colour for `color`: -1 for a transparent one (the terminal's own default); with
/// `direct` colours (terminfo's RGB flag) its 24-bit RGB value; else its nearest entry in a palette of
/// `colours` entries (the 6x6x6 cube or the grey ramp of 256 colours, the 16 or 8 basic colours).
int TerminalColor(ui::Color color, int colours, bool direct);

class TerminalScreen {
 public:
  TerminalScreen();
  ~TerminalScreen();
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  /// What is written to standard error while the screen is taken goes to `receiver` (on a thread of
  /// its own) instead of across the screen (ErrorOutput); set before Start.
  void SetErrorReceiver(std::function<void(const std::string& lines)> receiver) { errorReceiver_ = std::move(receiver); }
  /// Takes over the terminal (alternate screen, raw keys, mouse, bracketed paste) and standard error.
  void Start();
  /// Gives the terminal back as it was.
  void Stop();
  /// Gives the terminal back for a while (Ctrl+Z) and takes it again.
  void Suspend();
  void Resume();
  bool IsStarted() const { return started_; }

  int Columns() const;
  int Rows() const;
  /// Asks the terminal for its size again after SIGWINCH.
  void UpdateSize();
  /// Takes nothing the terminal shows for granted: the next Present clears the screen and writes
  /// every cell (after a resize, or Ctrl+L when something else wrote over the screen).
  void ForgetShown();

  /// Puts `grid` on the terminal; returns how many cells were written. `full` rewrites every cell.
  std::size_t Present(const ui::render::CellGrid& grid, bool full);
  /// Puts the cells of `cells` on the terminal, those that differ from what it shows (all of them when
  /// `full` or when the grid's size changed, and then the whole grid); returns how many were written.
  std::size_t Present(const ui::render::CellGrid& grid, ui::render::CellRange cells, bool full = false);

  /// Reads what is waiting, without blocking; calls `sink` for each complete input.
  void ReadInput(const std::function<void(const TerminalInput&)>& sink);

  /// Writes the reset sequences and restores the saved modes; safe in a signal handler.
  static void EmergencyRestore();

 private:
  std::function<void(const std::string& lines)> errorReceiver_;
  int PairOf(ui::Color foreground, ui::Color background);
  void ReadAfterEscape(const std::function<void(const TerminalInput&)>& sink);

  bool started_ = false;
  bool pasting_ = false;
  std::string paste_;
  ui::render::CellGrid shown_;
  int colors_ = 8;
  bool direct_ = false;
};

}  // namespace tarvolin::platform::terminal
