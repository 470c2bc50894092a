// The teaser module: one start per run fetches the teasers through the teaser cache, tells the server
// which version it now holds (fresh answers only), forgets the state and template files of withdrawn
// and changed teasers and keeps the templates of new and changed ones, then starts every active
// teaser by its rules: at once, after a delay, on reaching a page, or on every N-th counted launch; a
// teaser put off comes back by its delay rule, a cancelled one never. Teasers go on screen through the
// display queue; a tap runs the action its element's key names (case aside): open an address (only
// when the address rule allows it), go to a page of the application, or only close; then the
// teaser's tap result (later or cancel) is stored, as is its close result after the close element.
// A teaser dismissed by a key runs nothing and stores nothing.
//
// Every action is reported through OnActionOccurred (TeaserEventArgs); Finished comes (at most once
// per start) when no delay, page watch or shown teaser of the module is left.
//
// Threads: StartAsync continues on the thread pool; the hand-over to the display queue, page watches,
// taps and closes run on the UI thread (SynchronizationContextProvider); the counters and the page
// watch table take a lock. A teaser's state is read, changed and written as one step under its file's
// lock.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "foundation/application/IApplicationInfo.h"
#include "platform/async/Task.h"
#include "services/promotion/IModule.h"
#include "services/promotion/TeaserModels.h"
#include "workflow/navigation/IApplicationNavigationProvider.h"

namespace tarvolin::services::promotion::teasers {

class ITeaserModule : public virtual IModule {};

/// A teaser action as the teaser module reports it.
class TeaserEventArgs final : public PromotionEventArgs {
 public:
  using PromotionEventArgs::PromotionEventArgs;
};

class TeaserModule : public ITeaserModule, public std::enable_shared_from_this<TeaserModule> {
 public:
  static constexpr const char* CacheKey = "TeaserCache";
  static constexpr const char* ResultTypeHeader = "X-Result-Type";
  static constexpr const char* TeaserVersionHeader = "X-Teaser-Version";

  /// Resolves the navigation provider and the application information from the factory and listens
  /// to the display queue's events.
  TeaserModule();
  ~TeaserModule() override;

  platform::async::Task<> StartAsync() override;
  void Finish() override;
  PromotionActionEvent& OnActionOccurred() override { return actionOccurred_; }
  ModuleFinishedEvent& Finished() override { return finished_; }

  /// Whether the N-th counted launch (`launchedCount`) is one on which a teaser with the count
  /// argument `argument` shows: N an unsigned whole number above 0, the launch a multiple of it.
  static bool IsLaunchDue(const std::optional<std::string>& argument, std::int64_t launchedCount);

 private:
  using Entry = std::shared_ptr<models::TeaserResponse>;
  using Action = std::function<void()>;

  platform::async::Task<> RegisterVersionAsync(std::int64_t version);
  platform::async::Task<> StartTeaserAsync(Entry teaser);
  platform::async::Task<> PrepareTeaserAsync(Entry teaser);
  /// Whether the teaser is within what can be shown (display::TeaserLimits), its kept template read
  /// first when it came without one; a teaser beyond them is logged and not started in this run.
  platform::async::Task<bool> IsShowableAsync(Entry teaser);
  platform::async::Task<> ShowInstantTeaser(Entry teaser);
  platform::async::Task<> ShowTeaserWithDelayAsync(Entry teaser, std::optional<std::string> argument);
  platform::async::Task<> DelayedShowAsync(Entry teaser, std::chrono::nanoseconds delay);
  platform::async::Task<> ShowTeaserOnConcretePage(Entry teaser);
  platform::async::Task<> ShowInstantTeaserWithXamlCheck(Entry teaser);
  Action DetermineTapAction(Entry teaser, const std::string& key);
  Action DetermineCloseAction(Entry teaser);
  platform::async::Task<> NavigateToUrlAsync(Entry teaser, std::string argument);
  platform::async::Task<> NavigateToPageAsync(Entry teaser, std::string argument);
  platform::async::Task<> ProcessActionResult(Entry teaser, std::optional<models::TeaserActionResult> actionResult);
  void InvokeActionEvent(PromotionEventType eventType, std::any argument = {});
  void TryToFinish();
  void OnTeaserOpening();
  void OnTeaserClosing();

  std::shared_ptr<workflow::IApplicationNavigationProvider> navigationProvider_;
  std::shared_ptr<foundation::application::IApplicationInfo> applicationInfo_;
  std::mutex mutex_;
  /// Page watches by teaser Id: the token of the Navigated handler.
  std::map<std::int32_t, platform::EventToken> navigationHandlers_;
  int teasersWithDelay_ = 0;
  int startToShowing_ = 0;
  bool finishedThisStart_ = false;
  platform::EventToken openingToken_ = 0;
  platform::EventToken closingToken_ = 0;
  PromotionActionEvent actionOccurred_;
  ModuleFinishedEvent finished_;
};

}  // namespace tarvolin::services::promotion::teasers
