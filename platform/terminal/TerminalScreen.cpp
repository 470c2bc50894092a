/*
 * Moves terminal input and output through ncurses. Start saves the terminal's modes before ncurses
 * changes them, and Stop and EmergencyRestore put them back from state shared by the whole
 * process, so handlers can restore without an object. Present compares a grid with shown_, the
 * copy of what was last drawn, and hands the differing cells to ncurses, which refresh then sends
 * out. ReadInput drains the waiting keys into TerminalInput values; what ncurses leaves undecoded
 * after an escape goes through ReadAfterEscape and DecodeEscapeSequence. Start must come before
 * drawing or reading, and Suspend is paired with Resume.
 */
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include "platform/terminal/TerminalScreen.h"

#include <curses.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <exception>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Utf8.h"
#include "platform/terminal/ErrorOutput.h"

namespace tarvolin::platform::terminal {

namespace {
using ui::VirtualKey;
using ui::VirtualKeyModifiers;

// Key codes we teach ncurses for the start and end of a bracketed paste.
constexpr int kPasteStart = KEY_MAX + 1;
// Both codes lie above KEY_MAX so that they can't collide with a key ncurses defines itself.
constexpr int kPasteEnd = KEY_MAX + 2;

// Kept outside the class because the signal, terminate and exit handlers have no TerminalScreen to
// ask. The flag says whether savedModes holds anything to put back.
struct termios savedModes;
bool haveSavedModes = false;
// The terminal's foreground process group before this program took it (0: it did not).
pid_t previousForeground = 0;

/// Runs `change` to the terminal's settings without being stopped for it when this program is no longer
/// in the terminal's foreground (the terminal was given back, or a wrapper put it in the background).
template <typename Change>
void WithoutStopping(Change change) {
  // A background process that changes terminal settings gets SIGTTOU, whose default action stops
  // it. While the signal is blocked, the change goes through instead. The previous mask is put
  // back afterwards, so a SIGTTOU the caller had blocked stays blocked.
  sigset_t block, previous;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &block, &previous);
  change();
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// The result is ignored here; TakeForegroundFromWrapper finds out whether the change worked by
// asking for the foreground group again.
void SetForeground(pid_t group) {
  WithoutStopping([group] { (void)tcsetpgrp(STDIN_FILENO, group); });
}

void RestoreModes() {
  if (haveSavedModes) WithoutStopping([] { tcsetattr(STDIN_FILENO, TCSANOW, &savedModes); });
}

/// A program that starts this one in a process group of their own, away from the terminal's foreground
/// (as `timeout` does), would have it stopped at its first change of the terminal's modes, leaving a
/// blank screen: the terminal is taken for that group, and given back at the end. A job a shell put in
/// the background (its own group, led by itself) stays there.
void TakeForegroundFromWrapper() {
  if (!isatty(STDIN_FILENO)) return;
  pid_t group = getpgrp();
  pid_t foreground = tcgetpgrp(STDIN_FILENO);
  // Only a group led by the parent process is taken to be a wrapper's. With a wrapper of pid 500
  // leading group 500 and a shell's group 400 in the foreground, group and parent are both 500, so
  // the terminal is taken. A shell's background job leads its own group, which differs from its
  // parent's pid, so it returns here.
  if (foreground <= 0 || foreground == group || group != getppid()) return;
  SetForeground(group);
  // The old group is recorded only once the takeover is confirmed, so nothing is given back that
  // was not taken.
  if (tcgetpgrp(STDIN_FILENO) == group) previousForeground = foreground;
}

void GiveForegroundBack() {
  // The exchange clears the record, so a second restore, such as the exit handler after Stop,
  // leaves the foreground alone.
  if (previousForeground > 0) SetForeground(std::exchange(previousForeground, 0));
}
std::terminate_handler previousTerminate = nullptr;

constexpr char kResetSequence[] =
    "\x1b[?2004l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[?1006l\x1b[0m\x1b[?25h\x1b[?1049l";

void OnFatalSignal(int signal) {
  TerminalScreen::EmergencyRestore();
  // The handler was installed to run once: the signal now does what it would have done.
  raise(signal);
}

void OnTerminate() {
  TerminalScreen::EmergencyRestore();
  // The earlier handler normally ends the process itself; the abort covers there being none, or
  // one that returns.
  if (previousTerminate) previousTerminate();
  std::abort();
}

void InstallRestoreHandlers() {
  // The handlers belong to the process, so a second Start must not install them again:
  // previousTerminate would become OnTerminate, which would then call itself.
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  // SA_RESETHAND puts the default action back before the handler runs, which is what lets the
  // raise in OnFatalSignal end the process instead of entering the handler again.
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(signal, &action, nullptr);
  previousTerminate = std::set_terminate(OnTerminate);
  std::atexit([] {
    // endwin runs only if ncurses still holds the screen, as when exit is called without Stop.
    if (!isendwin()) endwin();
    TerminalScreen::EmergencyRestore();
  });
}

void Write(const char* text) {
  // Uses write directly because it is also called from a signal handler, where stdio's buffers and
  // locks can't be relied on. It also bypasses ncurses' own output buffer.
  auto ignored = ::write(STDOUT_FILENO, text, std::strlen(text));
  (void)ignored;
}

ui::Point CellCentre(int column, int row) {
  // Mouse reports name a cell, while the input layer takes points. The middle of the cell keeps
  // the point off its borders: column 2 becomes two cell widths plus half of one.
  return {column * ui::render::CellGrid::kCellWidth + ui::render::CellGrid::kCellWidth / 2,
          row * ui::render::CellGrid::kCellHeight + ui::render::CellGrid::kCellHeight / 2};
}

std::string Utf8(wint_t c) { return Utf8Of(static_cast<char32_t>(c)); }

TerminalInput Only(TerminalInput::Kind kind) {
  TerminalInput input;
  input.Type = kind;
  return input;
}

TerminalInput KeyInput(VirtualKey key, VirtualKeyModifiers modifiers = VirtualKeyModifiers::None) {
  TerminalInput input;
  input.Type = TerminalInput::Kind::Key;
  input.Key = key;
  input.Modifiers = modifiers;
  return input;
}

/// A function key ncurses decoded.
TerminalInput FromKeyCode(int code) {
  static const std::map<int, std::pair<VirtualKey, VirtualKeyModifiers>> keys = {
      {KEY_UP, {VirtualKey::Up, VirtualKeyModifiers::None}},
      {KEY_DOWN, {VirtualKey::Down, VirtualKeyModifiers::None}},
      {KEY_LEFT, {VirtualKey::Left, VirtualKeyModifiers::None}},
      {KEY_RIGHT, {VirtualKey::Right, VirtualKeyModifiers::None}},
      {KEY_HOME, {VirtualKey::Home, VirtualKeyModifiers::None}},
      {KEY_END, {VirtualKey::End, VirtualKeyModifiers::None}},
      {KEY_PPAGE, {VirtualKey::PageUp, VirtualKeyModifiers::None}},
      {KEY_NPAGE, {VirtualKey::PageDown, VirtualKeyModifiers::None}},
      {KEY_DC, {VirtualKey::Delete, VirtualKeyModifiers::None}},
      {KEY_IC, {VirtualKey::Insert, VirtualKeyModifiers::None}},
      {KEY_BACKSPACE, {VirtualKey::Back, VirtualKeyModifiers::None}},
      {KEY_ENTER, {VirtualKey::Enter, VirtualKeyModifiers::None}},
      {KEY_BTAB, {VirtualKey::Tab, VirtualKeyModifiers::Shift}},
      {KEY_SLEFT, {VirtualKey::Left, VirtualKeyModifiers::Shift}},
      {KEY_SRIGHT, {VirtualKey::Right, VirtualKeyModifiers::Shift}},
      {KEY_SHOME, {VirtualKey::Home, VirtualKeyModifiers::Shift}},
      {KEY_SEND, {VirtualKey::End, VirtualKeyModifiers::Shift}},
      // What some terminals' descriptions call the keys of the editing pad and the keypad.
      {KEY_FIND, {VirtualKey::Home, VirtualKeyModifiers::None}},
      {KEY_SELECT, {VirtualKey::End, VirtualKeyModifiers::None}},
      {KEY_A1, {VirtualKey::Home, VirtualKeyModifiers::None}},
      {KEY_C1, {VirtualKey::End, VirtualKeyModifiers::None}},
      {KEY_A3, {VirtualKey::PageUp, VirtualKeyModifiers::None}},
      {KEY_C3, {VirtualKey::PageDown, VirtualKeyModifiers::None}},
      {KEY_SPREVIOUS, {VirtualKey::PageUp, VirtualKeyModifiers::Shift}},
      {KEY_SNEXT, {VirtualKey::PageDown, VirtualKeyModifiers::Shift}},
      {KEY_SDC, {VirtualKey::Delete, VirtualKeyModifiers::Shift}},
  };
  if (auto found = keys.find(code); found != keys.end()) return KeyInput(found->second.first, found->second.second);
  // Relies on F1 to F12 being consecutive in VirtualKey: KEY_F(3) is two past KEY_F(1), so it
  // becomes F1 + 2.
  if (code >= KEY_F(1) && code <= KEY_F(12))
    return KeyInput(static_cast<VirtualKey>(static_cast<int>(VirtualKey::F1) + (code - KEY_F(1))));
  // A code without a mapping yields Kind::None, which the callers drop.
  return {};
}

// Counts from 1, so FunctionKey(5) is F1 + 4.
VirtualKey FunctionKey(int number) { return static_cast<VirtualKey>(static_cast<int>(VirtualKey::F1) + number - 1); }

/// The modifiers of an xterm-style parameter ("1;5" is Ctrl): 1 + Shift(1) + Alt(2) + Ctrl(4).
VirtualKeyModifiers ModifiersOfParameter(int value) {
  auto modifiers = VirtualKeyModifiers::None;
  // 1 means no modifiers; 0 is treated alike.
  if (value <= 1) return modifiers;
  // A parameter of 6 leaves 5, which is Shift (1) and Ctrl (4). Bits above the lowest three are
  // ignored.
  int bits = value - 1;
  if (bits & 1) modifiers = modifiers | VirtualKeyModifiers::Shift;
  if (bits & 2) modifiers = modifiers | VirtualKeyModifiers::Menu;
  if (bits & 4) modifiers = modifiers | VirtualKeyModifiers::Control;
  return modifiers;
}

}  // namespace

TerminalInput DecodeEscapeSequence(std::string_view sequence) {
  // `sequence` is what followed the escape: "[" or "O", parameters, and a final character.
  if (sequence.size() < 2 || (sequence[0] != '[' && sequence[0] != 'O')) return {};
  // For "[1;5A" the final character is 'A' and the body "1;5" gives the numbers 1 and 5, so the
  // result is Up with Ctrl. For "OH" the body is empty and the result is plain Home.
  char last = sequence.back();
  auto body = sequence.substr(1, sequence.size() - 2);
  std::vector<int> numbers;
  // -1 means no digit seen yet, which tells an empty parameter from an explicit 0.
  int value = -1;
  for (char ch : body) {
    if (ch >= '0' && ch <= '9') {
      value = (value < 0 ? 0 : value * 10) + (ch - '0');
    } else if (ch == ';') {
      // An empty parameter before a semicolon counts as 1, so "[;5A" reads like "[1;5A" and the
      // modifier stays in second place.
      numbers.push_back(value < 0 ? 1 : value);
      value = -1;
    } else {
      return {};  // private markers and intermediates: nothing a key sends
    }
  }
  if (value >= 0) numbers.push_back(value);
  auto modifiers = ModifiersOfParameter(numbers.size() >= 2 ? numbers[1] : 1);
  switch (last) {
    case 'A': return KeyInput(VirtualKey::Up, modifiers);
    case 'B': return KeyInput(VirtualKey::Down, modifiers);
    case 'C': return KeyInput(VirtualKey::Right, modifiers);
    case 'D': return KeyInput(VirtualKey::Left, modifiers);
    case 'H': return KeyInput(VirtualKey::Home, modifiers);
    case 'F': return KeyInput(VirtualKey::End, modifiers);
    case 'P': return KeyInput(FunctionKey(1), modifiers);
    case 'Q': return KeyInput(FunctionKey(2), modifiers);
    case 'R': return KeyInput(FunctionKey(3), modifiers);
    case 'S': return KeyInput(FunctionKey(4), modifiers);
    // This final character already means Shift+Tab, so the parameters are not consulted.
    case 'Z': return KeyInput(VirtualKey::Tab, VirtualKeyModifiers::Shift);
    case '~': break;
    default: return {};
  }
  // With '~' the first number names the key: "[3~" is Delete and "[3;5~" is Ctrl+Delete. Without a
  // number there is nothing to look up.
  if (numbers.empty()) return {};
  static const std::map<int, VirtualKey> tilde = {
      {1, VirtualKey::Home},   {7, VirtualKey::Home},   {4, VirtualKey::End},     {8, VirtualKey::End},
      {2, VirtualKey::Insert}, {3, VirtualKey::Delete}, {5, VirtualKey::PageUp},  {6, VirtualKey::PageDown},
      {11, FunctionKey(1)},    {12, FunctionKey(2)},    {13, FunctionKey(3)},     {14, FunctionKey(4)},
      {15, FunctionKey(5)},    {17, FunctionKey(6)},    {18, FunctionKey(7)},     {19, FunctionKey(8)},
      {20, FunctionKey(9)},    {21, FunctionKey(10)},   {23, FunctionKey(11)},    {24, FunctionKey(12)},
  };
  auto found = tilde.find(numbers[0]);
  return found == tilde.end() ? TerminalInput{} : KeyInput(found->second, modifiers);
}

namespace {

/// A character: control characters are keys, the rest typed text.
TerminalInput FromCharacter(wint_t c) {
  switch (c) {
    case 9: return KeyInput(VirtualKey::Tab);
    case 10:
    case 13: return KeyInput(VirtualKey::Enter);
    case 8:
    case 127: return KeyInput(VirtualKey::Back);
    case 27: return KeyInput(VirtualKey::Escape);
    case 12: return Only(TerminalInput::Kind::Redraw);
    case 17: return Only(TerminalInput::Kind::Quit);
    case 26: return Only(TerminalInput::Kind::Suspend);
    default: break;
  }
  if (c >= 1 && c <= 26)
    return KeyInput(static_cast<VirtualKey>(static_cast<int>(VirtualKey::A) + static_cast<int>(c) - 1),
                    VirtualKeyModifiers::Control);
  // What is left below 32, namely 0 and 28 to 31, has no key here and gives Kind::None.
  if (c < 32) return {};
  TerminalInput input;
  input.Type = TerminalInput::Kind::Text;
  input.Text = Utf8(c);
  return input;
}
}  // namespace

TerminalScreen::TerminalScreen() = default;

TerminalScreen::~TerminalScreen() {
  if (started_) Stop();
}

// Calls no ncurses function, since a signal may arrive while ncurses is halfway through changing
// its state. The modes go back before the foreground does. It may run more than once, for example
// from OnTerminate and then again for the SIGABRT that follows.
void TerminalScreen::EmergencyRestore() {
  ErrorOutput::GiveBackNow();
  Write(kResetSequence);
  RestoreModes();
  GiveForegroundBack();
}

void TerminalScreen::Start() {
  if (started_) return;
  std::setlocale(LC_ALL, "");
  TakeForegroundFromWrapper();
  // Must come before initscr and raw, which change the modes. If standard input is no terminal the
  // call fails, and RestoreModes then has nothing to apply.
  if (tcgetattr(STDIN_FILENO, &savedModes) == 0) haveSavedModes = true;
  InstallRestoreHandlers();
  // Milliseconds ncurses waits after an escape for the rest of a sequence. A long wait would make
  // the Escape key feel slow.
  set_escdelay(25);
  initscr();
  started_ = true;
  // Raw mode delivers Ctrl+C, Ctrl+Z and Ctrl+Q as characters instead of signals or flow control,
  // which FromCharacter depends on.
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  // Makes get_wch return ERR at once when nothing is waiting; ReadInput ends its loop on that, and
  // ReadAfterEscape recognises a lone escape by it.
  nodelay(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  if (has_colors()) {
    start_color();
    // Lets a pair use -1 for the terminal's own default colour, which TerminalColor returns for
    // transparent colours.
    use_default_colors();
    colors_ = COLORS;
    // Both conditions are needed because direct mode uses packed 24-bit values as colour numbers,
    // up to 0xFFFFFF.
    direct_ = tigetflag(const_cast<char*>("RGB")) > 0 && COLORS >= 0x1000000;
  }
  mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
  // Turns off click detection, so that a press is reported at once and not held back to see
  // whether a release makes it a click.
  mouseinterval(0);
  // Has ncurses return the paste markers as single key codes, so that ReadInput can tell pasted
  // text from typed keys.
  define_key("\x1b[200~", kPasteStart);
  define_key("\x1b[201~", kPasteEnd);
  Write("\x1b[?2004h\x1b[?1003h");
  // An empty copy differs in size from any grid with cells, which makes the next Present write
  // everything.
  shown_.Resize(0, 0);
  ErrorOutput::Take(errorReceiver_);
}

void TerminalScreen::Stop() {
  if (!started_) return;
  // Cleared first, so that the destructor does not stop a second time.
  started_ = false;
  Write("\x1b[?1003l\x1b[?2004l");
  endwin();
  RestoreModes();
  // Comes after the modes are restored, while this program still holds the foreground. Standard
  // error follows last, when the normal screen is back.
  GiveForegroundBack();
  ErrorOutput::GiveBack();
}

void TerminalScreen::Suspend() {
  // Leaves started_ set, so destroying the screen while it is suspended still runs Stop. The
  // foreground group is left as it is.
  Write("\x1b[?1003l\x1b[?2004l");
  endwin();
  ErrorOutput::GiveBack();
}

void TerminalScreen::Resume() {
  ErrorOutput::Take(errorReceiver_);
  reset_prog_mode();
  Write("\x1b[?2004h\x1b[?1003h");
  // The window may have been resized while the process was stopped.
  UpdateSize();
  shown_.Resize(0, 0);
  // ncurses still remembers its old screen, though the shell has written over it; this makes the
  // refresh repaint all of it.
  clearok(curscr, TRUE);
  refresh();
}

void TerminalScreen::ForgetShown() {
  shown_.Resize(0, 0);
  if (started_) clearok(curscr, TRUE);
}

int TerminalScreen::Columns() const { return COLS; }
int TerminalScreen::Rows() const { return LINES; }

void TerminalScreen::UpdateSize() {
  struct winsize size {};
  // A failed call or a zero size leaves ncurses with the dimensions it had.
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0)
    resize_term(size.ws_row, size.ws_col);
}

int TerminalColor(ui::Color color, int colours, bool direct) {
  if (color.A == 0) return -1;
  if (direct) return (color.R << 16) | (color.G << 8) | color.B;
  if (colours >= 256) {
    // Gives the index in steps of the nearest cube level. The bounds 48 and 115 lie midway between
    // 0, 95 and 135; from there the levels are 40 apart, so 128 gives 2 and 255 gives 5.
    auto level = [](std::uint8_t v) { return v < 48 ? 0 : v < 115 ? 1 : (v - 35) / 40; };
    int r = level(color.R), g = level(color.G), b = level(color.B);
    static const int steps[] = {0, 95, 135, 175, 215, 255};
    // Orange (255, 128, 0) has levels 5, 2 and 0, so its entry is 16 + 180 + 12 = 208.
    int cube = 16 + 36 * r + 6 * g + b;
    auto distance = [&](int cr, int cg, int cb) {
      return (cr - color.R) * (cr - color.R) + (cg - color.G) * (cg - color.G) + (cb - color.B) * (cb - color.B);
    };
    int grey = (color.R + color.G + color.B) / 3;
    // The grey ramp runs from 8 to 238 in steps of 10, so averages outside it are held to its
    // ends.
    int greyIndex = grey > 238 ? 23 : grey < 8 ? 0 : (grey - 8) / 10;
    int greyValue = 8 + greyIndex * 10;
    // For (128, 128, 128) the ramp has 128 exactly at index 12, while the cube's nearest is 135,
    // so the result is 244. On a tie the cube wins.
    if (distance(greyValue, greyValue, greyValue) < distance(steps[r], steps[g], steps[b])) return 232 + greyIndex;
    return cube;
  }
  // One bit for each channel above half: red 1, green 2, blue 4. Yellow (255, 255, 0) is 3.
  int index = (color.R > 127 ? 1 : 0) | (color.G > 127 ? 2 : 0) | (color.B > 127 ? 4 : 0);
  // The bright half needs an average above 170: white becomes 7 + 8 = 15, while pure red,
  // averaging 85, stays 1.
  bool bright = colours >= 16 && (color.R + color.G + color.B) > 3 * 170;
  if (index == 0 && (color.R + color.G + color.B) > 3 * 64 && colours >= 16) return 8;  // dark grey
  return index + (bright ? 8 : 0);
}

int TerminalScreen::PairOf(ui::Color foreground, ui::Color background) {
  if (!has_colors()) return 0;
  // alloc_pair returns the existing pair when the same two colours were asked for before, so
  // calling it for each cell does not use up the table. On failure the cell falls back to pair 0,
  // the default colours.
  int pair = alloc_pair(TerminalColor(foreground, colors_, direct_), TerminalColor(background, colors_, direct_));
  return pair < 0 ? 0 : pair;
}

std::size_t TerminalScreen::Present(const ui::render::CellGrid& grid, bool full) {
  return Present(grid, grid.All(), full);
}

std::size_t TerminalScreen::Present(const ui::render::CellGrid& grid, ui::render::CellRange cells, bool full) {
  // After a size change the old copy says nothing about the new layout, so the caller's range is
  // widened to the whole grid.
  if (shown_.Columns() != grid.Columns() || shown_.Rows() != grid.Rows()) {
    full = true;
    shown_.Resize(grid.Columns(), grid.Rows());
  }
  if (full) cells = grid.All();
  // A range may reach past the grid: on 80 columns, -2 to 90 becomes 0 to 80. One wholly outside
  // leaves the loops nothing to do.
  cells = {std::max(0, cells.Left), std::max(0, cells.Top), std::min(grid.Columns(), cells.Right),
           std::min(grid.Rows(), cells.Bottom)};
  std::size_t written = 0;
  auto put = [&](int c, int r) {
    const auto& cell = grid.At(c, r);
    shown_.At(c, r) = cell;
    // Up to three code units, such as a base character and its combining marks, and the closing
    // zero setcchar needs.
    wchar_t text[4] = {static_cast<wchar_t>(cell.Text[0]), static_cast<wchar_t>(cell.Text[1]),
                       static_cast<wchar_t>(cell.Text[2]), 0};
    attr_t attributes = A_NORMAL;
    if (cell.Attributes & ui::render::CellBold) attributes |= A_BOLD;
    if (cell.Attributes & ui::render::CellUnderline) attributes |= A_UNDERLINE;
    if (cell.Attributes & ui::render::CellReverse) attributes |= A_REVERSE;
    if (cell.Attributes & ui::render::CellDim) attributes |= A_DIM;
    int pair = PairOf(cell.Foreground, cell.Background);
    cchar_t character;
    // The pair is also passed by pointer, an ncurses extension for pair numbers too large for a
    // short.
    setcchar(&character, text, attributes, static_cast<short>(pair), &pair);
    mvadd_wch(r, c, &character);
    ++written;
  };
  for (int r = cells.Top; r < cells.Bottom; ++r) {
    // The column last written in this row. When both halves of a wide character at columns 4 and 5
    // change, column 4 is written and column 5 sees that; when only column 5 changed, column 4 is
    // written again for it.
    int lastPut = -1;
    for (int c = cells.Left; c < cells.Right; ++c) {
      const auto& cell = grid.At(c, r);
      if (!full && cell == shown_.At(c, r)) continue;
      shown_.At(c, r) = cell;
      if (!cell.IsContinuation()) {
        put(c, r);
        lastPut = c;
      } else if (c > 0 && lastPut != c - 1) {
        // Only the right half of a wide character changed (something narrow stood over it, and the
        // terminal broke the character there): the whole character is written again.
        put(c - 1, r);
      }
    }
  }
  // A negative column means that the grid has no caret. The move has to follow the cell writes,
  // since each of them moves the cursor, and refresh leaves it where it last stood.
  if (grid.CaretColumn() >= 0) {
    curs_set(1);
    move(grid.CaretRow(), grid.CaretColumn());
  } else {
    curs_set(0);
  }
  refresh();
  return written;
}

void TerminalScreen::ReadInput(const std::function<void(const TerminalInput&)>& sink) {
  for (;;) {
    wint_t c = 0;
    int kind = get_wch(&c);
    if (kind == ERR) return;
    if (kind == KEY_CODE_YES) {
      int code = static_cast<int>(c);
      if (code == kPasteStart) {
        // The paste state lives in members, so a paste that arrives in pieces goes on in the next
        // ReadInput and reaches the sink only once its end marker is read.
        pasting_ = true;
        paste_.clear();
        continue;
      }
      if (code == kPasteEnd) {
        pasting_ = false;
        TerminalInput input;
        input.Type = TerminalInput::Kind::Paste;
        input.Text = std::move(paste_);
        paste_.clear();
        sink(input);
        continue;
      }
      if (pasting_) {
        // Inside a paste a decoded Enter is a line break; other key codes are dropped so that they
        // don't act as commands.
        if (code == KEY_ENTER) paste_ += '\n';
        continue;
      }
      if (code == KEY_RESIZE) {
        sink(Only(TerminalInput::Kind::Resize));
        continue;
      }
      if (code == KEY_MOUSE) {
        MEVENT event;
        // Takes all the mouse events ncurses has queued, not just one for each KEY_MOUSE.
        while (getmouse(&event) == OK) {
          TerminalInput input;
          input.Position = CellCentre(event.x, event.y);
          auto state = event.bstate;
          if (state & BUTTON_SHIFT) input.Modifiers = input.Modifiers | VirtualKeyModifiers::Shift;
          if (state & BUTTON_CTRL) input.Modifiers = input.Modifiers | VirtualKeyModifiers::Control;
          // Buttons 4 and 5 are the wheel: up gives -1 notch, down gives 1.
          if (state & (BUTTON4_PRESSED)) {
            input.Type = TerminalInput::Kind::Wheel;
            input.Notches = -1;
          } else if (state & BUTTON5_PRESSED) {
            input.Type = TerminalInput::Kind::Wheel;
            input.Notches = 1;
          } else if (state & (BUTTON1_PRESSED | BUTTON2_PRESSED | BUTTON3_PRESSED)) {
            input.Type = TerminalInput::Kind::PointerPress;
            input.Button = state & BUTTON1_PRESSED   ? ui::input::PointerButton::Left
                           : state & BUTTON2_PRESSED ? ui::input::PointerButton::Middle
                                                     : ui::input::PointerButton::Right;
          } else if (state & (BUTTON1_RELEASED | BUTTON2_RELEASED | BUTTON3_RELEASED)) {
            input.Type = TerminalInput::Kind::PointerRelease;
            input.Button = state & BUTTON1_RELEASED   ? ui::input::PointerButton::Left
                           : state & BUTTON2_RELEASED ? ui::input::PointerButton::Middle
                                                      : ui::input::PointerButton::Right;
          } else if (state & BUTTON1_CLICKED) {
            // Some terminals report only clicks: a press and a release in one.
            input.Type = TerminalInput::Kind::PointerPress;
            // The same input goes out twice, first as the press and then, with its kind changed,
            // as the release below.
            sink(input);
            input.Type = TerminalInput::Kind::PointerRelease;
          } else {
            input.Type = TerminalInput::Kind::PointerMove;
          }
          sink(input);
        }
        continue;
      }
      auto input = FromKeyCode(code);
      if (input.Type != TerminalInput::Kind::None) sink(input);
      continue;
    }
    if (pasting_) {
      // Checked before escapes and control characters, so a pasted Ctrl+Q is text and does not
      // quit. Line ends pasted as carriage returns become newlines.
      paste_ += c == '\r' ? std::string("\n") : Utf8(c);
      continue;
    }
    if (c == 27) {
      ReadAfterEscape(sink);
      continue;
    }
    auto input = FromCharacter(c);
    if (input.Type != TerminalInput::Kind::None) sink(input);
  }
}

void TerminalScreen::ReadAfterEscape(const std::function<void(const TerminalInput&)>& sink) {
  // ncurses decodes every sequence the terminal's description names and hands back a lone escape
  // only after the escape delay. What follows an escape here came with it: a sequence the
  // description doesn't name (decoded here, or dropped when unknown) or Alt with a key. Only an
  // escape with nothing after it is the Escape key.
  wint_t next = 0;
  int kind = get_wch(&next);
  if (kind == ERR) {
    sink(KeyInput(VirtualKey::Escape));
    return;
  }
  if (kind == KEY_CODE_YES) {
    // Alt with a key ncurses decoded: the key, held with Alt.
    auto input = FromKeyCode(static_cast<int>(next));
    // Added to the modifiers the key already has, so Shift+Left becomes Alt+Shift+Left.
    input.Modifiers = input.Modifiers | VirtualKeyModifiers::Menu;
    if (input.Type != TerminalInput::Kind::None) sink(input);
    return;
  }
  if (next == '[' || next == 'O') {
    std::string sequence(1, static_cast<char>(next));
    // Parameters and intermediates, then one final character (an SS3 sequence has only the final).
    for (int read = 0; read < 32; ++read) {
      wint_t ch = 0;
      if (get_wch(&ch) != OK) break;
      if (ch > 0x7e) break;
      sequence += static_cast<char>(ch);
      // A second '[' falls in the range of final characters but does not end the sequence: the
      // Linux console sends "[[A" for F1, and stopping early would leave the 'A' to be typed as
      // text.
      bool ends = ch >= 0x40 && ch <= 0x7e && !(next == '[' && sequence.size() == 2 && ch == '[');
      if (ends) break;
    }
    // An old-style mouse report ("[M" and three bytes) ncurses did not take: its bytes are dropped.
    if (sequence == "[M")
      for (int i = 0; i < 3; ++i) {
        wint_t ignored = 0;
        if (get_wch(&ignored) != OK) break;
      }
    auto input = DecodeEscapeSequence(sequence);
    if (input.Type != TerminalInput::Kind::None) sink(input);
    return;
  }
  if (next == 27) {
    // Escape pressed twice in a row: two presses.
    sink(KeyInput(VirtualKey::Escape));
    // Put back so that ReadInput reads it as a fresh escape, which may itself begin a sequence or
    // an Alt key.
    unget_wch(next);
    return;
  }
  // Alt with a character: a key held with Alt, never the Escape key.
  auto input = FromCharacter(next);
  // Relies on VirtualKey using the ASCII codes of capital letters and digits: Alt+x becomes 'X',
  // 88. The size check keeps out characters of several UTF-8 bytes. Other text held with Alt sends
  // nothing.
  if (input.Type == TerminalInput::Kind::Text && input.Text.size() == 1 && std::isalnum(static_cast<unsigned char>(input.Text[0]))) {
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(input.Text[0])));
    sink(KeyInput(static_cast<VirtualKey>(letter), VirtualKeyModifiers::Menu));
  } else if (input.Type == TerminalInput::Kind::Key) {
    input.Modifiers = input.Modifiers | VirtualKeyModifiers::Menu;
    sink(input);
  }
}

}  // namespace tarvolin::platform::terminal
