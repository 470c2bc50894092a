#include "platform/async/Task.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/async/Dispatcher.h"
#include "platform/async/TaskCompletionSource.h"
#include "platform/async/Tasks.h"
#include "tests/support/AsyncTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace tarvolin::platform;
using namespace tarvolin::platform::async;
using tarvolin::testing::UiThreadScope;

namespace {

// Counts live instances, to catch leaked or doubly destroyed coroutine frames and results.
struct CountedResult {
  static inline std::atomic<int> live{0};
  CountedResult() { ++live; }
  // Copies and moves count as well, and a moved-from object counts until it is destroyed, so the
  // balance returns to zero only when constructions and destructions match.
  CountedResult(const CountedResult&) { ++live; }
  CountedResult(CountedResult&&) noexcept { ++live; }
  ~CountedResult() { --live; }
};

Task<int> Add(Task<int> a, Task<int> b) { co_return co_await a + co_await b; }

// The flags are references, so they must outlive the coroutine, while the gate is taken by value
// and lives in the frame across the suspension.
Task<> SetThenAwait(bool& before, bool& after, Task<> gate) {
  before = true;
  co_await gate;
  after = true;
}

Task<int> Throws() {
  throw IOException("broken pipe");
  // Never reached, but a co_return is what makes this function a coroutine: without it the
  // exception would go straight to the caller instead of into the task.
  co_return 0;
}

Task<> ThrowsCanceled() {
  throw OperationCanceledException();
  co_return;
}

// The unnamed parameter is still moved into the coroutine frame, so its lifetime tells when the
// frame's parameters are released.
Task<int> KeepsParameter(CountedResult, Task<int> gate) { co_return co_await gate; }

}  // namespace

TEST(TaskTests, ACoroutineRunsInlineUntilItsFirstSuspension) {
  UiThreadScope ui;
  TaskCompletionSource<> gate;
  bool before = false, after = false;
  auto task = SetThenAwait(before, after, gate.GetTask());
  EXPECT_TRUE(before);
  EXPECT_FALSE(after);
  EXPECT_FALSE(task.IsCompleted());
  gate.SetResult();
  ui.dispatcher->RunUntil(task);
  EXPECT_TRUE(after);
  EXPECT_TRUE(task.IsCompletedSuccessfully());
}

TEST(TaskTests, AwaitingCompletedTasksFinishesWithoutSuspending) {
  // There is no dispatcher here, so a suspension would send the rest of the body to the pool and
  // the task might still be unfinished at the next line.
  auto task = Add(Task<int>::FromResult(2), Task<int>::FromResult(3));
  ASSERT_TRUE(task.IsCompleted());
  EXPECT_EQ(task.Get(), 5);
}

TEST(TaskTests, EveryAwaiterOfOneTaskGetsItsResult) {
  UiThreadScope ui;
  TaskCompletionSource<int> source;
  std::vector<Task<int>> awaiters;
  for (int i = 0; i < 10; ++i) awaiters.push_back(Add(source.GetTask(), Task<int>::FromResult(i)));
  source.SetResult(100);
  // Awaiter i gives 100 + i, so a result that was missed or reached the wrong coroutine would
  // show.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(ui.dispatcher->RunUntil(awaiters[i]), 100 + i);
  EXPECT_EQ(source.GetTask().Get(), 100);
}

TEST(TaskTests, AFailureReachesEveryAwaiterAsItsOwnType) {
  auto failed = Throws();
  EXPECT_TRUE(failed.IsFaulted());
  EXPECT_THROW(failed.Get(), IOException);
  // The failure passes through a second coroutine, whose addition never takes place. Its error
  // code and message must come out of the second task unchanged.
  auto chained = Add(failed, Task<int>::FromResult(1));
  EXPECT_TRUE(chained.IsFaulted());
  EXPECT_EQ(HResultOf(chained.Exception()), hresult::IO);
  EXPECT_EQ(MessageOf(chained.Exception()), "broken pipe");
}

