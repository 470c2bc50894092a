// How long the application takes from the start of its process to the first drawn frame of the main
// page in a window (warm: the median of the runs after a first one that fills the caches; goal under
// 300 ms), and how much memory it holds idle on the main page in the window and in the terminal.
// Runs the real program on the display it is given, with a data and home folder of its own:
//   xvfb-run -a dbus-run-session build/bench/window/tarvolin_startup_bench [path/to/tarvolin]
// A frame counts as drawn once the window shows the page's light text on its dark background.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

pid_t Start(const std::string& program, const std::vector<std::string>& arguments) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int null = ::open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
}

long ResidentKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

Window FindWindow(Display* display, Window parent, const char* title) {
  Window root, up, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name) {
      if (std::strcmp(name, title) == 0) found = children[i];
      XFree(name);
    }
    if (!found) found = FindWindow(display, children[i], title);
  }
  if (children) XFree(children);
  return found;
}

// Whether the window shows drawn text: enough light pixels on a dark page, looked for in the page's top
// band (its title and start buttons). The X server is single-threaded: a whole window copied out of it
// every millisecond would hold up the program's own requests and lengthen what is measured.
bool Drawn(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return false;
  XImage* image = XGetImage(display, window, 0, 0, attributes.width, std::min(attributes.height, 160), AllPlanes,
                            ZPixmap);
  if (!image) return false;
  long light = 0;
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; x += 2) {
      unsigned long pixel = XGetPixel(image, x, y);
      if (((pixel >> 16) & 0xFF) > 0xA0 && ((pixel >> 8) & 0xFF) > 0xA0 && (pixel & 0xFF) > 0xA0) ++light;
    }
  XDestroyImage(image);
  return light > 200;
}

// Milliseconds from the start of the program to its first drawn frame; -1 when none came in 20 s.
double TimeToFirstFrame(Display* display, const std::string& program, long* resident) {
  auto start = Clock::now();
  pid_t pid = Start(program, {});
  double elapsed = -1;
  Window window = 0;
  while (Clock::now() - start < std::chrono::seconds(20)) {
    if (!window) window = FindWindow(display, DefaultRootWindow(display), "Tarvolin");
    if (window && Drawn(display, window)) {
      elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (resident) {
    std::this_thread::sleep_for(std::chrono::seconds(2));  // idle on the main page
    *resident = ResidentKilobytes(pid);
  }
  Stop(pid);
  return elapsed;
}

// The terminal back end idle on the main page, in a pseudo-terminal of 120 x 40.
long TerminalResidentKilobytes(const std::string& program) {
  winsize size{};
  size.ws_col = 120;
  size.ws_row = 40;
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("TERM", "xterm-256color", 1);
    execl(program.c_str(), program.c_str(), "--terminal", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string screen;
  auto start = Clock::now();
  while (Clock::now() - start < std::chrono::seconds(20) && screen.find("Pack") == std::string::npos) {
    char buffer[4096];
    fd_set read;
    FD_ZERO(&read);
    FD_SET(master, &read);
    timeval wait{0, 100000};
    if (select(master + 1, &read, nullptr, nullptr, &wait) > 0) {
      auto got = ::read(master, buffer, sizeof buffer);
      if (got <= 0) break;
      screen.append(buffer, static_cast<std::size_t>(got));
    }
  }
  // Keep reading while idle, so the program never blocks on a full terminal.
  auto idle = Clock::now();
  while (Clock::now() - idle < std::chrono::seconds(2)) {
    char buffer[4096];
    fd_set read;
    FD_ZERO(&read);
    FD_SET(master, &read);
    timeval wait{0, 100000};
    if (select(master + 1, &read, nullptr, nullptr, &wait) > 0 && ::read(master, buffer, sizeof buffer) <= 0) break;
  }
  long resident = ResidentKilobytes(pid);
  Stop(pid);
  close(master);
  return resident;
}

}  // namespace

int main(int argc, char** argv) {
  std::string program = argc > 1 ? argv[1] : "build/app/tarvolin";
  program = fs::absolute(program).string();
  if (!fs::exists(program)) {
    std::fprintf(stderr, "no program at %s: build first\n", program.c_str());
    return 1;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "no display: run under xvfb-run -a dbus-run-session\n");
    return 1;
  }
  auto scratch = fs::temp_directory_path() / ("tarvolin-startup-" + std::to_string(getpid()));
  fs::create_directories(scratch / "home");
  fs::create_directories(scratch / "data");
  setenv("HOME", (scratch / "home").c_str(), 1);
  setenv("XDG_DATA_HOME", (scratch / "home/.local/share").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (scratch / "home/.config").c_str(), 1);
  setenv("TARVOLIN_HOME", (scratch / "data").c_str(), 1);
  setenv("GDK_BACKEND", "x11", 1);
  setenv("GTK_A11Y", "none", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  unsetenv("WAYLAND_DISPLAY");

  std::vector<double> times;
  long windowResident = -1;
  constexpr int runs = 12;
  for (int run = 0; run < runs; ++run)
    times.push_back(TimeToFirstFrame(display, program, run == runs - 1 ? &windowResident : nullptr));
  std::vector<double> warm(times.begin() + 1, times.end());
  std::sort(warm.begin(), warm.end());
  std::printf("start to first drawn frame of the main page: first run %.0f ms, warm median %.0f ms, best %.0f ms over %zu "
              "runs (goal under 300 ms)\n",
              times.front(), warm[warm.size() / 2], warm.front(), warm.size());
  long terminalResident = TerminalResidentKilobytes(program);
  std::printf("memory idle on the main page (resident): window %ld kB, terminal %ld kB\n", windowResident,
              terminalResident);
  XCloseDisplay(display);
  fs::remove_all(scratch);
  return 0;
}
