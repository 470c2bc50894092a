#include "platform/terminal/TerminalPresenter.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/appmodel/Application.h"
#include "platform/appmodel/ExitWatchdog.h"
#include "platform/async/Dispatcher.h"
#include "platform/async/Tasks.h"
#include "platform/system/Clipboard.h"
#include "platform/system/TerminalClipboard.h"
#include "platform/terminal/TerminalScreen.h"
#include "platform/terminal/TerminalTextMeasurer.h"
#include "platform/ui/Window.h"
#include "platform/ui/input/InputLayer.h"
#include "platform/ui/render/CellFrame.h"

namespace tarvolin::platform::terminal {

namespace {
using Steady = std::chrono::steady_clock;
constexpr auto kFrameInterval = std::chrono::milliseconds(33);
constexpr auto kAnimationInterval = std::chrono::milliseconds(125);
constexpr auto kSuspendingLimit = std::chrono::seconds(5);

int signalPipe[2] = {-1, -1};

void OnSignal(int signal) {
  int saved = errno;
  auto byte = static_cast<unsigned char>(signal);
  auto ignored = ::write(signalPipe[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

void MakePipe(int fds[2]) {
  if (pipe(fds) != 0) throw std::runtime_error("Cannot create a pipe for the terminal presenter.");
  for (int i = 0; i < 2; ++i) {
    fcntl(fds[i], F_SETFD, FD_CLOEXEC);
    fcntl(fds[i], F_SETFL, fcntl(fds[i], F_GETFL) | O_NONBLOCK);
  }
}

// SIGTSTP is ours too, not ncurses' own handler's: a stop sent from outside (`kill -TSTP`) goes
// through the same suspending path as Ctrl+Z.
constexpr int kHandledSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGWINCH, SIGTSTP};

void HandleSignal(int signal) {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

bool IsTypedKey(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' '; }

ui::VirtualKey KeyOfCharacter(char c) {
  if (c == ' ') return ui::VirtualKey::Space;
  if (c >= 'a' && c <= 'z') return static_cast<ui::VirtualKey>('A' + (c - 'a'));
  return static_cast<ui::VirtualKey>(c);
}
}  // namespace

struct TerminalPresenter::Impl {
  presenter::PresenterOptions options;
  std::shared_ptr<async::Dispatcher> dispatcher;
  std::shared_ptr<ui::Window> window;
  std::unique_ptr<ui::input::InputLayer> input;
  TerminalScreen screen;
  ui::render::CellFrame frame;
  int wakePipe[2] = {-1, -1};
  std::thread reader;
  std::mutex mutex;
  std::condition_variable consumed;
  std::atomic<bool> inputReady{false};
  /// Set on the UI thread when the queue reaches the work posted as input arrived: the input is read
  /// there, before the work queued after it (keys typed while the UI thread was busy go where they
  /// would have gone, not to a dialog that busy work put up meanwhile).
  std::shared_ptr<bool> inputDue = std::make_shared<bool>(false);
  std::atomic<bool> resizePending{false};
  std::atomic<bool> quitRequested{false};
  std::atomic<bool> suspendRequested{false};
  bool stopping = false;
  // Something asked for a frame: the window (RedrawRequested), input that may change the pointer's
  // or the focus's looks, a resize.
  bool dirty = true;
  bool full = true;
  Steady::time_point lastFrame{};
  Steady::time_point lastAnimationStep{};
  std::vector<async::Task<bool>> drops;
  std::function<void()> stopProcess;
  bool askingToClose = false;

  async::Task<> AskToClose() {
    bool close = true;
    try {
      auto asked = options.Closing();
      close = co_await asked;
    } catch (...) {
      // A question that cannot be asked does not keep the person from leaving.
    }
    askingToClose = false;
    if (close) {
      quitRequested = true;
      dispatcher->Post([] {});
    }
  }

  void ReadLoop();
  void Handle(const TerminalInput& in);
  void Frame();
  void Resize();
  /// The suspending path; at the exit (`ending`) the application's Ending runs first.
  void Suspending(bool ending = false);
  void Suspend();
  void Settle();
};

TerminalPresenter::TerminalPresenter(presenter::PresenterOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
}

TerminalPresenter::~TerminalPresenter() = default;

void TerminalPresenter::SetStopProcess(std::function<void()> stop) { impl_->stopProcess = std::move(stop); }

void TerminalPresenter::Impl::ReadLoop() {
  for (;;) {
    pollfd fds[3] = {{STDIN_FILENO, POLLIN, 0}, {signalPipe[0], POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[2].revents) return;
    if (fds[1].revents & POLLIN) {
      unsigned char signals[16];
      ssize_t count;
      while ((count = ::read(signalPipe[0], signals, sizeof signals)) > 0)
        for (ssize_t i = 0; i < count; ++i) {
          if (signals[i] == SIGWINCH) resizePending = true;
          else if (signals[i] == SIGTSTP) suspendRequested = true;
          else quitRequested = true;
        }
      dispatcher->Post([] {});
    }
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      // The terminal went away: end as on SIGHUP.
      quitRequested = true;
      dispatcher->Post([] {});
      return;
    }
    if (fds[0].revents & POLLIN) {
      inputReady = true;
      dispatcher->Post([due = inputDue] { *due = true; });
      // Wait until the UI thread has read what is there, else poll would report it again at once.
      std::unique_lock lock(mutex);
      consumed.wait(lock, [this] { return !inputReady || stopping; });
      if (stopping) return;
    }
  }
}

void TerminalPresenter::Impl::Handle(const TerminalInput& in) {
  using Kind = TerminalInput::Kind;
  switch (in.Type) {
    case Kind::Key: input->KeyPress(in.Key, in.Modifiers); break;
    case Kind::Text:
      if (in.Text.size() == 1 && IsTypedKey(in.Text[0])) {
        auto modifiers = in.Text[0] >= 'A' && in.Text[0] <= 'Z' ? ui::VirtualKeyModifiers::Shift : ui::VirtualKeyModifiers::None;
        input->KeyDown(KeyOfCharacter(in.Text[0]), modifiers);
        input->Text(in.Text);
        input->KeyUp(KeyOfCharacter(in.Text[0]), modifiers);
      } else {
        input->Text(in.Text);
      }
      break;
    case Kind::Paste: {
      auto paths = ui::input::PathsFromPastedText(in.Text);
      if (paths.empty()) {
        input->Text(in.Text);
      } else {
        auto drop = input->DropPaths(input->LastPointerPosition(), std::move(paths));
        async::FireAndForget(drop);
      }
      break;
    }
    case Kind::PointerMove: input->PointerMoved(in.Position); break;
    case Kind::PointerPress: input->PointerPressed(in.Position, in.Button, in.Modifiers); break;
    case Kind::PointerRelease: input->PointerReleased(in.Position, in.Button, in.Modifiers); break;
    case Kind::Wheel: input->PointerWheel(in.Position, in.Notches, in.Modifiers); break;
    case Kind::Resize: Resize(); break;
    case Kind::Redraw:
      // Ctrl+L, as in every terminal program: the whole screen is cleared and drawn anew.
      screen.ForgetShown();
      full = true;
      break;
    case Kind::Quit:
      // Put to the application first (a run going asks whether to stop it); signals end at once.
      if (!options.Closing) {
        quitRequested = true;
      } else if (!askingToClose) {
        askingToClose = true;
        async::FireAndForget(AskToClose());
      }
      break;
    case Kind::Suspend: Suspend(); break;
    case Kind::None: break;
  }
  dirty = true;
}

void TerminalPresenter::Impl::Resize() {
  screen.UpdateSize();
  // What the terminal shows after a resize is its own reflow of the old frame: nothing of it is kept.
  screen.ForgetShown();
  frame.Resize(screen.Columns(), screen.Rows());
  input->Resize({screen.Columns() * ui::render::CellGrid::kCellWidth, screen.Rows() * ui::render::CellGrid::kCellHeight});
  full = true;
  dirty = true;
}

void TerminalPresenter::Impl::Frame() {
  input->ApplyPendingScroll();
  if (frame.Grid().Columns() != screen.Columns() || frame.Grid().Rows() != screen.Rows())
    frame.Resize(screen.Columns(), screen.Rows());
  auto hovered = input->ElementUnderPointer();
  auto pressed = input->PressedElement();
  auto cells = frame.Draw(*window, {hovered.get(), pressed.get()});
  dirty = false;
  if (cells.IsEmpty() && !full) return;
  screen.Present(frame.Grid(), cells, full);
  full = false;
  lastFrame = Steady::now();
}

void TerminalPresenter::Impl::Settle() {
  for (int i = 0; i < 256 && !quitRequested && dispatcher->RunOne(); ++i) {
  }
}

void TerminalPresenter::Impl::Suspending(bool ending) {
  if (!options.Suspending && !(ending && options.Ending)) return;
  try {
    auto task = ending ? presenter::EndAndSuspend(options) : options.Suspending();
    auto deadline = Steady::now() + kSuspendingLimit;
    while (!task.IsCompleted() && Steady::now() < deadline)
      if (!dispatcher->RunOne()) dispatcher->WaitForWork(std::chrono::milliseconds(50));
  } catch (...) {
    // Saving failed; leaving must still work.
  }
}

void TerminalPresenter::Impl::Suspend() {
  Suspending();
  window->SetVisible(false);
  screen.Suspend();
  if (stopProcess) {
    stopProcess();
  } else {
    signal(SIGTSTP, SIG_DFL);
    kill(getpid(), SIGTSTP);
    HandleSignal(SIGTSTP);
  }
  // Here again after `fg`.
  screen.Resume();
  Resize();
  if (options.Resuming) options.Resuming();
  window->SetVisible(true);
}

int TerminalPresenter::Run() {
  auto& d = *impl_;
  d.dispatcher = async::Dispatcher::ForCurrentThread();
  if (!d.dispatcher) d.dispatcher = async::Dispatcher::Create();
  MakePipe(signalPipe);
  MakePipe(d.wakePipe);
  // Before ncurses starts: finding the signals taken, it leaves them alone (it would otherwise ignore
  // SIGTSTP while it writes each frame, and a stop sent then would be lost).
  for (int s : kHandledSignals) HandleSignal(s);
  // Should the UI thread be stuck in some work when the session is ended, the process still ends.
  std::optional<appmodel::ExitWatchdog> watchdog;
  watchdog.emplace(d.dispatcher, std::vector<int>{SIGTERM, SIGHUP, SIGINT}, [] { TerminalScreen::EmergencyRestore(); });
  if (d.options.Diagnostic) {
    std::weak_ptr<async::Dispatcher> dispatcher = d.dispatcher;
    d.screen.SetErrorReceiver([dispatcher, diagnostic = d.options.Diagnostic](const std::string& lines) {
      if (auto ui = dispatcher.lock()) ui->Post([diagnostic, lines] { diagnostic(lines); });
    });
  }
  d.screen.Start();
  signal(SIGPIPE, SIG_IGN);

  // Copies reach the person's clipboard through the terminal (OSC 52): tmux and most terminals take
  // it, also over SSH, where no desktop clipboard is at hand.
  auto clipboard = std::make_shared<system::TerminalClipboard>([](std::string_view bytes) {
    auto ignored = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    (void)ignored;
  });
  system::Clipboard::AddClipboard(clipboard);
  d.window = ui::Window::Current();
  d.window->SetTextMeasurer(std::make_shared<TerminalTextMeasurer>());
  d.input = std::make_unique<ui::input::InputLayer>(d.window);
  // The wheel's notches read between two frames are applied as one move, at the frame.
  d.input->SetScrollAppliedAtFrames(true);
  auto redraw = d.window->RedrawRequested.Add([&d](const std::any&, const EventArgs&) { d.dirty = true; });
  d.Resize();
  int exitCode = 0;
  // Application::Exit ends the run as Ctrl+Q does: the loop stops, the suspending path runs once.
  appmodel::Application::SetExitHandler([&d] {
    d.quitRequested = true;
    d.dispatcher->Post([] {});
  });
  try {
    if (d.options.Started) d.options.Started();
    if (!d.window->IsActivated()) d.window->Activate();
    d.reader = std::thread([&d] { d.ReadLoop(); });
    while (!d.quitRequested) {
      for (int i = 0; i < 256 && !*d.inputDue && d.dispatcher->RunOne(); ++i) {
      }
      *d.inputDue = false;
      if (d.resizePending.exchange(false)) d.Resize();
      if (d.suspendRequested.exchange(false)) d.Suspend();
      if (d.inputReady) {
        // Keys typed ahead of the screen take effect one after the other: each waits for the work the
        // one before it posted (a dialog or picker it opens takes the next keys, not the page below).
        d.screen.ReadInput([&d](const TerminalInput& in) {
          d.Handle(in);
          d.Settle();
        });
        {
          std::lock_guard lock(d.mutex);
          d.inputReady = false;
        }
        d.consumed.notify_all();
      }
      if (d.quitRequested) break;
      auto now = Steady::now();
      if (d.frame.Animating() && now - d.lastAnimationStep >= kAnimationInterval) {
        d.lastAnimationStep = now;
        d.frame.AdvanceAnimation();
      }
      // At most one frame every kFrameInterval: changes in between wait and are drawn together.
      if (d.dirty && now - d.lastFrame >= kFrameInterval) {
        d.Frame();
        continue;
      }
      std::optional<std::chrono::nanoseconds> wait;
      if (d.dirty) wait = d.lastFrame + kFrameInterval - now;
      if (d.frame.Animating()) {
        std::chrono::nanoseconds step = d.lastAnimationStep + kAnimationInterval - now;
        wait = wait ? std::min(*wait, step) : step;
      }
      if (wait && *wait <= std::chrono::nanoseconds::zero()) continue;
      d.dispatcher->WaitForWork(wait);
    }
    d.Suspending(true);
  } catch (const std::exception& error) {
    d.screen.Stop();
    std::fprintf(stderr, "Tarvolin stopped after an unexpected error: %s\n", error.what());
    exitCode = 1;
  }
  appmodel::Application::SetExitHandler(nullptr);
  {
    std::lock_guard lock(d.mutex);
    d.stopping = true;
  }
  d.consumed.notify_all();
  auto ignored = ::write(d.wakePipe[1], "x", 1);
  (void)ignored;
  if (d.reader.joinable()) d.reader.join();
  d.window->RedrawRequested.Remove(redraw);
  system::Clipboard::RemoveClipboard(clipboard);
  d.screen.Stop();
  watchdog.reset();
  for (int s : kHandledSignals) signal(s, SIG_DFL);
  return exitCode;
}

}  // namespace tarvolin::platform::terminal
