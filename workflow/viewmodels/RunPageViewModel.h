// What the packing and the unpacking page have in common: a run (a pack or an unpack) that goes on
// the page, and what guards it. It holds the run's state (RunState), starts each run only once the
// one before it has returned, refuses leaving the page while the run goes and asks first (a Yes stops
// the run, then the navigations are made again), answers the application's close the same way (ask,
// or stop and wait), and forwards the window's keys to the page. What a run does, what the page shows
// of it and what its stop resets are the page's own (the pure virtual members).
//
// Everything runs on the user-interface thread.
#pragma once

#include <any>
#include <memory>

#include "platform/async/Task.h"
#include "platform/core/Event.h"
#include "platform/ui/InputEventArgs.h"
#include "platform/ui/UIElement.h"
#include "workflow/navigation/NavigationProviderEventArgs.h"
#include "workflow/viewmodels/LeavePageQuestion.h"
#include "workflow/viewmodels/RelayCommand.h"
#include "workflow/viewmodels/RunState.h"
#include "workflow/viewmodels/RunningPages.h"
#include "workflow/viewmodels/ViewModel.h"

namespace tarvolin::workflow {

class RunPageViewModel : public ViewModel, public IRunningPage {
 public:
  // ---- the run, for what ends the application ----
  bool IsRunGoing() const override;
  /// Asks the question of leaving a running page unless the run is stopped or past the engine; on
  /// Yes the run is stopped through the page's stop command.
  platform::async::Task<bool> AskToStopRunAsync() override;
  /// Cancels an open password dialog, stops a run going through the page's stop command (as its Stop
  /// button does), and completes once the run has returned.
  platform::async::Task<> StopRunAsync() override;
  const platform::async::Task<>& CurrentRun() const override { return runTask; }

 protected:
  RunPageViewModel() = default;
  ~RunPageViewModel() override;

  /// The page shows a run: from its start until it is stopped or reset; a finished run's message
  /// counts as shown.
  virtual bool IsRunShown() const = 0;
  /// The page's stop command (its Stop button and F8).
  virtual RelayCommand& StopRunCommand() const = 0;
  /// Answers an open password dialog with Cancel (the engine, or the run, waits for it).
  virtual void CancelOpenDialog() = 0;
  /// One run; it starts its work only once `previous` (the run before, empty for none) has returned.
  virtual platform::async::Task<> RunAsync(platform::async::Task<> previous) = 0;
  virtual void OnCurrentWindowKeyDown(const platform::ui::KeyRoutedEventArgs& args) = 0;
  virtual void OnNavigating(const std::any& sender, NavigationProviderCancellableEventArgs& e) = 0;
  virtual void OnNavigated(const std::any& sender, const NavigationProviderEventArgs& e) = 0;

  /// Starts a run after the runs before it; returns it (it is also CurrentRun()).
  platform::async::Task<> StartRun();
  /// Waits until `previous` has returned, whatever its end (its failure was reported where it was
  /// started).
  static platform::async::Task<> AwaitPrevious(platform::async::Task<> previous);
  /// While a run goes (its message not yet shown) the navigation of `e` is refused, and the question
  /// is asked; on Yes the run stops and the navigations are made again.
  void HoldPageWhileRunGoes(NavigationProviderCancellableEventArgs& e);

  /// The window's keys go to OnCurrentWindowKeyDown until UnsubscribeKeyDown.
  void SubscribeKeyDown();
  void UnsubscribeKeyDown();
  /// The navigation provider's events go to OnNavigated and OnNavigating until released.
  void SubscribeNavigated();
  void SubscribeNavigating();
  void ReleaseNavigationHandlers();

  /// The run going, if any.
  RunState run;
  LeavePageQuestion leaveQuestion;
  /// A navigation came after the page was shown: nothing more is started for it.
  bool hasLeftPage = false;

 private:
  platform::async::Task<> AskBeforeLeavingAsync();

  platform::async::Task<> runTask;
  platform::EventToken navigatedToken = 0;
  platform::EventToken navigatingToken = 0;
  std::weak_ptr<platform::ui::UIElement> keyDownSource;
  platform::EventToken keyDownToken = 0;
};

}  // namespace tarvolin::workflow
