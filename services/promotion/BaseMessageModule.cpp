// Awaited tasks are held in named variables: GCC 12 can destroy temporaries of a co_await expression
// twice.
#include "services/promotion/BaseMessageModule.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>
#include <locale>
#include <sstream>
#include <utility>

#include "foundation/injection/Factory.h"
#include "foundation/threading/SynchronizationContextProvider.h"
#include "platform/appmodel/Application.h"
#include "platform/async/Clock.h"
#include "platform/async/Tasks.h"
#include "platform/core/Exceptions.h"
#include "services/promotion/MessageCacher.h"
#include "services/promotion/MessageStateProvider.h"
#include "services/promotion/requests/Constants.h"
#include "services/promotion/requests/RequestExtensions.h"
#include "services/promotion/requests/TaskExtensions.h"

namespace tarvolin::services::promotion {

using foundation::SynchronizationContextProvider;
using models::ButtonType;
using models::MessageState;
using platform::async::Task;

namespace {

constexpr const char* ResultTypeHeader = "X-Result-Type";
constexpr const char* ResultTypeAll = "all";
constexpr const char* MessageVersionHeader = "X-Message-Version";
// The bound itself is accepted: "86400" passes ParseDelay, while "86400.5" gives nothing.
constexpr auto LongestDelay = std::chrono::hours(24);

void Note(const char* what, std::int32_t id) { std::fprintf(stderr, "tarvolin: promotion message %d: %s\n", id, what); }

// Declared noreturn so that a function returning a value, such as ChooseAction, may end with this
// call.
[[noreturn]] void ThrowOutsideTable(const char* name) {
  throw platform::ArgumentException("The value is outside the known kinds.", name);
}

}  // namespace

// An instance has to be owned by a shared_ptr before it is started: StartAsync and the button
// operations call shared_from_this, which throws std::bad_weak_ptr without such an owner.
BaseMessageModule::BaseMessageModule() {
  auto& factory = foundation::Factory::CommonFactory();
  MessageBoxProvider = factory.GetInstance<workflow::IMessageBoxProvider>();
  NavigationProvider = factory.GetInstance<workflow::IApplicationNavigationProvider>();
  ApplicationInfo = factory.GetInstance<foundation::application::IApplicationInfo>();
}

BaseMessageModule::~BaseMessageModule() {
  // Page watches capture the module weakly; their handlers go with it.
  for (const auto& [id, token] : navigationHandlers_) NavigationProvider->Navigated().Remove(token);
}

// The characters are checked first and converted afterwards, so the stream sees nothing but digits
// and one point. For example "2.5" becomes 2,500,000,000 ns, ".5" is half a second and "0" is a
// valid delay of zero, whereas "-1", "1e3" and "1,5" stop at the first foreign character.
std::optional<std::chrono::nanoseconds> BaseMessageModule::ParseDelay(const std::optional<std::string>& argument) {
  if (!argument || argument->empty()) return std::nullopt;
  const auto& text = *argument;
  // Digits with at most one point: no sign, exponent, blanks or group separators.
  bool point = false, digit = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') digit = true;
    else if (c == '.' && !point) point = true;
    else return std::nullopt;
  }
  // A lone "." passes the loop above and is turned away here.
  if (!digit) return std::nullopt;
  std::istringstream stream(text);
  // The classic locale keeps the point as the decimal sign whatever global locale the process has
  // set.
  stream.imbue(std::locale::classic());
  double seconds = 0;
  if (!(stream >> seconds) || !std::isfinite(seconds) || seconds < 0 ||
      seconds > std::chrono::duration<double>(LongestDelay).count())
    return std::nullopt;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
}

std::optional<int> BaseMessageModule::ParseLaunchInterval(const std::optional<std::string>& argument) {
  // Nine digits at most keep the sum below from overflowing: 999,999,999 still fits a 32-bit int,
  // and ten digits may not. Leading zeros count towards the nine.
  if (!argument || argument->empty() || argument->size() > 9) return std::nullopt;
  int value = 0;
  for (char c : *argument) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  // Zero is refused because the interval is used as a divisor in ShowMessageAfterLaunchCount.
  if (value == 0) return std::nullopt;
  return value;
}

