// The run lifecycle the packing and unpacking pages share: chaining runs, the question before leaving
// a running page or closing the application, the stop, and the window and navigation subscriptions
// (see RunPageViewModel.h).
#include "workflow/viewmodels/RunPageViewModel.h"

#include "platform/async/Tasks.h"
#include "platform/ui/Window.h"

namespace tarvolin::workflow {

using platform::async::Task;

RunPageViewModel::~RunPageViewModel() {
  run.ReleaseProgress();
  UnsubscribeKeyDown();
  ReleaseNavigationHandlers();
}

// ---- the run ----------------------------------------------------------------------------------------

Task<> RunPageViewModel::StartRun() {
  auto previous = runTask;
  auto started = RunAsync(previous);
  runTask = started;
  return started;
}

Task<> RunPageViewModel::AwaitPrevious(Task<> previous) {
  if (!previous.IsValid() || previous.IsCompleted()) co_return;
  try {
    co_await previous;
  } catch (...) {
    // Reported where it was started.
  }
}

bool RunPageViewModel::IsRunGoing() const { return IsRunShown() && !IsNeedShowCompletedMessage(); }

Task<bool> RunPageViewModel::AskToStopRunAsync() {
  auto keep = KeepAlive(this);
  // A run the person already stopped is ending, or the engine is done and only the bookkeeping goes:
  // closing waits for it without asking.
  if (run.EngineEnded() || run.IsStopRequested()) co_return true;
  auto asking = leaveQuestion.AskAsync(MessageBoxProvider());
  bool yes = co_await asking;
  if (yes) StopRunCommand().Execute({});
  co_return yes;
}

Task<> RunPageViewModel::StopRunAsync() {
  auto keep = KeepAlive(this);
  // A password question holds the run (or the engine): it is answered with a refusal.
  CancelOpenDialog();
  if (IsRunGoing()) StopRunCommand().Execute({});
  auto ended = RunningPages::RunEndedAsync(runTask);
  co_await ended;
}

// ---- leaving the page -------------------------------------------------------------------------------

void RunPageViewModel::HoldPageWhileRunGoes(NavigationProviderCancellableEventArgs& e) {
  // Only a run still going holds the page: an idle page, or a finished run's message, lets the person
  // go, and a file opened from the file manager reaches its page with the main page under it.
  if (!IsRunShown() || IsNeedShowCompletedMessage()) return;
  if (!leaveQuestion.Refuse(e)) return;
  auto asking = AskBeforeLeavingAsync();
  platform::async::FireAndForget(asking);
}

Task<> RunPageViewModel::AskBeforeLeavingAsync() {
  auto keep = KeepAlive(this);
  auto asking = leaveQuestion.AskAsync(MessageBoxProvider());
  bool yes = co_await asking;
  // The run stops first, so the navigations made again go through.
  if (yes) StopRunCommand().Execute({});
  leaveQuestion.Answered(yes, *NavigationProvider());
}

// ---- window and navigation --------------------------------------------------------------------------

void RunPageViewModel::SubscribeKeyDown() {
  UnsubscribeKeyDown();
  auto window = platform::ui::Window::Current();
  auto content = window ? window->Content() : nullptr;
  if (!content) return;
  keyDownSource = content;
  keyDownToken = content->KeyDown.Add(
      [this](const std::any&, platform::ui::KeyRoutedEventArgs& args) { OnCurrentWindowKeyDown(args); });
}

void RunPageViewModel::UnsubscribeKeyDown() {
  if (auto source = keyDownSource.lock(); source && keyDownToken) source->KeyDown.Remove(keyDownToken);
  keyDownToken = 0;
  keyDownSource.reset();
}

void RunPageViewModel::SubscribeNavigated() {
  auto navigation = NavigationProvider();
  if (!navigation || navigatedToken) return;
  navigatedToken = navigation->Navigated().Add(
      [this](const std::any& sender, const NavigationProviderEventArgs& e) { OnNavigated(sender, e); });
}

void RunPageViewModel::SubscribeNavigating() {
  auto navigation = NavigationProvider();
  if (!navigation || navigatingToken) return;
  navigatingToken = navigation->Navigating().Add(
      [this](const std::any& sender, NavigationProviderCancellableEventArgs& e) { OnNavigating(sender, e); });
}

void RunPageViewModel::ReleaseNavigationHandlers() {
  auto navigation = NavigationProvider();
  if (!navigation) return;
  if (navigatedToken) navigation->Navigated().Remove(std::exchange(navigatedToken, 0));
  if (navigatingToken) navigation->Navigating().Remove(std::exchange(navigatingToken, 0));
}

}  // namespace tarvolin::workflow
