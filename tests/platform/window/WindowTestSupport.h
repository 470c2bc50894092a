// What the window's tests run against: a private session bus and a private X server, each started
// for the test and stopped after it, so tests never reach the desktop of the person running them and
// never meet each other's instances.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace tarvolin::testing {

/// A child process started with its output on a pipe; stopped (SIGTERM, then waited for) when
/// destroyed.
class ChildProcess {
 public:
  /// Starts `arguments` (the program's path first) with `environment` added to this process's (a
  /// bare NAME there leaves that variable out); `quiet` sends its error output to /dev/null.
  ChildProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {},
               bool quiet = false);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  /// Reads one line of the child's standard output (without its line break); "" at its end.
  std::string ReadLine();
  /// Waits for the child to end and returns its exit status (-1 when a signal ended it).
  int Wait();
  /// Whether the child has ended, without waiting.
  bool HasExited();
  int Pid() const { return pid_; }

 private:
  int pid_ = -1;
  int output_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  std::string buffer_;
};

/// A session bus of its own: DBUS_SESSION_BUS_ADDRESS points to it while it lives. GIO keeps one
/// session connection per process, so a test process uses one bus: TestSessionBus().
class PrivateSessionBus {
 public:
  PrivateSessionBus();
  ~PrivateSessionBus();
  const std::string& Address() const { return address_; }

 private:
  ChildProcess daemon_;
  std::string address_;
  std::string previous_;
  bool hadPrevious_ = false;
};

/// The test process's session bus, started on first use and stopped at exit.
PrivateSessionBus& TestSessionBus();

/// Pixels of a screenshot or an offscreen drawing, 0xRRGGBB each.
struct Pixels {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Data;
  std::uint32_t At(int x, int y) const { return Data[static_cast<std::size_t>(y) * Width + x]; }
  /// How many distinct colours the region holds (a blank screen holds one).
  std::size_t DistinctColours(int x, int y, int width, int height) const;
  /// Whether a solid run of `colour` at least `width` by `height` pixels is somewhere in the image.
  bool HasSolidBlock(std::uint32_t colour, int width, int height, int tolerance = 0) const;
  /// A solid rectangle of one colour (other than `except`) at least `width` by `height` pixels.
  struct Block {
    int X = 0;
    int Y = 0;
    std::uint32_t Colour = 0;
  };
  std::optional<Block> FindSolidBlock(int width, int height, std::uint32_t except) const;
  /// The pixels of a cairo image surface (flushed first); its alpha is left out.
  static Pixels OfImage(cairo_surface_t* surface);
};

/// The test process's X server, started on first use and exported as its DISPLAY (GTK opens its
/// display once per process).
class PrivateXServer& TestXServer();

/// An X server of its own (Xvfb) with a screen of 1280 x 800: DISPLAY names it for the children
/// that are started with Environment().
class PrivateXServer {
 public:
  PrivateXServer();
  ~PrivateXServer();
  /// ":N", the server's display name.
  const std::string& Display() const { return display_; }
  /// "DISPLAY=:N" and the variables that keep a child off the person's own desktop.
  std::vector<std::string> Environment() const;

  /// The top-level window whose title is `title`, waiting for it up to `watchdog`; 0 when none came.
  unsigned long WaitForWindow(const std::string& title,
                              std::chrono::milliseconds watchdog = std::chrono::seconds(20));
  /// All top-level windows that carry `title` now.
  std::vector<unsigned long> WindowsTitled(const std::string& title);
  /// The window's pixels as shown on the screen.
  Pixels Screenshot(unsigned long window);
  /// Asks the window to close, as a window manager's close button does.
  void RequestClose(unsigned long window);
  /// Polls `condition` every 50 ms until it holds or `watchdog` passes; returns whether it held.
  static bool WaitUntil(const std::function<bool()>& condition,
                        std::chrono::milliseconds watchdog = std::chrono::seconds(20));
  /// Runs xdotool with `arguments` against this server; returns its exit status.
  int XDoTool(const std::vector<std::string>& arguments);

 private:
  ChildProcess server_;
  std::string display_;
  std::string previous_;
  bool hadPrevious_ = false;
  bool exported_ = false;

 public:
  /// Makes this process's own DISPLAY point to the server while it lives (for GTK in the test).
  void Export();
  void* connection_ = nullptr;
};

}  // namespace tarvolin::testing