TEST(TaskTests, ACancellationEndsTheTaskCanceledNotFaulted) {
  // The type of the exception leaving the body decides the outcome: this one makes the task
  // canceled, where the IOException above makes it faulted.
  auto task = ThrowsCanceled();
  EXPECT_TRUE(task.IsCanceled());
  EXPECT_THROW(task.Get(), OperationCanceledException);
  EXPECT_TRUE(Task<int>::FromCanceled().IsCanceled());
}

TEST(TaskTests, TheFrameAndItsParametersAreReleasedBeforeAwaitersResume) {
  UiThreadScope ui;
  TaskCompletionSource<int> gate;
  // Starts at -1 so that an outer body which never resumed could not pass for a count of zero.
  int liveWhenResumed = -1;
  {
    auto inner = KeepsParameter(CountedResult{}, gate.GetTask());
    // The temporary argument died with the statement above; the one left is the frame's own.
    EXPECT_EQ(CountedResult::live.load(), 1);
    auto outerBody = [&]() -> Task<> {
      // Resumes within the inner task's completion rather than through the queue, so the count is
      // read at the earliest moment an awaiter can run.
      co_await inner.ConfigureAwait(false);
      liveWhenResumed = CountedResult::live.load();
    };
    auto outer = outerBody();
    gate.SetResult(7);
    // KeepsParameter awaits its gate with the context, so it goes on only when pumped here; the
    // outer body then follows on the same thread.
    ui.dispatcher->RunUntil(outer);
    EXPECT_EQ(inner.Get(), 7);
  }
  EXPECT_EQ(liveWhenResumed, 0);
  EXPECT_EQ(CountedResult::live.load(), 0);
}

TEST(TaskTests, ResultsAreCopiedNotShared) {
  auto task = Task<std::string>::FromResult("abc");
  auto first = task.Get();
  first += "d";
  EXPECT_EQ(task.Get(), "abc");
}

TEST(TaskTests, AnAwaitOnTheUiThreadResumesOnTheUiThread) {
  UiThreadScope ui;
  std::thread::id resumedOn;
  std::thread::id workOn;
  auto taskBody = [&]() -> Task<> {
    // The task gets a name before it is awaited, as the source check further down demands.
    auto working = async::Run([&] { workOn = std::this_thread::get_id(); });
    co_await working;
    resumedOn = std::this_thread::get_id();
  };
  auto task = taskBody();
  ui.dispatcher->RunUntil(task);
  EXPECT_NE(workOn, std::this_thread::get_id());
  EXPECT_EQ(resumedOn, std::this_thread::get_id());
}

TEST(TaskTests, ConfigureAwaitFalseResumesOnTheCompletingThread) {
  UiThreadScope ui;
  TaskCompletionSource<> gate;
  std::thread::id resumedOn;
  auto taskBody = [&]() -> Task<> {
    co_await gate.GetTask().ConfigureAwait(false);
    resumedOn = std::this_thread::get_id();
  };
  auto task = taskBody();
  std::thread::id completerId;
  std::thread completer([&] {
    completerId = std::this_thread::get_id();
    gate.SetResult();
  });
  completer.join();
  // Complete once the other thread has ended and before any pumping: the body was resumed inside
  // SetResult.
  EXPECT_TRUE(task.IsCompleted());
  EXPECT_EQ(resumedOn, completerId);
  // Zero items: the resumption never went through the dispatcher's queue.
  EXPECT_EQ(ui.dispatcher->RunPending(), 0u);
}

