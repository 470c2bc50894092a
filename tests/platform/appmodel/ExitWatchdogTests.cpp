#include "platform/appmodel/ExitWatchdog.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "platform/async/Dispatcher.h"

namespace tarvolin::platform::appmodel {
namespace {

using namespace std::chrono_literals;

enum class UiThread { Stuck, AnswersButNeverEnds, EndsInOrder };

/// How a child process ends that gets `signal` while its UI thread does `what`: its exit code, or
/// -signal when a signal ended it. The child's UI thread takes signals as the presenters do (its own
/// handler only notes them), and a stray child is ended by an alarm after half a minute.
int EndOf(int signal, UiThread what) {
  pid_t child = fork();
  if (child == 0) {
    alarm(30);
    static volatile sig_atomic_t noted = 0;
    struct sigaction presenter {};
    presenter.sa_handler = [](int) { noted = 1; };
    sigemptyset(&presenter.sa_mask);
    sigaction(signal, &presenter, nullptr);
    auto dispatcher = async::Dispatcher::Create();
    ExitWatchdog watchdog(dispatcher, {SIGTERM, SIGHUP}, nullptr, ExitWatchdog::Limits{100ms, 1000ms});
    raise(signal);
    std::atomic<unsigned long> spin{0};
    for (;;) {
      switch (what) {
        case UiThread::Stuck: spin.fetch_add(1, std::memory_order_relaxed); break;
        case UiThread::AnswersButNeverEnds: dispatcher->RunPending(); break;
        case UiThread::EndsInOrder:
          dispatcher->RunPending();
          if (noted) _exit(0);
          break;
      }
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return WEXITSTATUS(status);
}

TEST(ExitWatchdogTests, AnEndingSignalEndsTheProcessWhateverTheUiThreadIsDoing) {
#if defined(__SANITIZE_THREAD__)
  // The test forks a process that starts threads, which ThreadSanitizer refuses after a fork of a
  // process that already has threads.
  GTEST_SKIP() << "ThreadSanitizer does not run threads started after a multi-threaded fork";
#endif
  struct Case {
    const char* name;
    int signal;
    UiThread what;
    int expected;
  };
  const std::vector<Case> cases = {
      {"SIGTERM while the UI thread is stuck in a loop", SIGTERM, UiThread::Stuck, 128 + SIGTERM},
      {"SIGHUP likewise", SIGHUP, UiThread::Stuck, 128 + SIGHUP},
      {"an orderly end that never comes is cut short", SIGTERM, UiThread::AnswersButNeverEnds, 128 + SIGTERM},
      {"an orderly end is left alone", SIGTERM, UiThread::EndsInOrder, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EndOf(c.signal, c.what), c.expected);
  }
}

}  // namespace
}  // namespace tarvolin::platform::appmodel
