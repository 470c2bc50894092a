#include "platform/terminal/ErrorOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

namespace tarvolin::platform::terminal {

namespace {

constexpr std::size_t kMostHeld = 64u << 10;

struct State {
  std::mutex mutex;
  int terminal = -1;  // a copy of the terminal's descriptor 2, kept for the whole run
  int readEnd = -1;
  int writeEnd = -1;
  bool reading = false;
  bool taken = false;
  ErrorOutput::Receiver receiver;
  std::string held;
};

State& Current() {
  static State* state = new State();  // never destroyed: the reading thread outlives main's objects
  return *state;
}

std::atomic<int> terminalForSignals{-1};

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

/// Hands on what arrived, whole lines at a time (a line longer than the most held goes as it is).
void Deliver(State& state, std::string& pending, bool all) {
  std::size_t end = all ? pending.size() : pending.rfind('\n');
  if (end == std::string::npos) {
    if (pending.size() < kMostHeld) return;
    end = pending.size();
  } else if (!all) {
    ++end;
  }
  std::string lines = pending.substr(0, end);
  pending.erase(0, end);
  if (lines.empty()) return;
  if (lines.back() != '\n') lines += '\n';
  ErrorOutput::Receiver receiver;
  {
    std::lock_guard lock(state.mutex);
    if (!state.taken) {
      WriteAll(state.terminal, lines);
      return;
    }
    if (!state.receiver) {
      if (state.held.size() + lines.size() <= kMostHeld) state.held += lines;
      return;
    }
    receiver = state.receiver;
  }
  try {
    receiver(lines);
  } catch (...) {
    // A receiver that fails loses these lines, never the reading.
  }
}

void ReadLoop(State& state, int fd) {
  std::string pending;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Deliver(state, pending, true);
      return;
    }
    pending.append(buffer, static_cast<std::size_t>(n));
    Deliver(state, pending, false);
  }
}

}  // namespace

void ErrorOutput::Take(Receiver receiver) {
  State& state = Current();
  std::lock_guard lock(state.mutex);
  if (state.taken || !::isatty(STDERR_FILENO)) return;
  if (state.terminal < 0) {
    state.terminal = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 10);
    if (state.terminal < 0) return;
    terminalForSignals.store(state.terminal);
  }
  if (!state.reading) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    state.readEnd = ends[0];
    state.writeEnd = ends[1];
    // The reader stays for the whole run: children that inherited descriptor 2 may still write to it.
    std::thread([&state, fd = state.readEnd] { ReadLoop(state, fd); }).detach();
    state.reading = true;
  }
  if (::dup2(state.writeEnd, STDERR_FILENO) < 0) return;
  state.receiver = std::move(receiver);
  state.taken = true;
}

void ErrorOutput::GiveBack() {
  State& state = Current();
  std::lock_guard lock(state.mutex);
  if (!state.taken) return;
  ::dup2(state.terminal, STDERR_FILENO);
  state.taken = false;
  state.receiver = nullptr;
  if (!state.held.empty()) WriteAll(state.terminal, state.held);
  state.held.clear();
}

void ErrorOutput::GiveBackNow() noexcept {
  int terminal = terminalForSignals.load();
  if (terminal >= 0) ::dup2(terminal, STDERR_FILENO);
}

bool ErrorOutput::Taken() {
  State& state = Current();
  std::lock_guard lock(state.mutex);
  return state.taken;
}

}  // namespace tarvolin::platform::terminal
