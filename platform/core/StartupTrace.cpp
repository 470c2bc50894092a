#include "platform/core/StartupTrace.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace tarvolin::platform {

namespace {

// When the process began, in seconds of the boot-time clock; negative when it cannot be read.
double ProcessStart() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command's name may hold spaces and parentheses: the fields count from the last ')'.
  auto end = text.rfind(')');
  if (end == std::string::npos) return -1;
  unsigned long long ticks = 0;
  int field = 2;
  for (std::size_t at = end + 1; at < text.size() && field < 22; ++at) {
    if (text[at] != ' ') continue;
    if (++field == 22) ticks = std::strtoull(text.c_str() + at + 1, nullptr, 10);
  }
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double Now() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

void TraceStartup(const char* milestone) {
  static const bool enabled = [] {
    const char* value = std::getenv("TARVOLIN_TRACE_STARTUP");
    return value && *value && std::string(value) != "0";
  }();
  if (!enabled) return;
  static const double start = ProcessStart();
  timespec cpu{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
  std::fprintf(stderr, "tarvolin: start-up +%.0f ms (cpu %.0f ms) %s\n", start < 0 ? 0.0 : (Now() - start) * 1000,
               static_cast<double>(cpu.tv_sec) * 1000 + static_cast<double>(cpu.tv_nsec) / 1e6, milestone);
}

}  // namespace tarvolin::platform

namespace {
// The first of this program's own static constructors: the shared libraries are loaded by then.
[[gnu::constructor(101)]] void TraceLibrariesLoaded() { tarvolin::platform::TraceStartup("libraries loaded"); }
}  // namespace