TEST(TaskTests, AnAwaitWithoutContextResumesOnThePool) {
  TaskCompletionSource<int> source;
  std::atomic<bool> onPool{false};
  std::thread producer;
  Task<int> task;
  auto taskBody = [&]() -> Task<int> {
    int v = co_await source.GetTask();
    onPool = ThreadPool::IsPoolThread();
    co_return v;
  };
  // The coroutine starts on a bare thread with no dispatcher to return to, and that thread has
  // ended before the result is set.
  std::thread consumer([&] { task = taskBody(); });
  consumer.join();
  producer = std::thread([&] { source.SetResult(4); });
  producer.join();
  // Waits for the pool to finish the body, so onPool has its final value when it is read next.
  EXPECT_EQ(task.Get(), 4);
  EXPECT_TRUE(onPool);
}

TEST(TaskTests, TheFirstCompletionWins) {
  TaskCompletionSource<int> source;
  EXPECT_TRUE(source.TrySetResult(1));
  // A late Try call reports false while SetResult throws; in both cases the stored 1 stays as it
  // was.
  EXPECT_FALSE(source.TrySetResult(2));
  EXPECT_FALSE(source.TrySetException(std::make_exception_ptr(IOException())));
  EXPECT_FALSE(source.TrySetCanceled());
  EXPECT_THROW(source.SetResult(3), InvalidOperationException);
  EXPECT_EQ(source.GetTask().Get(), 1);
}

TEST(TaskTests, RunUnwrapsAnInnerTaskAndCarriesFailures) {
  UiThreadScope ui;
  TaskCompletionSource<int> inner;
  // The lambda returns a task, yet outer is a task of int and not of a task: it takes the inner
  // task's result once that is set.
  auto outer = async::Run([&] { return inner.GetTask(); });
  ui.dispatcher->RunPending();
  inner.SetResult(9);
  EXPECT_EQ(outer.Get(), 9);
  auto failing = async::Run([]() -> int { throw FormatException("bad"); });
  EXPECT_THROW(failing.Get(), FormatException);
}

TEST(TaskTests, RunKeepsACoroutineLambdasCapturesAliveUntilItsTaskEnds) {
  TaskCompletionSource<> started, gate;
  auto alive = std::make_shared<int>(7);
  // Observes the captured value without owning it. After alive has moved into the lambda, this
  // expires as soon as the captures are freed.
  std::weak_ptr<int> watch = alive;
  // Signals when the pool drops its work item: the item holds the lambda's moved-from shell, the only
  // one destroyed on a pool thread (the others are the caller's temporaries).
  struct LeftBehind {
    std::shared_ptr<std::promise<void>> signal = std::make_shared<std::promise<void>>();
    // Set on the source of a move, so that the destructor can tell an emptied shell from a live
    // copy.
    bool moved = false;
    LeftBehind() = default;
    LeftBehind(const LeftBehind& other) : signal(other.signal) {}
    // The signal is copied rather than moved, because the shell left behind is the one that has to
    // raise it.
    LeftBehind(LeftBehind&& other) noexcept : signal(other.signal) { other.moved = true; }
    ~LeftBehind() {
      // The two conditions must single out one object: a second set_value would throw, and an
      // exception leaving a destructor ends the process.
      if (moved && ThreadPool::IsPoolThread()) signal->set_value();
    }
  };
  LeftBehind probe;
  auto dropped = probe.signal->get_future();
  auto outer = async::Run([captured = std::move(alive), started, gate, probe]() -> Task<int> {
    started.SetResult();
    co_await gate.GetTask().ConfigureAwait(false);
    // A coroutine lambda reaches its captures through the lambda object, not through its frame, so
    // this read after the suspension is valid only while the object itself is still alive.
    co_return *captured;
  });
  started.GetTask().Wait();
  // Once the pool thread has left the work item, a runner that dropped the lambda with it would
  // have freed the capture, while the coroutine still needs it.
  dropped.wait();
  EXPECT_FALSE(watch.expired());
  gate.SetResult();
  EXPECT_EQ(outer.Get(), 7);
  // The test's handle is let go before the check, which therefore asks only that the capture is
  // freed by then.
  outer = Task<int>();
  EXPECT_TRUE(watch.expired());
}

