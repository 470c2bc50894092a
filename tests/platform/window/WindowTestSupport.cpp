/*
 * Gives the window tests a desktop of their own and the means to look at it: child processes read
 * through a pipe, a private session bus, a private X server and searches in pictures. Both servers
 * are child processes whose first output line, the bus address or the display number, tells the
 * constructor that they are up. That address goes into this process's environment, and the
 * destructors put the earlier one back. Window queries share one Xlib connection whose errors are
 * ignored, so results have to be checked. Pictures from cairo and from X both become 0xRRGGBB
 * values, row by row.
 */
#include "tests/platform/window/WindowTestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>

extern char** environ;

namespace tarvolin::testing {

// Starts arguments[0], a full path as no PATH search is done, with its output going into a pipe.
// An entry `NAME=value` in `environment` replaces the inherited variable, a bare `NAME` removes
// it.
ChildProcess::ChildProcess(const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment, bool quiet) {
  int pipe[2];
  // Close-on-exec keeps the pipe's ends out of other children, which would otherwise hold the
  // write end open and hide the end of the output. The copy made on standard output does not carry
  // the flag.
  if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
  if (quiet) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> variables;
  for (char** entry = environ; *entry; ++entry) variables.emplace_back(*entry);
  for (const auto& extra : environment) {
    bool unset = extra.find('=') == std::string::npos;
    auto name = unset ? extra + "=" : extra.substr(0, extra.find('=') + 1);
    std::erase_if(variables, [&](const std::string& v) { return v.rfind(name, 0) == 0; });
    if (!unset) variables.push_back(extra);
  }
  std::vector<char*> envp;
  for (auto& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  // The write end is closed here next, since a read reports the end of the output only when no
  // writer is left.
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe[1]);
  if (error != 0) {
    ::close(pipe[0]);
    throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(error));
  }
  pid_ = pid;
  output_ = pipe[0];
}

// A child already reaped is not signalled, since its pid may belong to another process by then.
ChildProcess::~ChildProcess() {
  if (!HasExited()) {
    ::kill(pid_, SIGTERM);
    Wait();
  }
  if (output_ >= 0) ::close(output_);
}

// Blocks until a whole line is there and keeps what follows it for the next call. At the end of
// the output it gives an unfinished last line, then an empty string each time, the same as for an
// empty line.
std::string ChildProcess::ReadLine() {
  for (;;) {
    auto end = buffer_.find('\n');
    if (end != std::string::npos) {
      auto line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return line;
    }
    char chunk[512];
    auto count = ::read(output_, chunk, sizeof chunk);
    if (count <= 0) return std::exchange(buffer_, {});
    buffer_.append(chunk, static_cast<std::size_t>(count));
  }
}