// The lock guards against BeginStart replacing settled_ meanwhile. The task returned belongs to
// the start that is current at the call; a later start has to be asked for again.
Task<> BaseMessageModule::MessagesSettledAsync() const {
  std::lock_guard lock(mutex_);
  return settled_.GetTask();
}

// The caller keeps its own handle to the completion source, so when a second start replaces
// settled_, the first one still completes its own source and not the newer one.
platform::async::TaskCompletionSource<> BaseMessageModule::BeginStart() {
  platform::async::TaskCompletionSource<> settled;
  std::lock_guard lock(mutex_);
  finishedThisStart_ = false;
  settled_ = settled;
  return settled;
}

// The steps run in a fixed order: fetch, register the version, forget outdated states, then start
// the messages. Two early exits, no answer and no active messages, call Finish and leave the
// completion to the guard's destructor.
Task<> BaseMessageModule::StartAsync() {
  // Holds the module in the coroutine's frame, so it outlives every suspension below even if its
  // owner lets go of it.
  auto self = shared_from_this();
  auto settled = BeginStart();
  // Unless the messages take it over, the start's end settles it, also when it fails.
  struct Settle {
    platform::async::TaskCompletionSource<> settled;
    bool handedOver = false;
    ~Settle() {
      if (!handedOver) settled.TrySetResult();
    }
  } settle{settled};
  requests::Request<MessageAnswer> request;
  // Without an ApplicationInfo the request goes out as on any later run, without the header.
  if (ApplicationInfo && ApplicationInfo->IsApplicaitionFirstRun()) request.Headers().Set(ResultTypeHeader, ResultTypeAll);
  auto fetching = requests::RequestExtensions::GetResponseAsync(request, ApiAddress, CacheKey, std::make_shared<MessageCacher>());
  auto response = co_await fetching.ConfigureAwait(false);
  if (!response || !response->Result) {
    Finish();
    co_return;
  }
  auto answer = response->Result;
  // An answer that came from elsewhere than the server, or with an error, is used for showing
  // messages but registers no version.
  if (!response->HasError() && response->ResultAccessMode == requests::DataAccessMode::Server) {
    auto registering = RegisterVersionAsync(answer->MessageVersion);
    co_await registering.ConfigureAwait(false);
  }
  // The kind chooses the state files' folder: it is set before any of them is deleted.
  models::MessageList forgotten;
  for (const auto& message : answer->DeletedMessages)
    if (message) {
      message->Type = MessageType;
      forgotten.push_back(message);
    }
  // Active messages need their kind as well, since StartMessageAsync reads their state next. A
  // changed message loses its stored state and so begins like a new one: if the user had cancelled
  // it, it can show again.
  for (const auto& message : answer->ActiveMessages) {
    message->Type = MessageType;
    if (message->Condition == models::Condition::Modified) forgotten.push_back(message);
  }
  // The deletion is awaited before any message starts; otherwise a changed message could still
  // read its old state and stay cancelled.
  auto deleting = MessageStateProvider::DeleteMessageStatesAsync(forgotten);
  co_await deleting.ConfigureAwait(false);
  if (answer->ActiveMessages.empty()) {
    Finish();
    co_return;
  }
  // From here the counter below completes the start, and the guard must not do so when this
  // coroutine ends, because messages may still be running then.
  settle.handedOver = true;
  // The counter holds the full number before the first message starts, so one that ends early
  // can't bring it to zero too soon. With three messages it goes 3, 2, 1, 0, and the last to end,
  // in whatever order, completes the start.
  auto left = std::make_shared<std::atomic<std::size_t>>(answer->ActiveMessages.size());
  for (const auto& message : answer->ActiveMessages) {
    auto starting = StartMessageAsync(message);
    // Attached before the task is moved into FireAndForget, after which the variable can no longer
    // be used.
    starting.State()->OnCompleted([left, settled] {
      if (--*left == 0) settled.TrySetResult();
    });
    TaskExtensions::FireAndForget(std::move(starting));
  }
}

