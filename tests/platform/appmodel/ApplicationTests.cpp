/*
 * Checks the application lifecycle: activation, suspension with deferrals, resuming, reporting of
 * unhandled errors, and exit. RecordingApplication overrides the protected handlers and notes each
 * call as text, so a test can compare both the route taken and the order. The event tests attach
 * lambdas and raise the events through the application's own methods. The exit handler is static
 * and belongs to no instance, so the test that sets it also clears it.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "platform/appmodel/Application.h"
#include "platform/async/Dispatcher.h"
#include "platform/async/Tasks.h"
#include "platform/storage/StorageFile.h"
#include "tests/support/AsyncTestSupport.h"

using namespace tarvolin::platform;
using namespace tarvolin::platform::appmodel;

namespace {
class RecordingApplication : public Application {
 public:
  std::vector<std::string> calls;

 protected:
  void OnLaunched(std::shared_ptr<LaunchActivatedEventArgs> args) override {
    calls.push_back("launch:" + args->Arguments());
  }
  void OnFileActivated(std::shared_ptr<FileActivatedEventArgs> args) override {
    calls.push_back("files:" + std::to_string(args->Files().size()));
  }
  void OnActivated(std::shared_ptr<IActivatedEventArgs> args) override {
    // The kind is recorded as its number, so an ActivationKind::Protocol activation appears as
    // "other:4" in the expected list.
    calls.push_back("other:" + std::to_string(static_cast<int>(args->Kind())));
  }
};
}  // namespace

TEST(ApplicationTests, ActivationGoesToTheHandlerOfItsKind) {
  RecordingApplication app;
  EXPECT_EQ(Application::Current(), &app);
  app.Activate(std::make_shared<LaunchActivatedEventArgs>("folderToken=1"));
  app.Activate(
      std::make_shared<FileActivatedEventArgs>(std::vector<std::shared_ptr<storage::IStorageItem>>{}));
  app.Activate(std::make_shared<ActivatedEventArgs>(ActivationKind::Protocol));
  // A null activation reaches no handler: four Activate calls leave three entries.
  app.Activate(nullptr);
  EXPECT_EQ(app.calls, (std::vector<std::string>{"launch:folderToken=1", "files:0", "other:4"}));
}

TEST(ApplicationTests, SuspensionEndsOnlyWhenEveryDeferralIsComplete) {
  tarvolin::testing::UiThreadScope ui;
  RecordingApplication app;
  std::shared_ptr<SuspendingDeferral> first, second;
  app.Suspending.Add(
      [&](const std::any&, const SuspendingEventArgs& e) { first = e.SuspendingOperation().GetDeferral(); });
  app.Suspending.Add([&](const std::any&, const SuspendingEventArgs& e) {
    // A deferral completed at once must not end the suspension while another is open.
    e.SuspendingOperation().GetDeferral()->Complete();
    second = e.SuspendingOperation().GetDeferral();
  });
  // The two handlers take three deferrals in all: `first`, one completed on the spot, and
  // `second`. The suspension is left waiting for the two that were kept.
  auto suspension = app.SuspendAsync();
  EXPECT_FALSE(suspension.IsCompleted());
  first->Complete();
  // Completing the same deferral twice counts once. If the repeat were counted as well, it would
  // stand in for `second` and end the suspension too early.
  first->Complete();
  EXPECT_FALSE(suspension.IsCompleted());
  second->Complete();
  EXPECT_TRUE(suspension.IsCompleted());

  auto withoutDeferrals = RecordingApplication().SuspendAsync();
  EXPECT_TRUE(withoutDeferrals.IsCompleted());
}

TEST(ApplicationTests, ResumingIsRaisedWithTheApplication) {
  RecordingApplication app;
  const void* sender = nullptr;
  // std::any_cast matches exact types, so the sender has to be stored as Application* and not as a
  // pointer to the derived class.
  app.Resuming.Add([&](const std::any& s, const EventArgs&) { sender = std::any_cast<Application*>(s); });
  app.Resume();
  EXPECT_EQ(sender, &app);
}

TEST(ApplicationTests, FailuresNobodyAwaitsReachUnhandledExceptionOnce) {
  tarvolin::testing::UiThreadScope ui;
  RecordingApplication app;
  std::vector<std::string> messages;
  app.UnhandledException.Add([&](const std::any&, UnhandledExceptionEventArgs& e) {
    messages.push_back(e.Message());
    e.Handled = true;
    // A failure while reporting never comes back here.
    if (e.Message() == "posted")
      async::ReportUnhandledError(std::make_exception_ptr(std::runtime_error("again")));
  });
  ui.dispatcher->Post([] { throw std::runtime_error("posted"); });
  ui.dispatcher->RunPending();
  async::TaskCompletionSource<> source;
  // The task is let go before it fails, so its later exception has no awaiter and reaches the
  // event once the dispatcher is pumped.
  async::FireAndForget(source.GetTask());
  source.TrySetException(std::make_exception_ptr(std::runtime_error("forgotten")));
  ui.dispatcher->RunPending();
  EXPECT_EQ(messages, (std::vector<std::string>{"posted", "forgotten"}));
  // With no handler attached nobody marks the error as handled, so the call returns false.
  EXPECT_FALSE(
      RecordingApplication().RaiseUnhandledException(std::make_exception_ptr(std::runtime_error("x"))));
}

TEST(ApplicationTests, ExitReachesOnlyTheRunningPresenter) {
  // Nothing runs: nothing happens (a promotion message's Close in a test, say).
  Application::Exit();
  int asked = 0;
  Application::SetExitHandler([&asked] { ++asked; });
  // Exit may come from any thread. The join orders the increment before the read below, so a plain
  // int is enough.
  std::thread([] { Application::Exit(); }).join();
  EXPECT_EQ(asked, 1);
  // The handler refers to the local `asked`, so it must be removed before this test returns.
  Application::SetExitHandler(nullptr);
  Application::Exit();
  EXPECT_EQ(asked, 1);
}
