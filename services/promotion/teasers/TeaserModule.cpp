/*
 * Drives teasers from the fetched answer to the stored result of a tap or close. StartAsync brings
 * the files in line with the answer and then starts each active teaser on its own;
 * StartTeaserAsync picks between the put-off rule and the show rule, and the paths that show a
 * teaser meet in ShowInstantTeaser. The callbacks given to the display queue lead to
 * ProcessActionResult, which stores the outcome and asks TryToFinish whether work is left. That
 * answer rests on two counters and the page watch table, all under mutex_, so each must be raised
 * before the work it stands for begins.
 */
#include "services/promotion/teasers/TeaserModule.h"

#include <charconv>
#include <iostream>

#include "foundation/injection/Factory.h"
#include "foundation/storage/IStorageProvider.h"
#include "foundation/threading/SynchronizationContextProvider.h"
#include "platform/async/Tasks.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/net/HttpMethod.h"
#include "platform/system/Launcher.h"
#include "services/common/AddressRule.h"
#include "services/promotion/BaseMessageModule.h"
#include "services/promotion/display/TeaserLimits.h"
#include "services/promotion/display/TeaserService.h"
#include "services/promotion/requests/Constants.h"
#include "services/promotion/requests/RequestExtensions.h"
#include "services/promotion/requests/TaskExtensions.h"
#include "services/promotion/teasers/TeaserCacher.h"
#include "services/promotion/teasers/TeaserFiles.h"