TEST(TaskTests, WhenAllKeepsOrderAndReportsTheFirstFailure) {
  std::vector<TaskCompletionSource<int>> sources(3);
  std::vector<Task<int>> tasks;
  for (auto& s : sources) tasks.push_back(s.GetTask());
  auto all = WhenAll(tasks);
  // The sources finish in the order 2, 0, 1, yet the results below follow the order of the list.
  sources[2].SetResult(3);
  sources[0].SetResult(1);
  EXPECT_FALSE(all.IsCompleted());
  sources[1].SetResult(2);
  EXPECT_EQ(all.Get(), (std::vector<int>{1, 2, 3}));

  // The canceled task comes first in the list, yet the fault decides the outcome. The next case,
  // with a cancellation and no fault, ends canceled.
  auto failed = WhenAll(std::vector<Task<int>>{Task<int>::FromCanceled(), Throws(), Task<int>::FromResult(1)});
  EXPECT_TRUE(failed.IsFaulted());
  auto canceled = WhenAll(std::vector<Task<>>{CompletedTask(), Task<>::FromCanceled()});
  EXPECT_TRUE(canceled.IsCanceled());
  // With nothing to wait for it is complete at once; otherwise an empty list would leave its
  // awaiter hanging.
  EXPECT_TRUE(WhenAll(std::vector<Task<>>{}).IsCompletedSuccessfully());
}

TEST(TaskTests, WhenAnyGivesTheIndexOfTheFirstToFinish) {
  std::vector<TaskCompletionSource<>> sources(3);
  std::vector<Task<>> tasks;
  for (auto& s : sources) tasks.push_back(s.GetTask());
  auto any = WhenAny(tasks);
  EXPECT_FALSE(any.IsCompleted());
  // Being canceled counts as finishing: the outcome is index 1 and not a cancellation, and source
  // 0 finishing later does not change it.
  sources[1].SetCanceled();
  sources[0].SetResult();
  EXPECT_EQ(any.Get(), 1u);
}

TEST(TaskTests, FireAndForgetReportsFailuresOnTheCapturedContext) {
  UiThreadScope ui;
  std::vector<std::string> reported;
  std::thread::id reportedOn;
  SetUnhandledErrorHandler([&](std::exception_ptr e) {
    reported.push_back(MessageOf(e));
    reportedOn = std::this_thread::get_id();
  });
  TaskCompletionSource<> failing;
  FireAndForget(failing.GetTask());
  // A cancellation is not a failure to report, so "lost" stays the single entry below.
  FireAndForget(Task<>::FromCanceled());
  std::thread([&] { failing.SetException(std::make_exception_ptr(IOException("lost"))); }).join();
  // The failing thread has already ended, but its report still waits in the dispatcher's queue for
  // this thread to pump it.
  EXPECT_TRUE(reported.empty());
  ui.dispatcher->RunPending();
  SetUnhandledErrorHandler(nullptr);
  EXPECT_EQ(reported, std::vector<std::string>{"lost"});
  EXPECT_EQ(reportedOn, std::this_thread::get_id());
}

TEST(TaskTests, ManyThreadsAwaitingAndCompletingAtOnceLoseNothing) {
  constexpr int count = 200;
  std::vector<TaskCompletionSource<int>> sources(count);
  std::vector<Task<int>> sums;
  std::atomic<int> started{0};
  std::vector<std::thread> awaiting;
  std::mutex sumsMutex;
  for (int t = 0; t < 4; ++t) {
    awaiting.emplace_back([&, t] {
      // Thread t takes t, t + 4, t + 8 and so on, so each source has exactly one awaiter.
      for (int i = t; i < count; i += 4) {
        auto sum = Add(sources[i].GetTask(), Task<int>::FromResult(i));
        std::lock_guard lock(sumsMutex);
        sums.push_back(sum);
        ++started;
      }
    });
  }
  // Runs alongside the awaiting threads, so a source may be completed before, during or after the
  // moment its awaiter registers. That race is what the test exercises.
  std::thread completing([&] {
    for (int i = 0; i < count; ++i) sources[i].SetResult(i);
  });
  for (auto& t : awaiting) t.join();
  completing.join();
  long total = 0;
  for (auto& s : sums) total += s.Get();
  // Each sum is i + i for i from 0 to 199, so the total is 2 * 19900 = 39800. A lost completion
  // would not give a wrong total but leave a Get waiting.
  EXPECT_EQ(total, 2L * (count * (count - 1) / 2));
}