// The status can be collected once, so it is kept, and later calls return it again. A child ended
// by a signal gives -1.
int ChildProcess::Wait() {
  if (!reaped_) {
    while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
  }
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

// Does not block: waitpid gives 0 while the child runs. Finding it ended also reaps it and keeps
// the status for Wait.
bool ChildProcess::HasExited() {
  if (reaped_) return true;
  if (::waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
  return reaped_;
}

namespace {
std::vector<std::string> DaemonCommand() {
  return {"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"};
}
}  // namespace

PrivateSessionBus::PrivateSessionBus() : daemon_(DaemonCommand(), {}, true) {
  address_ = daemon_.ReadLine();
  if (address_.empty()) throw std::runtime_error("the session bus did not start");
  if (const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    previous_ = previous;
    hadPrevious_ = true;
  }
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateSessionBus::~PrivateSessionBus() {
  if (hadPrevious_)
    ::setenv("DBUS_SESSION_BUS_ADDRESS", previous_.c_str(), 1);
  else
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

Pixels Pixels::OfImage(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  Pixels pixels;
  pixels.Width = cairo_image_surface_get_width(surface);
  pixels.Height = cairo_image_surface_get_height(surface);
  auto* data = cairo_image_surface_get_data(surface);
  // Rows are `stride` bytes apart, which can be more than four per pixel; the mask drops the
  // unused top byte.
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < pixels.Height; ++y)
    for (int x = 0; x < pixels.Width; ++x)
      pixels.Data.push_back(reinterpret_cast<std::uint32_t*>(data + y * stride)[x] & 0xffffff);
  return pixels;
}

std::size_t Pixels::DistinctColours(int x, int y, int width, int height) const {
  std::set<std::uint32_t> colours;
  for (int row = y; row < y + height && row < Height; ++row)
    for (int column = x; column < x + width && column < Width; ++column) colours.insert(At(column, row));
  return colours.size();
}

bool Pixels::HasSolidBlock(std::uint32_t colour, int width, int height, int tolerance) const {
  auto near = [&](std::uint32_t value) {
    for (int shift : {0, 8, 16}) {
      int a = static_cast<int>((value >> shift) & 0xff), b = static_cast<int>((colour >> shift) & 0xff);
      if (std::abs(a - b) > tolerance) return false;
    }
    return true;
  };
  // Column-wise lengths of runs ending at each row; a block is `width` neighbours with long runs.
  std::vector<int> runs(static_cast<std::size_t>(Width), 0);
  // One pass finds the block. For 3 x 2, neighbouring columns with runs of 2, 2 and 5 bring
  // `across` to 3; a column with a run of 1 sets it back to 0.
  for (int y = 0; y < Height; ++y) {
    int across = 0;
    for (int x = 0; x < Width; ++x) {
      runs[x] = near(At(x, y)) ? runs[x] + 1 : 0;
      across = runs[x] >= height ? across + 1 : 0;
      if (across >= width) return true;
    }
  }
  return false;
}

std::optional<Pixels::Block> Pixels::FindSolidBlock(int width, int height, std::uint32_t except) const {
  // Per column, how many pixels of the same colour end at this row; then runs of such columns.
  std::vector<int> runs(static_cast<std::size_t>(Width), 0);
  for (int y = 0; y < Height; ++y) {
    int across = 0;
    for (int x = 0; x < Width; ++x) {
      std::uint32_t colour = At(x, y);
      runs[x] = y > 0 && At(x, y - 1) == colour ? runs[x] + 1 : 1;
      bool tall = runs[x] >= height && colour != except;
      // A tall column of another colour than its left neighbour begins a new block with 1; one
      // that is not tall gives 0.
      across = tall && x > 0 && across > 0 && At(x - 1, y) == colour ? across + 1 : (tall ? 1 : 0);
      // x and y are the block's last corner: a block of 10 x 4 found at 14, 8 begins at 5, 5.
      if (across >= width) return Block{x - width + 1, y - height + 1, colour};
    }
  }
  return std::nullopt;
}

PrivateXServer::PrivateXServer()
    : server_(
          {"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"},
          {}, true) {
  // Xvfb picks a free number and prints it when ready, so 99 becomes ":99".
  auto number = server_.ReadLine();
  if (number.empty()) throw std::runtime_error("Xvfb did not start");
  display_ = ":" + number;
  connection_ = XOpenDisplay(display_.c_str());
  if (!connection_) throw std::runtime_error("cannot connect to " + display_);
  // A window can close between listing it and asking for its attributes (a chooser that is just done);
  // the calls then report failure, which the callers check, instead of Xlib's default handler ending
  // the whole test process.
  XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
}

PrivateXServer::~PrivateXServer() {
  // Closed while the server still runs, as Xlib ends the process when a connection breaks;
  // `server_` goes after this body.
  if (connection_) XCloseDisplay(static_cast<::Display*>(connection_));
  if (exported_) {
    if (hadPrevious_)
      ::setenv("DISPLAY", previous_.c_str(), 1);
    else
      ::unsetenv("DISPLAY");
  }
}

void PrivateXServer::Export() {
  // A second run would remember the private display as the previous one.
  if (exported_) return;
  if (const char* previous = std::getenv("DISPLAY")) {
    previous_ = previous;
    hadPrevious_ = true;
  }
  ::setenv("DISPLAY", display_.c_str(), 1);
  ::setenv("GDK_BACKEND", "x11", 1);
  ::unsetenv("WAYLAND_DISPLAY");
  exported_ = true;
}

PrivateXServer& TestXServer() {
  static PrivateXServer server;
  server.Export();
  return server;
}

std::vector<std::string> PrivateXServer::Environment() const {
  return {"DISPLAY=" + display_, "WAYLAND_DISPLAY=", "GDK_BACKEND=x11",
          "GTK_A11Y=none",       "NO_AT_BRIDGE=1",   "GSETTINGS_BACKEND=memory"};
}

namespace {

// Prefers the UTF-8 title and falls back to the older WM_NAME; empty when the window has neither.
std::string TitleOf(::Display* display, Window window) {
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
    return title;
  }
  char* name = nullptr;
  if (XFetchName(display, window, &name) && name) {
    title = name;
    XFree(name);
  }
  return title;
}

}  // namespace

// Looks only at the root's direct children, which is where the windows are as long as no window
// manager puts frames around them. Unmapped ones do not count.
std::vector<unsigned long> PrivateXServer::WindowsTitled(const std::string& title) {
  auto* display = static_cast<::Display*>(connection_);
  std::vector<unsigned long> found;
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  XSync(display, False);
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return found;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
      continue;
    if (TitleOf(display, children[i]) == title) found.push_back(children[i]);
  }
  if (children) XFree(children);
  return found;
}

unsigned long PrivateXServer::WaitForWindow(const std::string& title, std::chrono::milliseconds watchdog) {
  unsigned long window = 0;
  WaitUntil(
      [&] {
        auto windows = WindowsTitled(title);
        if (!windows.empty()) window = windows.front();
        return window != 0;
      },
      watchdog);
  return window;
}

Pixels PrivateXServer::Screenshot(unsigned long window) {
  auto* display = static_cast<::Display*>(connection_);
  XSync(display, False);
  XWindowAttributes attributes;
  Pixels pixels;
  if (!XGetWindowAttributes(display, window, &attributes)) return pixels;
  XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return pixels;
  pixels.Width = attributes.width;
  pixels.Height = attributes.height;
  pixels.Data.resize(static_cast<std::size_t>(pixels.Width) * pixels.Height);
  for (int y = 0; y < pixels.Height; ++y)
    for (int x = 0; x < pixels.Width; ++x)
      pixels.Data[static_cast<std::size_t>(y) * pixels.Width + x] =
          static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xffffff);
  XDestroyImage(image);
  return pixels;
}

// Asks as a window manager would for its close button; the application decides what follows.
void PrivateXServer::RequestClose(unsigned long window) {
  auto* display = static_cast<::Display*>(connection_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty mask the event goes to the client that created the window.
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
}

// The condition is tried before the clock is read, so at least once, with pauses of 50 ms between
// tries.
bool PrivateXServer::WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds watchdog) {
  auto deadline = std::chrono::steady_clock::now() + watchdog;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

int PrivateXServer::XDoTool(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{"/usr/bin/xdotool"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  ChildProcess tool(command, Environment());
  return tool.Wait();
}

// Has to be called before the first use of the bus, because GIO keeps one shared connection per
// process.
PrivateSessionBus& TestSessionBus() {
  static PrivateSessionBus bus;
  return bus;
}

}  // namespace tarvolin::testing
