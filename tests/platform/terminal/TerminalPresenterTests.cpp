// The terminal presenter run for real in a child process on a pseudo-terminal: the child builds a
// small window and reports what the presenter called (the suspending and resuming paths, the stop on
// Ctrl+Z) through a pipe, so nothing stops or crashes the test process itself.
#include "platform/terminal/TerminalPresenter.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/appmodel/Application.h"
#include "platform/async/Dispatcher.h"
#include "platform/async/TaskCompletionSource.h"
#include "platform/system/Clipboard.h"
#include "platform/system/TerminalClipboard.h"
#include "platform/terminal/TerminalScreen.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/TextBox.h"
#include "platform/ui/Window.h"

namespace tarvolin::platform::terminal {
namespace {

constexpr int kWatchdogMs = 20000;

/// A child process running a terminal presenter on a pseudo-terminal.
class PresenterChild {
 public:
  using Report = std::function<void(char)>;
  /// Runs in the child before the presenter starts: sets its options (Started shows "ready" unless
  /// replaced) and may set how Ctrl+Z stops the process; `report` writes one mark to the test's pipe.
  using Configure = std::function<void(presenter::PresenterOptions&, std::function<void()>& stop, Report report)>;

  explicit PresenterChild(Configure configure) {
    if (pipe(marks_) != 0) return;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      close(marks_[0]);
      setenv("TERM", "xterm-256color", 1);
      rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      int out = marks_[1];
      Report report = [out](char mark) { (void)!write(out, &mark, 1); };
      presenter::PresenterOptions options;
      options.Choice = presenter::BackEnd::Terminal;
      options.Started = [] { ui::Window::Current()->SetContent(std::make_shared<ui::TextBlock>("ready")); };
      std::function<void()> stop;
      configure(options, stop, report);
      TerminalPresenter presenter(std::move(options));
      if (stop) presenter.SetStopProcess(stop);
      _exit(presenter.Run());
    }
    close(marks_[1]);
  }
  ~PresenterChild() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (marks_[0] >= 0) close(marks_[0]);
  }

  /// Reads until `text` shows at or after the offset `from` of the output.
  bool ReadUntil(const std::string& text, std::size_t from = 0) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWatchdogMs);
    while (output_.find(text, from) == std::string::npos)
      if (std::chrono::steady_clock::now() >= deadline || (!ReadSome(100) && Exited())) return false;
    return true;
  }
  void Send(const std::string& keys) { ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }

  /// Reads the terminal to the end and waits for the child; its exit code, 128 + the signal that ended
  /// it, or -1 when the watchdog ran out.
  int Finish() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWatchdogMs);
    while (std::chrono::steady_clock::now() < deadline) {
      if (Exited()) {
        while (ReadSome(0)) {
        }
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
      }
      ReadSome(50);
    }
    return -1;
  }

  /// Everything the child reported so far.
  std::string Marks() {
    char buffer[64];
    pollfd fd{marks_[0], POLLIN, 0};
    while (poll(&fd, 1, 0) > 0) {
      ssize_t count = read(marks_[0], buffer, sizeof buffer);
      if (count <= 0) break;
      marks_text_.append(buffer, static_cast<std::size_t>(count));
    }
    return marks_text_;
  }
  /// Waits until the child reported `count` marks.
  std::string AwaitMarks(std::size_t count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWatchdogMs);
    while (Marks().size() < count && std::chrono::steady_clock::now() < deadline) ReadSome(50);
    return Marks();
  }

  const std::string& Output() const { return output_; }
  int Master() const { return master_; }
  pid_t Pid() const { return pid_; }

 private:
  bool Exited() {
    if (exited_) return true;
    if (waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
    return exited_;
  }
  bool ReadSome(int timeoutMs) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, timeoutMs) <= 0) return false;
    char buffer[4096];
    ssize_t count = read(master_, buffer, sizeof buffer);
    if (count <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(count));
    return true;
  }

  int master_ = -1;
  int marks_[2] = {-1, -1};
  pid_t pid_ = -1;
  int status_ = 0;
  bool exited_ = false;
  std::string output_;
  std::string marks_text_;
};

