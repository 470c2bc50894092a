/*
 * Holds the teasers in one queue and shows its head in a coroutine loop until none is left. An
 * item stays queued while it is on screen, so the duplicate check covers it too, and its
 * DisplayingTask completes once it is removed. The queue, control and flag are unguarded globals,
 * so calls belong on one thread.
 */
#include "services/promotion/display/TeaserService.h"

#include <algorithm>
#include <deque>

#include "platform/async/Tasks.h"

namespace tarvolin::services::promotion::display {

namespace {
std::deque<std::shared_ptr<TeaserQueueItem>> teasersForDisplaying;
std::shared_ptr<TeaserControl> displayingTeaserControl;
bool isTeaserDisplaying = false;

platform::async::Task<> Completed() { return platform::async::CompletedTask(); }
}  // namespace

TeaserService::TeaserEvent& TeaserService::TeaserOpening() {
  static TeaserEvent event;
  return event;
}

TeaserService::TeaserEvent& TeaserService::TeaserClosing() {
  static TeaserEvent event;
  return event;
}

std::size_t TeaserService::QueuedCount() { return teasersForDisplaying.size(); }

std::shared_ptr<TeaserControl> TeaserService::DisplayingTeaserControl() { return displayingTeaserControl; }

platform::async::Task<> TeaserService::Enqueue(std::shared_ptr<TeaserQueueItem> item) {
  const auto id = item->Teaser.Teaser ? item->Teaser.Teaser->Id : 0;
  // A duplicate's caller gets a finished task at once, and its item is discarded, actions
  // included.
  for (const auto& queued : teasersForDisplaying)
    if (queued->Teaser.Teaser && queued->Teaser.Teaser->Id == id) return Completed();
  const auto* teaser = item->Teaser.Teaser.get();
  bool page = teaser && teaser->ShowSettings && teaser->ShowSettings->Type == models::ShowType::Page;
  // With A on screen and B waiting, page P gives A, P, B; a later page Q gives A, Q, P, B.
  if (!page || teasersForDisplaying.empty()) {
    teasersForDisplaying.push_back(item);
  } else {
    // Directly behind the head, which is the teaser on screen.
    teasersForDisplaying.insert(teasersForDisplaying.begin() + 1, item);
  }
  if (page && displayingTeaserControl) displayingTeaserControl->Close();
  DisplayNextTeaserInQueue();
  auto displayed = item->DisplayingTask.GetTask();
  // The task is a parameter, not a capture: parameters are kept in the coroutine frame, while the
  // lambda object is gone after this statement.
  return [](platform::async::Task<bool> displayed) -> platform::async::Task<> { co_await displayed; }(displayed);
}

void TeaserService::DisplayNextTeaserInQueue() {
  if (teasersForDisplaying.empty() || isTeaserDisplaying) return;
  // Set before the loop starts, so a TeaserOpening handler that queues another teaser does not
  // start a second loop.
  isTeaserDisplaying = true;
  platform::async::FireAndForget(RunDisplayLoop());
}

platform::async::Task<> TeaserService::RunDisplayLoop() {
  while (!teasersForDisplaying.empty()) {
    auto item = teasersForDisplaying.front();
    std::exception_ptr failure;
    try {
      auto control = std::make_shared<TeaserControl>();
      if (item->Teaser.Teaser) {
        control->SetTitle(item->Teaser.Teaser->Title.value_or(std::string()));
        control->SetBody(item->Teaser.Teaser->Content.value_or(std::string()));
      }
      displayingTeaserControl = control;
      TeaserOpening().Invoke(std::any(static_cast<const models::TeaserResponse*>(&item->Teaser)),
                             platform::EventArgs::Empty());
      auto showing = item->ShowIn(*control);
      co_await showing;
    } catch (...) {
      // Held until the end of the round, so the closing event and the removal still happen.
      failure = std::current_exception();
    }
    try {
      TeaserClosing().Invoke(std::any(static_cast<const models::TeaserResponse*>(&item->Teaser)),
                             platform::EventArgs::Empty());
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    if (auto at = std::find(teasersForDisplaying.begin(), teasersForDisplaying.end(), item); at != teasersForDisplaying.end())
      teasersForDisplaying.erase(at);
    // Set after the erase, so a caller resumed by it can queue the same Id again; the result is
    // true even when the display failed.
    item->DisplayingTask.TrySetResult(true);
    displayingTeaserControl.reset();
    // The failing teaser has left; the others are still shown.
    if (failure) platform::async::ReportUnhandledError(failure);
  }
  // Nothing suspends between the last empty check and this line, so no teaser can be queued unseen
  // in between.
  isTeaserDisplaying = false;
}

}  // namespace tarvolin::services::promotion::display
