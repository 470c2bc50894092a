// What the rate, update and system message modules share. A module fetches its messages through its
// cache (everything on the application's first run), tells the server which version it now holds when
// the answer came fresh, forgets the state of every message the server withdrew or changed, and starts
// each active message on its own: at once, after a delay, when a page opens, or every so many launches;
// a postponed message comes back by its delay rule. A message shows as a message box with its buttons:
// Update, Cancel (done for good), Rate (done for good once the vote is accepted), Later (postponed) and
// Close (the application ends). Every press is reported through OnActionOccurred; Finished comes (at
// most once per start) when no box, timer or page watch of the module is left.
//
// A box closed without a button (Esc) runs nothing: the message's state stays as it was and the
// module does not finish in this run. Delays are decimal seconds in the invariant format, at most a
// day; launch intervals are positive whole numbers; anything else shows nothing.
//
// Threads: StartAsync continues on the thread pool; boxes, page watches and button operations run on
// the UI thread (through SynchronizationContextProvider); counters and handler tables take a lock. A
// message's state is read, changed and written as one step under its file's lock, so a press and a
// launch count never overwrite each other.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "foundation/application/IApplicationInfo.h"
#include "platform/async/Task.h"
#include "platform/async/TaskCompletionSource.h"
#include "services/promotion/IModule.h"
#include "services/promotion/Models.h"
#include "workflow/dialogs/IMessageBoxProvider.h"
#include "workflow/navigation/IApplicationNavigationProvider.h"

namespace tarvolin::services::promotion {

/// A message button's action, as the module of the message's kind reports it.
class BaseMessageEventArgs : public PromotionEventArgs {
 public:
  using PromotionEventArgs::PromotionEventArgs;
};
class RateMessageEventArgs final : public BaseMessageEventArgs {
 public:
  using BaseMessageEventArgs::BaseMessageEventArgs;
};
class UpdateMessageEventArgs final : public BaseMessageEventArgs {
 public:
  using BaseMessageEventArgs::BaseMessageEventArgs;
};
class SystemMessageEventArgs final : public BaseMessageEventArgs {
 public:
  using BaseMessageEventArgs::BaseMessageEventArgs;
};

class BaseMessageModule : public virtual IModule, public std::enable_shared_from_this<BaseMessageModule> {
 public:
  using Message = std::shared_ptr<models::MessageResponse>;

  ~BaseMessageModule() override;

  platform::async::Task<> StartAsync() override;
  void Finish() override;
  PromotionActionEvent& OnActionOccurred() override { return actionOccurred_; }
  ModuleFinishedEvent& Finished() override { return finished_; }

  /// Completes when every message of the latest start has done its part of it: skipped, waiting (for
  /// its delay, page or launch count), or shown and answered; at once when the start found none.
  platform::async::Task<> MessagesSettledAsync() const;

  /// Seconds as the server writes a delay ("2.5"); nothing for text that is not a plain decimal number
  /// in the invariant format, or that is negative, not finite or over a day.
  static std::optional<std::chrono::nanoseconds> ParseDelay(const std::optional<std::string>& argument);
  /// A launch interval: a positive whole number; nothing otherwise.
  static std::optional<int> ParseLaunchInterval(const std::optional<std::string>& argument);

 protected:
  /// Resolves the message box, navigation and application information services from the factory.
  BaseMessageModule();

  std::shared_ptr<workflow::IMessageBoxProvider> MessageBoxProvider;
  std::shared_ptr<workflow::IApplicationNavigationProvider> NavigationProvider;
  std::shared_ptr<foundation::application::IApplicationInfo> ApplicationInfo;

  /// Set by the concrete module's constructor.
  std::string ApiAddress;
  std::string CacheKey;
  models::MessageType MessageType = models::MessageType::Rate;
  /// The Rate button's step (true: the message is done for good); the rate module's only.
  std::function<platform::async::Task<bool>()> RateTask;
  /// The Update button's step; the update module's only.
  std::function<void()> UpdateAction;

  /// A new start: Finished may be raised again, and MessagesSettledAsync waits for this start.
  /// Complete the result when the start ends without messages.
  platform::async::TaskCompletionSource<> BeginStart();
  platform::async::Task<> StartMessageAsync(Message message);
  platform::async::Task<> PrepareMessageAsync(Message message);
  /// Shows the box; completes when it is closed.
  platform::async::Task<> ShowInstantMessage(Message message);
  platform::async::Task<> ShowMessageOnConcretePage(Message message);
  /// Starts the one-shot delay after which the message shows; completes once it runs.
  platform::async::Task<> ShowMessageWithDelayAsync(Message message, std::optional<std::string> argument);
  /// Counts one launch in the message's state (from its postponement, or from its first showing) and
  /// shows the message when the count reaches the interval, which starts the count over. Reading,
  /// counting and writing are one step; the box is started after the write. Result: whether it showed.
  platform::async::Task<bool> ShowMessageAfterLaunchCount(Message message, std::optional<std::string> argument,
                                                          bool postponed);
  /// The operation of a button of `message`; ArgumentException "buttonType" for a kind outside the table.
  std::function<void()> ChooseAction(Message message, models::ButtonType buttonType);
  void InvokeActionEvent(PromotionEventType eventType);
  void CheckNavigationSubscription(const models::MessageResponse& message);
  void TryToFinish();

 private:
  /// The operation of a button that ends the page watch and then changes the stored state (`store`).
  static std::function<void()> StoringAction(std::weak_ptr<BaseMessageModule> weak, Message message,
                                             PromotionEventType eventType,
                                             platform::async::Task<> (BaseMessageModule::*store)(Message));
  platform::async::Task<> RegisterVersionAsync(std::int64_t version);
  platform::async::Task<> CancelAsync(Message message);
  platform::async::Task<> RateAsync(Message message);
  platform::async::Task<> LaterAsync(Message message);
  platform::async::Task<> DelayedShowAsync(Message message, std::chrono::nanoseconds delay);
  void PressButton(const Message& message, models::ButtonType buttonType);

  mutable std::mutex mutex_;
  /// Page watches by message Id: the token of the Navigated handler.
  std::map<std::int32_t, platform::EventToken> navigationHandlers_;
  int messagesWithDelay_ = 0;
  int startToShowing_ = 0;
  bool finishedThisStart_ = false;
  platform::async::TaskCompletionSource<> settled_;
  std::function<void()> closeAction_;
  PromotionActionEvent actionOccurred_;
  ModuleFinishedEvent finished_;
};

}  // namespace tarvolin::services::promotion