TEST(TaskTests, ConfigureAwaitFalseNeverResumesOnAClocksTimerThread) {
  auto clock = std::make_shared<SystemClock>();
  TaskCompletionSource<> gate;
  auto body = [&]() -> Task<bool> {
    co_await gate.GetTask().ConfigureAwait(false);
    co_return ThreadPool::IsPoolThread() && !Clock::IsTimerThread();
  };
  auto task = body();
  // The body has to be suspended by now, or it would have gone past the await on this thread and
  // shown nothing about the timer's.
  ASSERT_FALSE(task.IsCompleted());
  // The completing thread is the clock's own timer thread, the exception to resuming where the
  // completion happens: the body has to move to the pool, so that it cannot hold up other timers.
  clock->ScheduleAfter(Clock::Duration::zero(), [gate] { gate.SetResult(); });
  EXPECT_TRUE(task.Get());

  // The same after a delay on that clock, as library code writes it.
  auto afterDelay = [&]() -> Task<bool> {
    auto delay = Delay(std::chrono::nanoseconds(1), {}, clock);
    co_await delay.ConfigureAwait(false);
    // Pool membership is not asked for here: so short a delay may be over before the await, and
    // then the body simply goes on in the calling thread.
    co_return !Clock::IsTimerThread();
  };
  auto delayed = afterDelay();
  EXPECT_TRUE(delayed.Get());
}

TEST(TaskTests, EveryContinuationRunsWhenOneThrowsAndTheFailureIsReported) {
  std::vector<std::string> reported;
  std::mutex reportedMutex;
  SetUnhandledErrorHandler([&](std::exception_ptr error) {
    std::lock_guard lock(reportedMutex);
    reported.push_back(MessageOf(error));
  });
  int ran = 0;
  TaskCompletionSource<> source;
  // The throwing continuation is registered first, so the second runs only if completion carries
  // on past the failure.
  source.GetTask().State()->OnCompleted([] { throw IOException("first continuation"); });
  source.GetTask().State()->OnCompleted([&] { ++ran; });
  EXPECT_NO_THROW(source.SetResult());
  EXPECT_EQ(ran, 1);

  // A coroutine completes its task from its final step, where a failure could not propagate.
  TaskCompletionSource<> gate;
  auto body = [&]() -> Task<> { co_await gate.GetTask().ConfigureAwait(false); };
  auto task = body();
  task.State()->OnCompleted([] { throw IOException("second continuation"); });
  task.State()->OnCompleted([&] { ++ran; });
  // Resumes the body on this thread, and the end of the body runs both continuations, so the
  // outcome is settled when the call returns.
  gate.SetResult();
  EXPECT_TRUE(task.IsCompletedSuccessfully());
  EXPECT_EQ(ran, 2);
  SetUnhandledErrorHandler(nullptr);
  EXPECT_EQ(reported, (std::vector<std::string>{"first continuation", "second continuation"}));
}