Task<> BaseMessageModule::RegisterVersionAsync(std::int64_t version) {
  // Only the server's acceptance matters, and not even that: the answer is not read.
  requests::Request<bool> registration;
  registration.Parser = nullptr;
  registration.Method = platform::net::HttpMethod::Post();
  registration.Headers().Set(MessageVersionHeader, std::to_string(version));
  auto registering = requests::RequestExtensions::ExecuteAsync(registration, Constants::LinkRegisterUserCache);
  co_await registering.ConfigureAwait(false);
}

// The stored state decides the way: a cancelled message ends here, a postponed one follows its
// DelaySettings, and any other one follows its ShowSettings through PrepareMessageAsync.
Task<> BaseMessageModule::StartMessageAsync(Message message) {
  auto self = shared_from_this();
  auto reading = MessageStateProvider::GetMessageStateAsync(*message);
  auto state = co_await reading.ConfigureAwait(false);
  if (state.IsCancelled) co_return;
  if (!state.IsNeedShowLater) {
    auto preparing = PrepareMessageAsync(message);
    co_await preparing.ConfigureAwait(false);
    co_return;
  }
  // Missing settings are treated like an unknown kind, which also makes the dereference below
  // valid.
  if (!message->DelaySettings) ThrowOutsideTable("Type");
  switch (message->DelaySettings->Type) {
    case models::DelayType::Time: {
      auto delaying = ShowMessageWithDelayAsync(message, message->DelaySettings->Argument);
      co_await delaying.ConfigureAwait(false);
      // This runs once the delay has been started, not when the box appears, so the postponement
      // is already cleared while the timer is still waiting.
      auto clearing = MessageStateProvider::UpdateMessageStateAsync(*message, [](MessageState& stored) {
        stored.LaunchedCount = 0;
        stored.IsNeedShowLater = false;
      });
      co_await clearing.ConfigureAwait(false);
      break;
    }
    case models::DelayType::LaunchCount: {
      // The last argument marks the message as postponed, so reaching the count also clears
      // IsNeedShowLater.
      auto counting = ShowMessageAfterLaunchCount(message, message->DelaySettings->Argument, true);
      co_await counting.ConfigureAwait(false);
      break;
    }
    default: ThrowOutsideTable("Type");
  }
}

// Instant is the one kind whose task lasts until the box is closed. Time returns once its timer
// runs, LaunchCounter once the launch is counted, and Page once the watch is set, unless the page
// is already open.
Task<> BaseMessageModule::PrepareMessageAsync(Message message) {
  if (!message->ShowSettings) ThrowOutsideTable("Type");
  switch (message->ShowSettings->Type) {
    case models::ShowType::Instant: {
      auto showing = ShowInstantMessage(message);
      co_await showing.ConfigureAwait(false);
      break;
    }
    case models::ShowType::Time: {
      auto delaying = ShowMessageWithDelayAsync(message, message->ShowSettings->Argument);
      co_await delaying.ConfigureAwait(false);
      break;
    }
    case models::ShowType::Page: {
      auto watching = ShowMessageOnConcretePage(message);
      co_await watching.ConfigureAwait(false);
      break;
    }
    case models::ShowType::LaunchCounter:
      // Without a state file there is nothing to count in.
      if (message->IsNeedCache()) {
        auto counting = ShowMessageAfterLaunchCount(message, message->ShowSettings->Argument, false);
        co_await counting.ConfigureAwait(false);
      }
      break;
    default: ThrowOutsideTable("Type");
  }
}

Task<> BaseMessageModule::ShowInstantMessage(Message message) {
  auto self = shared_from_this();
  std::vector<std::shared_ptr<workflow::CustomButton>> buttons;
  // The buttons hold the module weakly, so an open box doesn't keep it alive and a press after the
  // module is gone does nothing.
  std::weak_ptr<BaseMessageModule> weak = self;
  for (const auto& moduleButton : message->Buttons) {
    auto button = std::make_shared<workflow::CustomButton>();
    button->Name = moduleButton.Title.value_or(std::string());
    // The kind is copied because the action runs long after the loop's reference has ended.
    auto type = moduleButton.Type;
    button->Action = [weak, message, type] {
      if (auto module = weak.lock()) module->PressButton(message, type);
    };
    buttons.push_back(std::move(button));
  }
  {
    // The box is counted before it is posted to the UI thread, so a TryToFinish running in between
    // already sees it. PressButton takes the count back.
    std::lock_guard lock(mutex_);
    ++startToShowing_;
  }
  auto provider = MessageBoxProvider;
  // The posted function ends when the box's own task does, so awaiting it here means waiting for
  // the box to close.
  auto showing = SynchronizationContextProvider::PostAsync(
      SynchronizationContextProvider::AsyncFunction([provider, message, buttons]() -> Task<> {
        auto shown = provider->ShowAsync(message->Content.value_or(std::string()), message->Title.value_or(std::string()),
                                         buttons);
        co_await shown;
      }));
  co_await showing.ConfigureAwait(false);
}

