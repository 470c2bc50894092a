// The one queue of teasers waiting for the screen: teasers are shown strictly one at a time, each in
// a fresh TeaserControl over the whole window, in the order they came, except that a page teaser goes
// next and dismisses the one on screen (as its close element would). A teaser whose Id is already
// queued is dropped. TeaserOpening and TeaserClosing are raised around every display, with the
// teaser's response (const models::TeaserResponse*, valid during the call) as sender. A display that
// fails (an event handler, the control) is reported to the application's handler of unhandled errors;
// its teaser leaves the queue and the next one follows. UI thread.
#pragma once

#include <functional>
#include <memory>

#include "platform/async/Task.h"
#include "platform/async/TaskCompletionSource.h"
#include "platform/core/Event.h"
#include "platform/core/EventArgs.h"
#include "services/promotion/TeaserModels.h"
#include "services/promotion/display/TeaserControl.h"

namespace tarvolin::services::promotion::display {

/// One waiting teaser.
class TeaserQueueItem {
 public:
  TeaserQueueItem(models::TeaserResponse teaser, std::function<void()> tapAction, std::function<void()> closeAction)
      : Teaser(std::move(teaser)), TapAction(std::move(tapAction)), CloseAction(std::move(closeAction)) {}
  virtual ~TeaserQueueItem() = default;

  models::TeaserResponse Teaser;
  std::function<void()> TapAction;
  std::function<void()> CloseAction;
  /// Completed with true when the item leaves the queue.
  platform::async::TaskCompletionSource<bool> DisplayingTask;

  /// Shows the teaser in `control`; completes when it has been dismissed.
  virtual platform::async::Task<> ShowIn(TeaserControl& control) {
    return control.ShowAsync(Teaser.Xaml.value_or(std::string()), TapAction, CloseAction);
  }
};

/// A waiting teaser whose tap action takes the tapped element's command parameter.
template <typename T>
class TypedTeaserQueueItem : public TeaserQueueItem {
 public:
  TypedTeaserQueueItem(models::TeaserResponse teaser, std::function<void(T)> tapAction, std::function<void()> closeAction)
      : TeaserQueueItem(std::move(teaser), {}, std::move(closeAction)), TypedTapAction(std::move(tapAction)) {}

  std::function<void(T)> TypedTapAction;

  platform::async::Task<> ShowIn(TeaserControl& control) override {
    return control.ShowAsync<T>(Teaser.Xaml.value_or(std::string()), TypedTapAction, CloseAction);
  }
};

class TeaserService {
 public:
  using TeaserEvent = platform::Event<const std::any&, const platform::EventArgs&>;

  /// Queues the teaser (unless its Id is queued already) and completes when it has left the queue.
  template <typename T>
  static platform::async::Task<> ShowTeaserAsync(models::TeaserResponse teaserResponse, std::function<void(T)> tapAction,
                                                 std::function<void()> closeAction) {
    return Enqueue(std::make_shared<TypedTeaserQueueItem<T>>(std::move(teaserResponse), std::move(tapAction),
                                                             std::move(closeAction)));
  }
  /// Starts the display loop when it is not running and something waits.
  static void DisplayNextTeaserInQueue();

  static TeaserEvent& TeaserOpening();
  static TeaserEvent& TeaserClosing();

  /// How many teasers wait, the one on screen included.
  static std::size_t QueuedCount();
  /// The control on screen, or null.
  static std::shared_ptr<TeaserControl> DisplayingTeaserControl();

 private:
  static platform::async::Task<> Enqueue(std::shared_ptr<TeaserQueueItem> item);
  static platform::async::Task<> RunDisplayLoop();
};

}  // namespace tarvolin::services::promotion::display