TEST(TaskTests, ATaskWhosePromiseIsDroppedFailsAsABrokenPromise) {
  UiThreadScope ui;
  Task<int> awaited;
  {
    TaskCompletionSource<int> source;
    // Copies stand for the same promise. Both are gone at the end of the block, leaving a task
    // that nothing can complete.
    auto copy = source;
    awaited = copy.GetTask();
  }
  ASSERT_TRUE(awaited.IsFaulted());
  EXPECT_THROW(awaited.Get(), BrokenPromiseException);

  // Held in an optional so that the source can be dropped at a chosen moment, while the body is
  // suspended on its task.
  std::optional<TaskCompletionSource<int>> pending(std::in_place);
  auto body = [&]() -> Task<std::string> {
    try {
      co_await pending->GetTask();
      co_return "completed";
    } catch (const BrokenPromiseException&) {
      co_return "broken";
    }
  };
  auto task = body();
  // The task that the suspended body awaits does not keep the promise alive, so the await ends by
  // throwing and the body can handle it like another failure.
  pending.reset();
  EXPECT_EQ(ui.dispatcher->RunUntil(task), "broken");
}

TEST(TaskTests, AMoveOnlyResultTravelsThroughCoroutinesAndSources) {
  UiThreadScope ui;
  TaskCompletionSource<std::unique_ptr<int>> source;
  auto produce = [&]() -> Task<std::unique_ptr<int>> {
    auto value = co_await source.GetTask();
    *value += 1;
    co_return std::move(value);
  };
  auto consume = [&]() -> Task<int> {
    auto produced = produce();
    auto value = co_await produced;
    co_return *value;
  };
  auto task = consume();
  source.SetResult(std::make_unique<int>(41));
  // 41 from the source plus the 1 added in produce. A unique_ptr cannot be copied, so each hop on
  // the way has to move it.
  EXPECT_EQ(ui.dispatcher->RunUntil(task), 42);
  EXPECT_EQ(*Task<std::unique_ptr<int>>::FromResult(std::make_unique<int>(3)).Get(), 3);
}

namespace {

// The source with comments and string and character literals blanked out; lines stay where they were.
std::string CodeOnly(const std::string& text) {
  // Blanking in place keeps the length and the newlines, so an offset or line number found in the
  // result also holds for the original text.
  std::string code = text;
  auto blank = [&](std::size_t from, std::size_t to) {
    // The second bound matters for an unclosed literal, whose computed end can lie past the text.
    for (auto i = from; i < to && i < code.size(); ++i)
      if (code[i] != '\n') code[i] = ' ';
  };
  for (std::size_t i = 0; i < text.size();) {
    // Whatever opens first wins, because each branch jumps past the whole comment or literal: a //
    // inside a string is never seen as a comment, nor a quote inside a comment as a string.
    if (text.compare(i, 2, "//") == 0) {
      auto end = text.find('\n', i);
      if (end == std::string::npos) end = text.size();
      blank(i, end);
      i = end;
    } else if (text.compare(i, 2, "/*") == 0) {
      auto end = text.find("*/", i + 2);
      end = end == std::string::npos ? text.size() : end + 2;
      blank(i, end);
      i = end;
    } else if (text[i] == '"' && i > 0 && text[i - 1] == 'R') {
      auto open = text.find('(', i);
      auto close = text.find(")" + text.substr(i + 1, open - i - 1) + "\"", open);
      // The closing mark is a parenthesis, the delimiter and a quote. For R"x(a)x" open - i is 2,
      // and the mark )x" has 2 + 1 = 3 characters, hence the sum.
      auto end = close == std::string::npos ? text.size() : close + (open - i) + 1;
      blank(i, end);
      i = end;
    } else if (text[i] == '"' || (text[i] == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(text[i - 1]))))) {
      // Either a double quote or a single quote that does not follow a hex digit: the one in 1'000
      // separates digits and must not open a literal.
      auto quote = text[i];
      // A backslash steps over two characters, so an escaped quote does not end the literal. A
      // newline does end it, which limits an unclosed quote to its own line.
      auto end = i + 1;
      while (end < text.size() && text[end] != quote && text[end] != '\n') end += text[end] == '\\' ? 2 : 1;
      blank(i, end + 1);
      i = end + 1;
    } else {
      ++i;
    }
  }
  return code;
}