void BaseMessageModule::PressButton(const Message& message, ButtonType buttonType) {
  {
    // The count drops before the operation runs, because the operation ends in TryToFinish, which
    // would otherwise find this very box still open and not finish.
    std::lock_guard lock(mutex_);
    --startToShowing_;
  }
  // A failing operation is the application's unhandled error, not the dialog's.
  try {
    // Choosing is inside the try as well, so an unknown button kind is reported in the same way as
    // a failing operation.
    auto action = ChooseAction(message, buttonType);
    action();
  } catch (...) {
    platform::async::ReportUnhandledError(std::current_exception());
  }
}

// A plain function and not a coroutine: the delay is already counted when it returns. LaterAsync
// relies on this, since its TryToFinish must see the waiting message.
Task<> BaseMessageModule::ShowMessageWithDelayAsync(Message message, std::optional<std::string> argument) {
  auto delay = ParseDelay(argument);
  if (!delay) {
    Note("the delay is not a number of seconds; not shown in this run", message->Id);
    return platform::async::CompletedTask();
  }
  {
    std::lock_guard lock(mutex_);
    ++messagesWithDelay_;
  }
  TaskExtensions::FireAndForget(DelayedShowAsync(std::move(message), *delay));
  return platform::async::CompletedTask();
}

Task<> BaseMessageModule::DelayedShowAsync(Message message, std::chrono::nanoseconds delay) {
  // The module stays alive for the whole delay, even if nobody else holds it.
  auto self = shared_from_this();
  auto waiting = platform::async::Delay(delay);
  co_await waiting.ConfigureAwait(false);
  {
    std::lock_guard lock(mutex_);
    --messagesWithDelay_;
  }
  auto showing = ShowInstantMessage(std::move(message));
  co_await showing.ConfigureAwait(false);
}

// If the page is already open the box shows at once and no watch is set. Otherwise the watch shows
// the box each time the page opens, until a button operation of this message or Finish removes it.
Task<> BaseMessageModule::ShowMessageOnConcretePage(Message message) {
  auto self = shared_from_this();
  auto page = message->ShowSettings && message->ShowSettings->Argument ? *message->ShowSettings->Argument : std::string();
  // The current page and the watch are looked at and set on the UI thread, where navigation happens,
  // so no navigation falls between them.
  auto onPage = std::make_shared<bool>(false);
  std::weak_ptr<BaseMessageModule> weak = self;
  // The raw this is valid in the posted action because self stays in this coroutine's frame until
  // the action has run.
  auto looking = SynchronizationContextProvider::PostAsync(SynchronizationContextProvider::Action([this, weak, message, page, onPage] {
    auto current = NavigationProvider->CurrentSource();
    if (current && workflow::ToString(*current) == page) {
      *onPage = true;
      return;
    }
    std::lock_guard lock(mutex_);
    // The table has one place per Id; a second handler would overwrite the first one's token,
    // which could then no longer be removed.
    if (navigationHandlers_.contains(message->Id)) {
      Note("another message with this Id already waits for its page; this one is left out", message->Id);
      return;
    }
    // A strong capture would form a cycle, as the module holds the provider and the provider's
    // event would hold the module, whose destructor would then not run.
    navigationHandlers_[message->Id] = NavigationProvider->Navigated().Add(
        [weak, message, page](const std::any&, const workflow::NavigationProviderEventArgs& e) {
          if (!e.ToEntry || !e.ToEntry->Source || workflow::ToString(*e.ToEntry->Source) != page) return;
          if (auto module = weak.lock()) TaskExtensions::FireAndForget(module->ShowInstantMessage(message));
        });
  }));
  co_await looking.ConfigureAwait(false);
  if (*onPage) {
    auto showing = ShowInstantMessage(message);
    co_await showing.ConfigureAwait(false);
  }
}