void ExpectRestoredAfter(const PresenterChild& child, const std::string& drawn) {
  const auto& out = child.Output();
  auto at = out.find(drawn);
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[?2004l", at), std::string::npos) << "bracketed paste left on";
  EXPECT_NE(out.find("\x1b[?1049l", at), std::string::npos) << "the alternate screen was not left";
  termios modes{};
  ASSERT_EQ(tcgetattr(child.Master(), &modes), 0);
  EXPECT_TRUE(modes.c_lflag & ICANON) << "line editing not restored";
  EXPECT_TRUE(modes.c_lflag & ECHO) << "echo not restored";
}

TEST(TerminalPresenterTest, CtrlZOrAStopFromOutsideSuspendsHandsTheTerminalBackAndResumes) {
  struct Case {
    const char* name;
    std::function<void(PresenterChild&)> stop;
  };
  const std::vector<Case> cases = {
      {"Ctrl+Z", [](PresenterChild& child) { child.Send("\x1a"); }},
      // Not ncurses' own stop handler: the suspending path runs first, as for Ctrl+Z.
      {"kill -TSTP", [](PresenterChild& child) { ASSERT_EQ(kill(child.Pid(), SIGTSTP), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PresenterChild child([](presenter::PresenterOptions& options, std::function<void()>& stop, PresenterChild::Report report) {
      options.Suspending = [report] {
        report('S');
        return async::CompletedTask();
      };
      options.Resuming = [report] { report('R'); };
      // Where a shell would stop the process until `fg`: the window is hidden then.
      stop = [report] { report(ui::Window::Current()->Visible() ? 'v' : 'T'); };
    });
    ASSERT_TRUE(child.ReadUntil("ready")) << child.Output();
    auto before = child.Output().size();
    c.stop(child);
    EXPECT_EQ(child.AwaitMarks(3), "STR");
    // Handed back (alternate screen left, mouse and paste off), then taken again and drawn anew. The
    // marks come through their own pipe, so the terminal's output may still be on its way.
    ASSERT_TRUE(child.ReadUntil("\x1b[?1049l", before)) << child.Output();
    auto handedBack = child.Output().find("\x1b[?1049l", before);
    ASSERT_TRUE(child.ReadUntil("ready", handedBack)) << child.Output();
    EXPECT_NE(child.Output().find("\x1b[?2004l", before), std::string::npos);
    EXPECT_NE(child.Output().find("\x1b[?2004h", handedBack), std::string::npos) << "paste not turned on again";
    EXPECT_NE(child.Output().find("ready", handedBack), std::string::npos) << "not drawn again after resuming";
    // A second stop takes the same path again.
    c.stop(child);
    EXPECT_EQ(child.AwaitMarks(6), "STRSTR");
    // Quitting runs the suspending path once more.
    child.Send("\x11");
    EXPECT_EQ(child.Finish(), 0) << child.Output();
    EXPECT_EQ(child.Marks(), "STRSTRS");
  }
}

TEST(TerminalPresenterTest, KeysTypedWhileTheUiThreadIsBusyComeBeforeTheWorkQueuedAfterThem) {
  PresenterChild child([](presenter::PresenterOptions& options, std::function<void()>&, PresenterChild::Report report) {
    options.Started = [report] {
      auto text = std::make_shared<ui::TextBlock>("ready");
      text->KeyDown.Add([report](const std::any&, ui::KeyRoutedEventArgs& e) {
        if (e.Key == ui::VirtualKey::F1) report('K');
      });
      ui::Window::Current()->SetContent(text);
      // Busy, as the UI thread is while it builds a teaser, until the key has come in (the queue then
      // holds the presenter's turn for it); the work queued after that (the teaser coming up and
      // taking the keyboard) must come after the key.
      auto dispatcher = async::Dispatcher::ForCurrentThread();
      auto busy = std::make_shared<std::function<void()>>();
      *busy = [report, dispatcher, weak = std::weak_ptr(busy)] {
        if (dispatcher->HasPending()) {
          if (auto again = weak.lock()) dispatcher->Post([again] { (*again)(); });  // after what the start queued
          return;
        }
        report('b');
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWatchdogMs);
        while (!dispatcher->HasPending() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        dispatcher->Post([report] { report('W'); });
      };
      dispatcher->Post([busy] { (*busy)(); });
    };
  });
  ASSERT_EQ(child.AwaitMarks(1), "b");
  child.Send("\x1bOP");  // F1
  EXPECT_EQ(child.AwaitMarks(3), "bKW");
  child.Send("\x11");
  EXPECT_EQ(child.Finish(), 0) << child.Output();
}

TEST(TerminalPresenterTest, ShiftedCaretKeysAndCtrlAFromTheTerminalSelectInATextBox) {
  struct Case {
    const char* name;
    const char* keys;  // what an xterm sends, then "X" typed over the selection
    const char* length;  // of the text after typing, as reported
  };
  const std::vector<Case> cases = {
      {"Shift+Home", "\x1b[1;2H", "1"},
      {"Shift+Left twice", "\x1b[1;2D\x1b[1;2D", "6"},
      {"Home, then Shift+End", "\x1bOH\x1b[1;2F", "1"},
      {"Home, then Shift+Right", "\x1bOH\x1b[1;2C", "7"},
      {"Ctrl+A", "\x01", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PresenterChild child([](presenter::PresenterOptions& options, std::function<void()>&, PresenterChild::Report report) {
      options.Started = [report] {
        auto box = std::make_shared<ui::TextBox>();
        box->SetText("archive");
        box->TextChanged.Add([report, box = box.get()](const std::any&, const ui::RoutedEventArgs&) {
          report(static_cast<char>('0' + box->Text().size()));
        });
        ui::Window::Current()->SetContent(box);
        ui::Window::Current()->UpdateLayout();
        box->Focus(ui::FocusState::Keyboard);
        report('r');
      };
    });
    ASSERT_EQ(child.AwaitMarks(1), "r");
    child.Send(std::string(c.keys) + "X");
    EXPECT_EQ(child.AwaitMarks(2), std::string("r") + c.length);
    child.Send("\x11");
    EXPECT_EQ(child.Finish(), 0) << child.Output();
  }
}

TEST(TerminalPresenterTest, EveryKeySequenceIsReadAsItsKeyAndOnlyALoneEscapeIsEscape) {
  // Each key the window receives is reported as one mark: H Home, E End, U PageUp, D PageDown,
  // a Alt+A, x Escape, ? anything else.
  PresenterChild child([](presenter::PresenterOptions& options, std::function<void()>&, PresenterChild::Report report) {
    options.Started = [report] {
      auto text = std::make_shared<ui::TextBlock>("ready");
      text->KeyDown.Add([report](const std::any&, ui::KeyRoutedEventArgs& e) {
        using ui::VirtualKey;
        bool alt = ui::HasModifier(e.Modifiers, ui::VirtualKeyModifiers::Menu);
        char mark = e.Key == VirtualKey::Home       ? 'H'
                    : e.Key == VirtualKey::End      ? 'E'
                    : e.Key == VirtualKey::PageUp   ? 'U'
                    : e.Key == VirtualKey::PageDown ? 'D'
                    : e.Key == VirtualKey::Escape   ? 'x'
                    : e.Key == VirtualKey::A && alt ? 'a'
                                                    : '?';
        report(mark);
      });
      ui::Window::Current()->SetContent(text);
      report('r');
    };
  });
  ASSERT_EQ(child.AwaitMarks(1), "r");
  struct Case {
    const char* name;
    const char* sent;
    const char* marks;  // reported after it
  };
  const std::vector<Case> cases = {
      {"Home and End of xterm's cursor keys", "\x1b[H\x1b[F", "HE"},
      {"Home and End of the editing pad", "\x1b[1~\x1b[4~", "HE"},
      {"Home and End of rxvt", "\x1b[7~\x1b[8~", "HE"},
      {"Home and End in application mode", "\x1bOH\x1bOF", "HE"},
      {"PageUp and PageDown", "\x1b[5~\x1b[6~", "UD"},
      {"Alt+a", "\x1b" "a", "a"},
      {"an unknown sequence does nothing", "\x1b[99~\x1b[?5x", ""},
  };
  std::string expected = "r";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expected += c.marks;
    // A lone escape after each case: what came before it was read whole, and only this is Escape.
    child.Send(c.sent);
    child.Send("\x1b");
    expected += "x";
    EXPECT_EQ(child.AwaitMarks(expected.size()), expected);
  }
  child.Send("\x11");
  EXPECT_EQ(child.Finish(), 0) << child.Output();
}

TEST(TerminalPresenterTest, ACopyReachesTheTerminalsClipboardThroughOsc52) {
  PresenterChild child([](presenter::PresenterOptions& options, std::function<void()>&, PresenterChild::Report report) {
    options.Started = [report] {
      ui::Window::Current()->SetContent(std::make_shared<ui::TextBlock>("ready"));
      system::DataPackage copy;
      copy.SetText("/home/me/archive.zip");
      system::Clipboard::SetContent(copy);
      report('c');
    };
  });
  ASSERT_EQ(child.AwaitMarks(1), "c");
  EXPECT_TRUE(child.ReadUntil(system::TerminalClipboard::EscapeSequence("/home/me/archive.zip"))) << child.Output();
  child.Send("\x11");
  EXPECT_EQ(child.Finish(), 0) << child.Output();
}

TEST(TerminalPresenterTest, TheTerminalIsRestoredAfterAnUnhandledError) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    int exitCode;
    const char* said;
  };
  std::vector<Case> cases = {
      {"an exception reaches the loop", [] { throw std::runtime_error("the index is broken"); }, 1,
       "unexpected error: the index is broken"},
      {"std::terminate", [] { std::terminate(); }, 128 + SIGABRT, nullptr},
      {"a crash", [] { std::raise(SIGSEGV); }, 128 + SIGSEGV, nullptr},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto fail = c.fail;
    PresenterChild child([fail](presenter::PresenterOptions& options, std::function<void()>&, PresenterChild::Report) {
      // The failure comes with the first key, once the screen is drawn.
      options.Started = [fail] {
        auto shown = std::make_shared<ui::TextBlock>("ready");
        shown->KeyDown.Add([fail](const std::any&, ui::KeyRoutedEventArgs&) { fail(); });
        ui::Window::Current()->SetContent(shown);
      };
    });
    ASSERT_TRUE(child.ReadUntil("ready")) << child.Output();
    child.Send("x");
    EXPECT_EQ(child.Finish(), c.exitCode) << child.Output();
    ExpectRestoredAfter(child, "ready");
    if (c.said) {
      EXPECT_NE(child.Output().find(c.said), std::string::npos) << child.Output();
    }
  }
}

TEST(TerminalPresenterTest, ApplicationExitEndsTheRunThroughTheSuspendingPathOnce) {
  struct Case {
    const char* name;
    std::function<void()> exit;
  };
  std::vector<Case> cases = {
      // As a message's Close button does, on the UI thread; a second call changes nothing.
      {"on the UI thread", [] {
         appmodel::Application::Exit();
         appmodel::Application::Exit();
       }},
      {"from another thread", [] { std::thread([] { appmodel::Application::Exit(); }).join(); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto exit = c.exit;
    PresenterChild child([exit](presenter::PresenterOptions& options, std::function<void()>&, PresenterChild::Report report) {
      options.Started = [exit] {
        auto shown = std::make_shared<ui::TextBlock>("ready");
        shown->KeyDown.Add([exit](const std::any&, ui::KeyRoutedEventArgs&) { exit(); });
        ui::Window::Current()->SetContent(shown);
      };
      // An exit asked for while saving does not start the saving again.
      options.Suspending = [report] {
        report('S');
        appmodel::Application::Exit();
        return async::CompletedTask();
      };
    });
    ASSERT_TRUE(child.ReadUntil("ready")) << child.Output();
    child.Send("x");
    EXPECT_EQ(child.Finish(), 0) << child.Output();
    EXPECT_EQ(child.Marks(), "S");
    ExpectRestoredAfter(child, "ready");
  }
}

}  // namespace
}  // namespace tarvolin::platform::terminal