// The operand of each co_await in `code` that builds a lambda or a brace-initialised object, with
// the line it starts on.
std::vector<std::pair<int, std::string>> AwaitedTemporaries(const std::string& code) {
  std::vector<std::pair<int, std::string>> found;
  const std::string keyword = "co_await";
  auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (auto at = code.find(keyword); at != std::string::npos; at = code.find(keyword, at + 1)) {
    // Whole words only. Reading one past the keyword is valid even at the end of the text, where a
    // string yields its terminating null character.
    if ((at > 0 && isWord(code[at - 1])) || isWord(code[at + keyword.size()])) continue;
    auto before = code.find_last_not_of(" \t\n", at - 1);
    // A definition of operator co_await awaits nothing. The position found is the last letter of
    // the preceding word, so the eight letters of "operator" start seven before it.
    if (before != std::string::npos && before >= 7 && code.compare(before - 7, 8, "operator") == 0) continue;
    auto start = at + keyword.size();
    auto end = start;
    bool temporary = false;
    // The operand ends at a semicolon or comma outside its own brackets, or at a bracket that
    // closes something around it. In f(co_await a, [] {}) it stops at the comma, so the lambda is
    // not counted.
    for (int depth = 0; end < code.size(); ++end) {
      char c = code[end];
      if (c == '{') temporary = true;
      if (c == '(' || c == '[' || c == '{') {
        ++depth;
      } else if (c == ')' || c == ']' || c == '}') {
        // Compared before it is lowered: at depth zero this bracket was opened before the co_await
        // and is not part of the operand.
        if (depth-- == 0) break;
        if (c == ']') {
          // A lambda: its introducer is followed by its parameters or its body.
          auto next = code.find_first_not_of(" \t\n", end + 1);
          // The index in tasks[i]; is followed by a semicolon and therefore does not count.
          if (next != std::string::npos && (code[next] == '(' || code[next] == '{')) temporary = true;
        }
      } else if ((c == ';' || c == ',') && depth == 0) {
        break;
      }
    }
    // The newlines ahead of the keyword plus one give a line number counted from 1; the operand is
    // cut to 80 characters to keep the failure message short.
    if (temporary)
      found.emplace_back(static_cast<int>(std::count(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(at), '\n')) + 1,
                         code.substr(start, std::min<std::size_t>(end - start, 80)));
  }
  return found;
}

// The lines of `code` holding a `#pragma GCC diagnostic` that changes a warning's state outside a push
// and pop of the same file, a pop without its push, and pushes the file never pops.
std::vector<int> LeakingDiagnosticPragmas(const std::string& code) {
  std::vector<int> found;
  // Line numbers of the pushes still open, the innermost last.
  std::vector<int> pushed;
  std::istringstream lines(code);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    auto hash = line.find_first_not_of(" \t");
    if (hash == std::string::npos || line[hash] != '#') continue;
    std::istringstream words(line.substr(hash + 1));
    std::string pragma, gcc, diagnostic, action;
    words >> pragma >> gcc >> diagnostic >> action;
    if (pragma != "pragma" || gcc != "GCC" || diagnostic != "diagnostic") continue;
    if (action == "push") {
      pushed.push_back(number);
    } else if (action == "pop" && !pushed.empty()) {
      pushed.pop_back();
    } else if (pushed.empty()) {
      // Reached by a pop that has no push as well as by a state change while no push is open.
      found.push_back(number);
    }
  }
  // Unclosed pushes are added after the scan, behind later lines already found, so the list has to
  // be sorted again.
  found.insert(found.end(), pushed.begin(), pushed.end());
  std::sort(found.begin(), found.end());
  return found;
}