namespace tarvolin::services::promotion::teasers {

using foundation::SynchronizationContextProvider;
using platform::async::Task;

namespace {

void NoteTeaser(const std::string& what, std::int32_t id) {
  std::cerr << "tarvolin: teaser " << id << ": " << what << '\n';
}

// Changes only the letters a to z, so the result does not depend on the locale; other bytes, such
// as those of UTF-8 sequences, stay as they are.
std::string ToUpperInvariant(std::string text) {
  for (auto& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Missing text, empty text and text of only spaces, tabs and line ends all count as blank, so an
// entry with such a template falls back to the kept file.
bool IsBlank(const std::optional<std::string>& text) {
  return !text || text->find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

TeaserModule::TeaserModule()
    : navigationProvider_(foundation::Factory::CommonFactory().GetInstance<workflow::IApplicationNavigationProvider>()),
      applicationInfo_(foundation::Factory::CommonFactory().GetInstance<foundation::application::IApplicationInfo>()) {
  // The handlers hold a plain this, since shared_from_this cannot be used before construction
  // ends. The destructor therefore has to remove both tokens, or the display queue would call into
  // a destroyed module.
  openingToken_ = display::TeaserService::TeaserOpening().Add(
      [this](const std::any&, const platform::EventArgs&) { OnTeaserOpening(); });
  closingToken_ = display::TeaserService::TeaserClosing().Add(
      [this](const std::any&, const platform::EventArgs&) { OnTeaserClosing(); });
}

TeaserModule::~TeaserModule() {
  display::TeaserService::TeaserOpening().Remove(openingToken_);
  display::TeaserService::TeaserClosing().Remove(closingToken_);
  // Covers watches still registered when the module goes away without Finish; Finish empties this
  // table itself.
  if (navigationProvider_)
    for (const auto& [id, token] : navigationHandlers_) navigationProvider_->Navigated().Remove(token);
}

// With the argument "3", counts 1 and 2 leave a remainder and 3 does not, so the third counted
// launch is due. Missing or empty text is never due.
bool TeaserModule::IsLaunchDue(const std::optional<std::string>& argument, std::int64_t launchedCount) {
  if (!argument || argument->empty()) return false;
  std::uint32_t every = 0;
  const auto* begin = argument->data();
  const auto* end = begin + argument->size();
  // The whole text must be a number that fits: "3x" stops before the end, "-3" has a sign that an
  // unsigned parse rejects, and a value too large for 32 bits sets the error.
  auto [stop, error] = std::from_chars(begin, end, every);
  // A count of 0 would divide by zero: such a teaser is not shown.
  if (error != std::errc() || stop != end || every == 0) return false;
  // Zero is a multiple of every number and would always be due. As -1 it is due only when the
  // argument is 1.
  if (launchedCount == 0) launchedCount = -1;
  return launchedCount % static_cast<std::int64_t>(every) == 0;
}

Task<> TeaserModule::StartAsync() {
  // Keeps the module alive across the suspensions below. The other coroutines do the same, so the
  // module must be owned by a shared_ptr, or shared_from_this throws.
  auto self = shared_from_this();
  {
    std::lock_guard lock(mutex_);
    // Lets Finish raise the event again for this start.
    finishedThisStart_ = false;
  }
  requests::Request<TeaserAnswer> request;
  if (applicationInfo_ && applicationInfo_->IsApplicaitionFirstRun()) request.Headers().Set(ResultTypeHeader, "all");
  auto fetching = requests::RequestExtensions::GetResponseAsync(request, Constants::LinkGetTeasersService, CacheKey,
                                                                std::make_shared<TeaserCacher>());
  auto response = co_await fetching.ConfigureAwait(false);
  // No teaser will be started on this path, so nothing later would lead to TryToFinish; the module
  // has to finish here.
  if (!response || !response->Result) {
    Finish();
    co_return;
  }
  auto answer = response->Result;
  if (!response->HasError() && response->ResultAccessMode == requests::DataAccessMode::Server) {
    auto registering = RegisterVersionAsync(answer->TeaserVersion);
    co_await registering.ConfigureAwait(false);
  }
  // Modified teasers are treated like deleted ones: a changed teaser begins with a new state, even
  // if the old one was put off or cancelled.
  TeaserList stale;
  for (const auto& entry : answer->DeletedTeasers)
    if (entry.Teaser) stale.push_back(entry.Teaser);
  for (const auto& entry : answer->ActiveTeasers)
    if (entry.Teaser && entry.Teaser->Condition == models::Condition::Modified) stale.push_back(entry.Teaser);
  auto deletingStates = TeaserStateProvider::DeleteTeaserStatesAsync(stale);
  auto deletingTemplates = TeaserTemplateProvider::DeleteTeaserTemplatesAsync(stale);
  // Both deletions must end before the templates are saved. A modified teaser is in both lists
  // under the same path, and a late deletion would remove the template just written for it.
  co_await deletingStates.ConfigureAwait(false);
  co_await deletingTemplates.ConfigureAwait(false);
  std::vector<Task<>> saving;
  for (const auto& entry : answer->ActiveTeasers) {
    const auto& teaser = entry.Teaser;
    if (teaser && (teaser->Condition == models::Condition::Created || teaser->Condition == models::Condition::Modified) &&
        teaser->IsNeedCache())
      saving.push_back(TeaserTemplateProvider::SaveTeaserTemplateAsync(entry));
  }
  // All saves end before a teaser starts, as a start may read the template file.
  for (auto& save : saving) co_await save.ConfigureAwait(false);
  if (answer->ActiveTeasers.empty()) {
    Finish();
    co_return;
  }
  // Each start gets its own copy of the entry, which the later steps fill with the kept template
  // and share with the callbacks. The starts are not awaited, so one teaser's failure or long wait
  // does not hold up the others.
  for (const auto& entry : answer->ActiveTeasers)
    if (entry.Teaser) TaskExtensions::FireAndForget(StartTeaserAsync(std::make_shared<models::TeaserResponse>(entry)));
}

Task<> TeaserModule::RegisterVersionAsync(std::int64_t version) {
  // The server's answer is not read.
  requests::Request<bool> registration;
  registration.Parser = nullptr;
  registration.Method = platform::net::HttpMethod::Post();
  registration.Headers().Set(TeaserVersionHeader, std::to_string(version));
  auto registering = requests::RequestExtensions::ExecuteAsync(registration, Constants::LinkRegisterUserTeaserCache);
  co_await registering.ConfigureAwait(false);
}

// Decides once per start what happens to one teaser. A cancelled teaser stops first, one that
// cannot be shown stops before its count changes, and only then does IsNeedShowLater choose
// between the show rule and the delay rule.
Task<> TeaserModule::StartTeaserAsync(Entry teaser) {
  auto self = shared_from_this();
  auto reading = TeaserStateProvider::GetTeaserStateAsync(*teaser->Teaser);
  auto state = co_await reading.ConfigureAwait(false);
  if (state.IsCancelled) co_return;
  // Before anything is counted or stored for it: a teaser that cannot be shown never counts as shown.
  auto checking = IsShowableAsync(teaser);
  if (!co_await checking.ConfigureAwait(false)) co_return;
  if (!state.IsNeedShowLater) {
    auto preparing = PrepareTeaserAsync(teaser);
    co_await preparing.ConfigureAwait(false);
    co_return;
  }
  const auto& delay = teaser->Teaser->DelaySettings;
  if (!delay || (delay->Type != models::DelayType::Time && delay->Type != models::DelayType::LaunchCount))
    throw platform::ArgumentException("Type");
  // The put-off mark is cleared before the wait, not after it. If the application ends during the
  // delay, the next start goes by the show settings again.
  if (delay->Type == models::DelayType::Time) {
    // No longer put off, whether the delay parses or not.
    auto saving = TeaserStateProvider::UpdateTeaserStateAsync(*teaser->Teaser, [](models::TeaserState& s) {
      s.LaunchedCount = 0;
      s.IsNeedShowLater = false;
    });
    co_await saving.ConfigureAwait(false);
    auto scheduling = ShowTeaserWithDelayAsync(teaser, delay->Argument);
    co_await scheduling.ConfigureAwait(false);
    co_return;
  }
  auto shown = std::make_shared<bool>(false);
  // The decision is made inside the update so that the count it rests on and the reset are written
  // together. With the argument "3", a teaser put off with count 0 is written as 1, then 2, and on
  // the third start is shown and written back as 0. The reference to delay stays valid because the
  // coroutine waits for the update before it ends.
  auto counting = TeaserStateProvider::UpdateTeaserStateAsync(*teaser->Teaser, [&delay, shown](models::TeaserState& s) {
    ++s.LaunchedCount;
    *shown = IsLaunchDue(delay->Argument, s.LaunchedCount);
    if (*shown) {
      s.LaunchedCount = 0;
      s.IsNeedShowLater = false;
    }
  });
  co_await counting.ConfigureAwait(false);
  if (*shown) TaskExtensions::FireAndForget(ShowInstantTeaserWithXamlCheck(teaser));
}

Task<bool> TeaserModule::IsShowableAsync(Entry teaser) {
  auto self = shared_from_this();
  // The text read here stays in the shared entry, so the later blank checks find it and need not
  // read the file again.
  if (IsBlank(teaser->Xaml)) {
    auto reading = TeaserTemplateProvider::GetTeaserTemplateAsync(*teaser->Teaser);
    teaser->Xaml = co_await reading.ConfigureAwait(false);
  }
  const auto& record = *teaser->Teaser;
  // A missing title, content or template is measured as empty text. The result holds the reason
  // for a refusal, and having none means the teaser may be shown.
  auto refused = display::TeaserLimits::Refusal(record.Title.value_or(std::string()), record.Content.value_or(std::string()),
                                                teaser->Xaml.value_or(std::string()));
  if (refused) NoteTeaser("not shown: " + *refused, record.Id);
  co_return !refused;
}

// Carries out the show rule of a teaser that is not put off. Missing show settings and unknown
// types both throw instead of falling back to an instant show.
Task<> TeaserModule::PrepareTeaserAsync(Entry teaser) {
  auto self = shared_from_this();
  if (IsBlank(teaser->Xaml)) {
    auto reading = TeaserTemplateProvider::GetTeaserTemplateAsync(*teaser->Teaser);
    teaser->Xaml = co_await reading.ConfigureAwait(false);
  }
  const auto& show = teaser->Teaser->ShowSettings;
  if (!show) throw platform::ArgumentOutOfRangeException("Type");
  switch (show->Type) {
    case models::ShowType::Instant: {
      auto showing = ShowInstantTeaser(teaser);
      co_await showing.ConfigureAwait(false);
      break;
    }
    case models::ShowType::Time: {
      auto scheduling = ShowTeaserWithDelayAsync(teaser, show->Argument);
      co_await scheduling.ConfigureAwait(false);
      break;
    }
    case models::ShowType::Page: {
      auto watching = ShowTeaserOnConcretePage(teaser);
      co_await watching.ConfigureAwait(false);
      break;
    }
    case models::ShowType::LaunchCounter: {
      // The rule needs a kept count.
      if (!teaser->Teaser->IsNeedCache()) co_return;
      auto shown = std::make_shared<bool>(false);
      auto argument = show->Argument;
      // Here the count starts over after each show, so with the argument "5" the teaser comes on
      // the fifth counted launch and again five launches later. The put-off mark is left alone, as
      // this path is reached only when it is not set.
      auto counting = TeaserStateProvider::UpdateTeaserStateAsync(*teaser->Teaser, [argument, shown](models::TeaserState& s) {
        ++s.LaunchedCount;
        *shown = IsLaunchDue(argument, s.LaunchedCount);
        if (*shown) s.LaunchedCount = 0;
      });
      co_await counting.ConfigureAwait(false);
      if (*shown) TaskExtensions::FireAndForget(ShowInstantTeaserWithXamlCheck(teaser));
      break;
    }
    default:
      throw platform::ArgumentOutOfRangeException("Type");
  }
}

// Hands the teaser to the display queue together with its tap and close callbacks. These hold the
// module weakly, so a teaser waiting in the queue does not keep the module alive, but they do own
// the entry.
Task<> TeaserModule::ShowInstantTeaser(Entry teaser) {
  auto self = shared_from_this();
  std::weak_ptr<TeaserModule> weak = self;
  auto lower = [weak] {
    if (auto module = weak.lock()) {
      std::lock_guard lock(module->mutex_);
      --module->startToShowing_;
    }
  };
  // The counter is lowered before the action runs. The action ends in TryToFinish, which would
  // still see this teaser as showing if the order were turned round.
  std::function<void(std::string)> tap = [weak, teaser, lower](std::string key) {
    lower();
    if (auto module = weak.lock()) module->DetermineTapAction(teaser, key)();
  };
  std::function<void()> close = [weak, teaser, lower] {
    lower();
    if (auto module = weak.lock()) module->DetermineCloseAction(teaser)();
  };
  {
    // Raised before the hand-over, because the callbacks that lower it can come as soon as the
    // teaser is on screen.
    std::lock_guard lock(mutex_);
    ++startToShowing_;
  }
  auto handing = SynchronizationContextProvider::PostAsync([teaser, tap, close]() -> Task<> {
    auto showing = display::TeaserService::ShowTeaserAsync<std::string>(*teaser, tap, close);
    co_await showing;
  });
  co_await handing.ConfigureAwait(false);
}

// Not a coroutine: the counter is already raised when this returns. ProcessActionResult relies on
// that when it schedules a repeat and then asks whether the module may finish. A delay that does
// not parse leaves the counter alone, so it does not hold the module open.
Task<> TeaserModule::ShowTeaserWithDelayAsync(Entry teaser, std::optional<std::string> argument) {
  auto delay = BaseMessageModule::ParseDelay(argument);
  if (!delay) {
    NoteTeaser("the delay is not a number of seconds; not shown in this run", teaser->Teaser->Id);
    return platform::async::CompletedTask();
  }
  {
    std::lock_guard lock(mutex_);
    ++teasersWithDelay_;
  }
  // The wait itself is not awaited, so the caller goes on at once.
  TaskExtensions::FireAndForget(DelayedShowAsync(std::move(teaser), *delay));
  return platform::async::CompletedTask();
}

// Sleeps, gives back the count that ShowTeaserWithDelayAsync raised, and then shows the teaser.
// The self pointer keeps the module alive for the whole delay.
Task<> TeaserModule::DelayedShowAsync(Entry teaser, std::chrono::nanoseconds delay) {
  auto self = shared_from_this();
  auto waiting = platform::async::Delay(delay);
  co_await waiting.ConfigureAwait(false);
  {
    std::lock_guard lock(mutex_);
    --teasersWithDelay_;
  }
  auto showing = ShowInstantTeaserWithXamlCheck(std::move(teaser));
  co_await showing.ConfigureAwait(false);
}

Task<> TeaserModule::ShowInstantTeaserWithXamlCheck(Entry teaser) {
  auto self = shared_from_this();
  // Reads the kept file only if the entry still has no text. A blank result does not stop the
  // show.
  if (IsBlank(teaser->Xaml)) {
    auto reading = TeaserTemplateProvider::GetTeaserTemplateAsync(*teaser->Teaser);
    teaser->Xaml = co_await reading.ConfigureAwait(false);
  }
  auto showing = ShowInstantTeaser(teaser);
  co_await showing.ConfigureAwait(false);
}

Task<> TeaserModule::ShowTeaserOnConcretePage(Entry teaser) {
  auto self = shared_from_this();
  // ShowSettings is used without a check because PrepareTeaserAsync, the caller, has already
  // thrown when it is missing.
  auto page = teaser->Teaser->ShowSettings->Argument.value_or(std::string());
  std::weak_ptr<TeaserModule> weak = self;
  // The current page and the watch are looked at and set on the UI thread, where navigation happens,
  // so no navigation falls between them. No current page counts as another page.
  auto onPage = std::make_shared<bool>(false);
  // Capturing this is possible here because the coroutine holds self and waits for the posted
  // step. The Navigated handler below outlives that wait and so uses the weak pointer.
  auto looking = SynchronizationContextProvider::PostAsync(SynchronizationContextProvider::Action([this, weak, teaser, page, onPage] {
    auto current = navigationProvider_ ? navigationProvider_->CurrentSource() : std::nullopt;
    if (current && workflow::ToString(*current) == page) {
      *onPage = true;
      return;
    }
    if (!navigationProvider_) return;
    std::lock_guard lock(mutex_);
    // Overwriting the entry would lose the first handler's token, and that handler could then no
    // longer be removed.
    if (navigationHandlers_.contains(teaser->Teaser->Id))
      throw platform::ArgumentException("An item with the same key has already been added.", "key");
    // Showing the teaser does not remove this handler. It stays until ProcessActionResult, Finish
    // or the destructor removes it, and while it stays TryToFinish does not finish the module.
    navigationHandlers_[teaser->Teaser->Id] = navigationProvider_->Navigated().Add(
        [weak, teaser, page](const std::any&, const workflow::NavigationProviderEventArgs& args) {
          if (!args.ToEntry || !args.ToEntry->Source || workflow::ToString(*args.ToEntry->Source) != page) return;
          if (auto module = weak.lock()) TaskExtensions::FireAndForget(module->ShowInstantTeaser(teaser));
        });
  }));
  co_await looking.ConfigureAwait(false);
  // The page was already open, so the teaser is shown directly and no watch was set.
  if (*onPage) {
    auto showing = ShowInstantTeaser(teaser);
    co_await showing.ConfigureAwait(false);
  }
}

// Turns the key of a tapped element into the action to run. An empty key means DefaultActionKey
// and others are upper-cased, so "buy" looks for "BUY" and is found only if the table holds it in
// that form.
TeaserModule::Action TeaserModule::DetermineTapAction(Entry teaser, const std::string& key) {
  auto actionKey = key.empty() ? std::string(models::Teaser::DefaultActionKey) : ToUpperInvariant(key);
  auto found = teaser->Teaser->Actions.find(actionKey);
  // An unknown key throws only under a debugger; otherwise the tap gets an action that does
  // nothing.
  if (found == teaser->Teaser->Actions.end()) {
    if (foundation::storage::detail::IsDebuggerAttached())
      throw platform::ArgumentException("Server didn't sent for us any action for current key - " + key +
                                            " or default key - " + models::Teaser::DefaultActionKey,
                                        "key");
    return [] {};
  }
  auto action = found->second;
  auto argument = action.Argument.value_or(std::string());
  // Stays empty when the teaser has no action results, which ProcessActionResult answers with an
  // exception.
  auto tapResult = teaser->Teaser->ActionResults ? std::optional(teaser->Teaser->ActionResults->TapActionResult) : std::nullopt;
  std::weak_ptr<TeaserModule> weak = shared_from_this();
  switch (action.Type) {
    case models::TeaserActionType::Close:
      return [weak, teaser, argument, tapResult] {
        auto module = weak.lock();
        if (!module) return;
        module->InvokeActionEvent(PromotionEventType::Close, argument);
        TaskExtensions::FireAndForget(module->ProcessActionResult(teaser, tapResult));
      };
    case models::TeaserActionType::NavigationToUrl:
      return [weak, teaser, argument] {
        if (auto module = weak.lock()) TaskExtensions::FireAndForget(module->NavigateToUrlAsync(teaser, argument));
      };
    case models::TeaserActionType::NavigationToPage:
      return [weak, teaser, argument] {
        if (auto module = weak.lock()) TaskExtensions::FireAndForget(module->NavigateToPageAsync(teaser, argument));
      };
    default:
      return [] {};
  }
}

Task<> TeaserModule::NavigateToUrlAsync(Entry teaser, std::string argument) {
  auto self = shared_from_this();
  // Reported before the address is checked, so listeners also hear of taps whose address is then
  // refused.
  InvokeActionEvent(PromotionEventType::NavigationToUrl, argument);
  // Text that is not a launchable address ends the tap here, before its result is stored. An
  // address that only the rule refuses is logged below, and the result is still stored.
  if (!platform::system::Launcher::IsLaunchableUri(argument))
    throw platform::FormatException("Invalid URI: \"" + argument + "\" is not an absolute address.");
  if (common::AddressRule::IsOpenable(argument)) {
    auto launching = platform::system::Launcher::LaunchUriAsync(argument);
    co_await launching;
  } else {
    // Addresses from the server open only by the address rule (no files, no scripts).
    NoteTeaser("the address \"" + argument + "\" may not be opened", teaser->Teaser->Id);
  }
  auto processing = ProcessActionResult(
      teaser, teaser->Teaser->ActionResults ? std::optional(teaser->Teaser->ActionResults->TapActionResult) : std::nullopt);
  co_await processing;
}

Task<> TeaserModule::NavigateToPageAsync(Entry teaser, std::string argument) {
  auto self = shared_from_this();
  InvokeActionEvent(PromotionEventType::NavigationToPage, argument);
  // Navigation needs a provider that already has a current page. Without one the page change is
  // skipped, but the tap result is processed all the same.
  if (navigationProvider_ && navigationProvider_->CurrentSource()) {
    auto page = workflow::ParseNavigationSource(argument);
    // An unknown page name throws only under a debugger and is otherwise passed over.
    if (!page && foundation::storage::detail::IsDebuggerAttached())
      throw platform::ArgumentException("Requested value '" + argument + "' was not found.", "value");
    if (page) {
      try {
        navigationProvider_->Navigate(*page);
      } catch (const platform::ArgumentException&) {
        NoteTeaser("the page \"" + argument + "\" cannot be shown", teaser->Teaser->Id);
      }
    }
  }
  auto processing = ProcessActionResult(
      teaser, teaser->Teaser->ActionResults ? std::optional(teaser->Teaser->ActionResults->TapActionResult) : std::nullopt);
  co_await processing;
}

TeaserModule::Action TeaserModule::DetermineCloseAction(Entry teaser) {
  std::weak_ptr<TeaserModule> weak = shared_from_this();
  // Read now and captured by value; the returned action only passes it on.
  auto closeResult = teaser->Teaser->ActionResults ? std::optional(teaser->Teaser->ActionResults->CloseActionResult) : std::nullopt;
  return [weak, teaser, closeResult] {
    auto module = weak.lock();
    if (!module) return;
    module->InvokeActionEvent(PromotionEventType::Close);
    TaskExtensions::FireAndForget(module->ProcessActionResult(teaser, closeResult));
  };
}

// Ends one showing of a teaser: drops its page watch, stores the outcome, schedules a repeat if
// one is due in this run, and then checks whether the module can finish.
Task<> TeaserModule::ProcessActionResult(Entry teaser, std::optional<models::TeaserActionResult> actionResult) {
  auto self = shared_from_this();
  {
    std::lock_guard lock(mutex_);
    // Done before the result is checked, so the watch is gone even when the check below throws. A
    // leftover watch would show the teaser again and keep the module from finishing.
    auto watch = navigationHandlers_.find(teaser->Teaser->Id);
    if (watch != navigationHandlers_.end()) {
      if (navigationProvider_) navigationProvider_->Navigated().Remove(watch->second);
      navigationHandlers_.erase(watch);
    }
  }
  if (!actionResult || (*actionResult != models::TeaserActionResult::Later && *actionResult != models::TeaserActionResult::Cancel))
    throw platform::ArgumentOutOfRangeException("actionResult");
  bool later = *actionResult == models::TeaserActionResult::Later;
  auto saving = TeaserStateProvider::UpdateTeaserStateAsync(*teaser->Teaser, [later](models::TeaserState& s) {
    if (later) {
      // Counting starts again from here, so a LaunchCount delay of "3" means three further starts,
      // whatever the count was before.
      s.LaunchedCount = 0;
      s.IsNeedShowLater = true;
      s.LaterDate = platform::DateTime::UtcNow();
    } else {
      s.IsCancelled = true;
    }
  });
  co_await saving.ConfigureAwait(false);
  const auto& delay = teaser->Teaser->DelaySettings;
  // Only a time delay brings the teaser back in the same run. A launch count is looked at by
  // StartTeaserAsync on later starts.
  if (later && delay && delay->Type == models::DelayType::Time) {
    auto scheduling = ShowTeaserWithDelayAsync(teaser, delay->Argument);
    co_await scheduling.ConfigureAwait(false);
  }
  // On the UI thread, behind the display queue's own steps of the dismissal, so the teaser's closing is
  // still reported before the module finishes.
  std::weak_ptr<TeaserModule> weak = self;
  auto finishing = SynchronizationContextProvider::PostAsync(SynchronizationContextProvider::Action([weak] {
    if (auto module = weak.lock()) module->TryToFinish();
  }));
  co_await finishing.ConfigureAwait(false);
}

void TeaserModule::InvokeActionEvent(PromotionEventType eventType, std::any argument) {
  // The sender is stored as an IModule pointer, and any_cast needs that exact type: a listener
  // asking for a TeaserModule pointer gets nothing.
  actionOccurred_.Invoke(std::any(static_cast<IModule*>(this)), TeaserEventArgs(eventType, std::move(argument)));
}

void TeaserModule::OnTeaserOpening() { InvokeActionEvent(PromotionEventType::TeaserOpening); }

void TeaserModule::OnTeaserClosing() { InvokeActionEvent(PromotionEventType::TeaserClosing); }

// Finishes only when no delay runs, no page is watched and no teaser is counted as showing. The
// lock is released before Finish, which takes the same non-recursive mutex.
void TeaserModule::TryToFinish() {
  {
    std::lock_guard lock(mutex_);
    if (teasersWithDelay_ > 0 || !navigationHandlers_.empty() || startToShowing_ > 0) return;
  }
  Finish();
}

// Can be called directly or through TryToFinish. The flag is tested and set under one lock, so of
// two calls at the same time only one raises the event.
void TeaserModule::Finish() {
  std::map<std::int32_t, platform::EventToken> watches;
  bool raise = false;
  {
    std::lock_guard lock(mutex_);
    raise = !finishedThisStart_;
    finishedThisStart_ = true;
    teasersWithDelay_ = 0;
    // Taking the table out under the lock lets the handlers be removed, and Finished be raised,
    // without holding it. A listener that calls back into the module would otherwise block on
    // mutex_.
    watches.swap(navigationHandlers_);
  }
  if (raise) finished_.Invoke(std::any(static_cast<IModule*>(this)), platform::EventArgs::Empty());
  if (navigationProvider_)
    for (const auto& [id, token] : watches) navigationProvider_->Navigated().Remove(token);
  display::TeaserService::TeaserOpening().Remove(openingToken_);
  display::TeaserService::TeaserClosing().Remove(closingToken_);
}

}  // namespace tarvolin::services::promotion::teasers