// With an interval of 3 the count goes 1, 2, then 3, which is due and is stored as 0. An argument
// that is no valid interval still counts the launch but is never due.
Task<bool> BaseMessageModule::ShowMessageAfterLaunchCount(Message message, std::optional<std::string> argument,
                                                          bool postponed) {
  auto self = shared_from_this();
  auto interval = ParseLaunchInterval(argument);
  auto due = std::make_shared<bool>(false);
  auto counting = MessageStateProvider::UpdateMessageStateAsync(*message, [interval, due, postponed](MessageState& state) {
    // The remainder is tested, not equality, so a count already past a shortened interval still
    // comes due: with 4 stored and an interval of 3, the next launch gives 5 and the one after it
    // 6, which is due.
    state.LaunchedCount += 1;
    *due = interval && state.LaunchedCount % *interval == 0;
    if (!*due) return;
    state.LaunchedCount = 0;
    if (postponed) state.IsNeedShowLater = false;
  });
  co_await counting.ConfigureAwait(false);
  if (!*due) co_return false;
  // The box is not awaited, so the result tells that it was started, not that it was answered.
  TaskExtensions::FireAndForget(ShowInstantMessage(std::move(message)));
  co_return true;
}

// The watch is removed before the store step because that step ends in TryToFinish, which refuses
// while a watch is left. The store coroutines hold the module themselves, so they go on after this
// function's own reference is gone.
std::function<void()> BaseMessageModule::StoringAction(std::weak_ptr<BaseMessageModule> weak, Message message,
                                                       PromotionEventType eventType,
                                                       Task<> (BaseMessageModule::*store)(Message)) {
  return [weak, message, eventType, store] {
    auto self = weak.lock();
    if (!self) return;
    self->InvokeActionEvent(eventType);
    self->CheckNavigationSubscription(*message);
    TaskExtensions::FireAndForget(((*self).*store)(message));
  };
}

std::function<void()> BaseMessageModule::ChooseAction(Message message, ButtonType buttonType) {
  std::weak_ptr<BaseMessageModule> weak = shared_from_this();
  switch (buttonType) {
    case ButtonType::Update:
      return [weak, message] {
        auto self = weak.lock();
        if (!self) return;
        // The press is reported before UpdateAction runs, so listeners hear of it even if the
        // action throws.
        self->InvokeActionEvent(PromotionEventType::Update);
        if (self->UpdateAction) self->UpdateAction();
        self->CheckNavigationSubscription(*message);
        self->TryToFinish();
      };
    case ButtonType::Cancel: return StoringAction(weak, message, PromotionEventType::Cancel, &BaseMessageModule::CancelAsync);
    case ButtonType::Rate: return StoringAction(weak, message, PromotionEventType::Rate, &BaseMessageModule::RateAsync);
    case ButtonType::Close: {
      // One close operation serves all messages of the module, as it uses nothing of the message.
      // The caller gets a copy and runs it after the lock is released: TryToFinish takes the same
      // non-recursive mutex, and Finish may clear closeAction_ while the copy is running.
      std::lock_guard lock(mutex_);
      if (!closeAction_)
        closeAction_ = [weak] {
          auto self = weak.lock();
          if (!self) return;
          self->InvokeActionEvent(PromotionEventType::Close);
          self->TryToFinish();
          platform::appmodel::Application::Exit();
        };
      return closeAction_;
    }
    case ButtonType::Later: return StoringAction(weak, message, PromotionEventType::Later, &BaseMessageModule::LaterAsync);
  }
  // Reached by a value outside the enumeration, for which no case above returns.
  ThrowOutsideTable("buttonType");
}

Task<> BaseMessageModule::CancelAsync(Message message) {
  auto self = shared_from_this();
  auto saving = MessageStateProvider::UpdateMessageStateAsync(*message, [](MessageState& state) { state.IsCancelled = true; });
  co_await saving.ConfigureAwait(false);
  TryToFinish();
}