// Calls `visit` with the path (relative to the source tree) and the text of every source and header
// of the layers, the tests and the benchmarks.
void ForEachSource(const std::function<void(const std::string&, const std::string&)>& visit) {
  // The tree's root lies two levels above the fixtures directory.
  const auto root = tarvolin::testing::FixturesDir().parent_path().parent_path();
  for (const char* layer : {"platform", "foundation", "workflow", "ui", "services", "app", "tests", "bench"}) {
    // Iterating over a directory that does not exist throws, so an absent layer is passed over.
    if (!std::filesystem::exists(root / layer)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / layer)) {
      auto extension = entry.path().extension();
      if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
      std::ifstream in(entry.path());
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      visit(std::filesystem::relative(entry.path(), root).string(), text);
    }
  }
}

}  // namespace

// GCC 12 destroys a lambda or a brace-initialised object built inside the operand of co_await twice
// (a shared_ptr that such a lambda captures is released twice: a use after free far from the cause).
// Every awaited task and every lambda handed on is kept in a named variable instead; this reads the
// sources so that no new one slips in.
TEST(TaskTests, NoAwaitedExpressionBuildsALambdaOrABracedTemporary) {
  struct Case {
    const char* code;
    std::size_t found;
  };
  // The scanner is tried on known samples first; otherwise an empty list of offenders could also
  // mean that it finds nothing at all.
  const Case cases[] = {
      {"auto v = co_await Run([p] { return *p; });", 1},
      {"co_await Send(Part{1, 2}).ConfigureAwait(false);", 1},
      {"co_await Post([](int x) { return x; });", 1},
      {"auto running = Run([p] { return *p; });\nauto v = co_await running;", 0},
      {"co_await tasks[i]; f(co_await a, [] {});", 0},
      {"Awaiter operator co_await() const { return {state_}; }", 0},
      {"// co_await Run([p] {});\nauto s = \"co_await F({})\";", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(AwaitedTemporaries(CodeOnly(c.code)).size(), c.found) << c.code;

  std::vector<std::string> offenders;
  // The tests are scanned too, this code included: the samples above pass only because they stand
  // in string literals, which CodeOnly blanks.
  ForEachSource([&](const std::string& path, const std::string& text) {
    for (const auto& [line, operand] : AwaitedTemporaries(CodeOnly(text)))
      offenders.push_back(path + ":" + std::to_string(line) + ": co_await" + operand);
  });
  EXPECT_EQ(offenders, std::vector<std::string>{});
}

// A unity build compiles a batch of sources as one, so a `#pragma GCC diagnostic` that switches a
// warning off without a push and pop around it (or a push never popped) switches it off for the rest of
// the batch too: files that never asked for it, and which ones depends on the batching. A warning GCC
// reports wrongly is switched off only between a push and a pop, next to the code it concerns.
TEST(TaskTests, NoSourceChangesAWarningBeyondItsOwnLines) {
  struct Case {
    const char* code;
    std::vector<int> found;
  };
  const Case cases[] = {
      {"#pragma GCC diagnostic ignored \"-Wmaybe-uninitialized\"\nint x;", {1}},
      {"#pragma GCC diagnostic push\n#pragma GCC diagnostic ignored \"-Wshadow\"\nint x;\n#pragma GCC diagnostic pop", {}},
      {"#pragma GCC diagnostic push\n#pragma GCC diagnostic ignored \"-Wshadow\"\nint x;", {1}},
      {"int x;\n  #  pragma GCC diagnostic warning \"-Wshadow\"", {2}},
      {"#pragma GCC diagnostic pop", {1}},
      {"// #pragma GCC diagnostic ignored \"-Wshadow\"\n#pragma once", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(LeakingDiagnosticPragmas(CodeOnly(c.code)), c.found) << c.code;

  std::vector<std::string> offenders;
  ForEachSource([&](const std::string& path, const std::string& text) {
    for (int line : LeakingDiagnosticPragmas(CodeOnly(text))) offenders.push_back(path + ":" + std::to_string(line));
  });
  EXPECT_EQ(offenders, std::vector<std::string>{});
}