// Without a RateTask, or when it gives false, the stored state stays unchanged, so the message can
// come back at a later start.
Task<> BaseMessageModule::RateAsync(Message message) {
  auto self = shared_from_this();
  bool rated = false;
  if (RateTask) {
    auto rating = RateTask();
    rated = co_await rating.ConfigureAwait(false);
  }
  if (rated) {
    auto saving = MessageStateProvider::UpdateMessageStateAsync(*message, [](MessageState& state) { state.IsCancelled = true; });
    co_await saving.ConfigureAwait(false);
  }
  TryToFinish();
}

Task<> BaseMessageModule::LaterAsync(Message message) {
  auto self = shared_from_this();
  // The time is taken at the press, before the awaits below, and so doesn't depend on how long
  // they last.
  auto now = platform::DateTime::FromUtc(
      std::chrono::time_point_cast<platform::DateTime::TimePoint::duration>(platform::async::Clock::Default()->UtcNow()));
  if (message->DelaySettings && message->DelaySettings->Type == models::DelayType::Time) {
    // The message comes back in this run too, after its delay.
    auto delaying = ShowMessageWithDelayAsync(message, message->DelaySettings->Argument);
    co_await delaying.ConfigureAwait(false);
  }
  // Saved after the delay is started, so the stored postponement holds for the next start too,
  // should the application end before the timer does.
  auto saving = MessageStateProvider::UpdateMessageStateAsync(*message, [now](MessageState& state) {
    state.LaunchedCount = 0;
    state.IsNeedShowLater = true;
    state.LaterDate = now;
  });
  co_await saving.ConfigureAwait(false);
  TryToFinish();
}

void BaseMessageModule::InvokeActionEvent(PromotionEventType eventType) {
  // std::any gives its content back only for the exact type stored, so handlers have to ask for
  // IModule*, not for the concrete module.
  std::any sender(static_cast<IModule*>(this));
  switch (MessageType) {
    case models::MessageType::Rate: actionOccurred_.Invoke(sender, RateMessageEventArgs(eventType)); return;
    case models::MessageType::Update: actionOccurred_.Invoke(sender, UpdateMessageEventArgs(eventType)); return;
    case models::MessageType::System: actionOccurred_.Invoke(sender, SystemMessageEventArgs(eventType)); return;
  }
  std::fprintf(stderr, "tarvolin: promotion messages of kind %d have no action arguments\n", static_cast<int>(MessageType));
}

// Finding no entry is the normal case for a message that shows without a page watch. The token is
// taken out under the lock and the handler removed after it, so the provider is not called while
// the mutex is held.
void BaseMessageModule::CheckNavigationSubscription(const models::MessageResponse& message) {
  platform::EventToken token = 0;
  {
    std::lock_guard lock(mutex_);
    auto found = navigationHandlers_.find(message.Id);
    if (found == navigationHandlers_.end()) return;
    token = found->second;
    navigationHandlers_.erase(found);
  }
  NavigationProvider->Navigated().Remove(token);
}

// The lock ends before Finish is called, because Finish locks the same mutex and would otherwise
// deadlock. Every button operation comes here last, or just before the application exits.
void BaseMessageModule::TryToFinish() {
  {
    std::lock_guard lock(mutex_);
    if (messagesWithDelay_ > 0 || !navigationHandlers_.empty() || startToShowing_ > 0) return;
  }
  Finish();
}

// Called directly, it ends the start without looking at the counters; TryToFinish is the way that
// checks them. The flag makes a second call within the same start return without raising the
// event.
void BaseMessageModule::Finish() {
  std::map<std::int32_t, platform::EventToken> dropped;
  {
    std::lock_guard lock(mutex_);
    if (finishedThisStart_) return;
    finishedThisStart_ = true;
    // The table is emptied under the lock and the handlers are removed outside it, so a concurrent
    // CheckNavigationSubscription finds no entry and doesn't remove the same token again.
    dropped = std::exchange(navigationHandlers_, {});
    closeAction_ = nullptr;
  }
  for (const auto& [id, token] : dropped) NavigationProvider->Navigated().Remove(token);
  // Raised without the lock, so a handler may call back into the module, even to start it again.
  finished_.Invoke(std::any(static_cast<IModule*>(this)), platform::EventArgs::Empty());
}

}  // namespace tarvolin::services::promotion
