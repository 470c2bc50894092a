/*
 * Keeps its own stack of navigation entries in step with a frame and passes the frame's events on
 * as its own. Initialize must run before Navigate. A request sets targetEntry_, OnNavigating
 * changes the stack ahead of the page change, and OnNavigated then makes the target current. If
 * the frame stops or fails instead, the stack change is undone and the target falls back to
 * currentEntry_. Between navigations the two entries are therefore the same.
 */
#include "workflow/navigation/ApplicationNavigationProvider.h"

#include "foundation/injection/Factory.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Frame.h"

namespace tarvolin::workflow {

using platform::ui::Frame;
namespace ui = platform::ui;

namespace {
// OnNavigating and RollbackNavigation both ask this, so what one pushes the other pops.
bool PushesEntry(ui::NavigationMode mode) { return mode == ui::NavigationMode::New || mode == ui::NavigationMode::Forward; }
}  // namespace

ApplicationNavigationProvider::ApplicationNavigationProvider()
    : ApplicationNavigationProvider(
          foundation::Factory::CommonFactory().GetInstance<INavigationHistoryStorageProvider>()) {}

ApplicationNavigationProvider::ApplicationNavigationProvider(
    std::shared_ptr<INavigationHistoryStorageProvider> stackSerializer)
    : navigationStackSerializer_(std::move(stackSerializer)) {}

ApplicationNavigationProvider::~ApplicationNavigationProvider() = default;

// Empty before the first navigation, and also on a page without a mapping, whose entry has no
// source.
std::optional<NavigationSource> ApplicationNavigationProvider::CurrentSource() const {
  return currentEntry_ ? currentEntry_->Source : std::nullopt;
}

std::shared_ptr<NavigationParameters> ApplicationNavigationProvider::Parameters() const {
  return currentEntry_ ? currentEntry_->Parameter : nullptr;
}

bool ApplicationNavigationProvider::CanGoBack() const { return frame_ && frame_->CanGoBack(); }

void ApplicationNavigationProvider::Initialize(std::shared_ptr<Frame> associatedFrame,
                                               std::shared_ptr<NavigationMapper> newMapper) {
  if (!associatedFrame) throw platform::ArgumentNullException("associatedFrame");
  if (!newMapper) throw platform::ArgumentNullException("newMapper");
  // A repeated call still has its arguments checked, but the first frame and mapper stay and no
  // handler is added twice.
  if (alreadyInitialized_) return;
  frame_ = std::move(associatedFrame);
  mapper_ = std::move(newMapper);
  // The handlers capture this, so none of them may run once the provider is gone.
  frameSubscriptions_.emplace_back(
      frame_->Navigating, frame_->Navigating.Add([this](const std::any&, ui::NavigatingCancelEventArgs& e) {
        OnNavigating(e);
      }));
  frameSubscriptions_.emplace_back(
      frame_->Navigated,
      frame_->Navigated.Add([this](const std::any&, const ui::NavigationEventArgs& e) { OnNavigated(e); }));
  frameSubscriptions_.emplace_back(
      frame_->NavigationStopped, frame_->NavigationStopped.Add([this](const std::any&, const ui::NavigationEventArgs& e) {
        OnNavigationStopped(e);
      }));
  frameSubscriptions_.emplace_back(
      frame_->NavigationFailed, frame_->NavigationFailed.Add([this](const std::any&, ui::NavigationFailedEventArgs& e) {
        OnNavigationFailed(e);
      }));
  alreadyInitialized_ = true;
}

void ApplicationNavigationProvider::GoBack() {
  if (frame_ && frame_->CanGoBack()) frame_->GoBack();
}

void ApplicationNavigationProvider::Navigate(NavigationSource source, std::shared_ptr<NavigationParameters> parameters) {
  // A request made while another navigation runs is dropped silently, before its source is looked
  // at.
  if (isNavigationExecutingNow_) return;
  if (!frame_) throw platform::InvalidOperationException("The navigation provider is not initialized.");
  // The source is checked before the target entry is replaced, so a refused request leaves no trace.
  auto mapping = mapper_->GetMapping(source);
  if (!mapping) throw platform::ArgumentException("Source " + ToString(source) + " not mapped to any page", "source");
  auto entry = std::make_shared<NavigationEntry>();
  entry->Source = source;
  entry->Parameter = parameters;
  targetEntry_ = entry;
  std::any parameter;
  // Null parameters leave the any empty. Otherwise it holds exactly a shared_ptr to
  // NavigationParameters, the type OnNavigated casts back to.
  if (parameters) parameter = parameters;
  bool navigated = false;
  try {
    navigated = frame_->Navigate(mapping->PageType, std::move(parameter));
  } catch (...) {
    // The target is reset only if it is still this call's entry and no navigation is under way; a
    // running one is settled by the frame's events.
    if (targetEntry_ == entry && !isNavigationExecutingNow_) targetEntry_ = currentEntry_;
    throw;
  }
  // A frame still busy with another navigation refuses without raising anything: the request is dropped.
  if (!navigated && targetEntry_ == entry && !isNavigationExecutingNow_) targetEntry_ = currentEntry_;
}

void ApplicationNavigationProvider::OnNavigating(ui::NavigatingCancelEventArgs& e) {
  isNavigationExecutingNow_ = true;
  targetNavigatingMode_ = e.NavigationMode;
  // Read before the stack changes, so the event names the page being left.
  auto from = navigationStack_.empty() ? nullptr : navigationStack_.back();
  if (PushesEntry(e.NavigationMode)) {
    // An unchanged target means the navigation did not come through Navigate, so its entry is
    // built from the page type.
    if (targetEntry_ == currentEntry_) targetEntry_ = CreateNavigationEntry(e.SourcePageType);
    navigationStack_.push_back(targetEntry_);
  } else if (e.NavigationMode == ui::NavigationMode::Back) {
    // Going back from B on the stack [A, B] leaves [A] and makes A the target.
    if (!navigationStack_.empty()) navigationStack_.pop_back();
    targetEntry_ = navigationStack_.empty() ? nullptr : navigationStack_.back();
  } else {
    // A refresh shows the current page again: the stack stays as it is.
    targetEntry_ = currentEntry_;
  }
  // The cast needs both NavigationMode enums to use the same numbers.
  NavigationProviderCancellableEventArgs args(from, targetEntry_, static_cast<NavigationMode>(e.NavigationMode));
  navigating_.Invoke(Sender(), args);
  if (args.IsCanceled) e.Cancel = true;
}

void ApplicationNavigationProvider::OnNavigated(const ui::NavigationEventArgs& e) {
  // Cleared before the event is raised, so a handler may call Navigate again.
  isNavigationExecutingNow_ = false;
  auto previous = currentEntry_;
  currentEntry_ = targetEntry_;
  if (currentEntry_) {
    currentEntry_->Content = e.Content;
    // The pointer form of any_cast gives null for an empty or different value instead of throwing.
    auto* parameter = std::any_cast<std::shared_ptr<NavigationParameters>>(&e.Parameter);
    currentEntry_->Parameter = parameter ? *parameter : nullptr;
  }
  NavigationProviderEventArgs args(previous, currentEntry_, static_cast<NavigationMode>(e.NavigationMode));
  navigated_.Invoke(Sender(), args);
}

void ApplicationNavigationProvider::OnNavigationStopped(const ui::NavigationEventArgs& e) {
  isNavigationExecutingNow_ = false;
  RollbackNavigation(e.NavigationMode);
  // Kept before the reset, because the event reports the entry that was not reached.
  auto canceled = targetEntry_;
  targetEntry_ = currentEntry_;
  NavigationProviderEventArgs args(currentEntry_, canceled, static_cast<NavigationMode>(e.NavigationMode));
  navigationCanceled_.Invoke(Sender(), args);
}

void ApplicationNavigationProvider::OnNavigationFailed(ui::NavigationFailedEventArgs&) {
  isNavigationExecutingNow_ = false;
  // Uses the mode OnNavigating remembered. Unlike a stop, a failure raises no event of the
  // provider's own.
  RollbackNavigation(targetNavigatingMode_);
  targetEntry_ = currentEntry_;
}

// Undoes the stack change of OnNavigating and must run while currentEntry_ is still the page that
// was being left. After a back from B, [A] becomes [A, B] again; a refresh changed nothing and
// needs nothing.
void ApplicationNavigationProvider::RollbackNavigation(ui::NavigationMode mode) {
  if (PushesEntry(mode)) {
    if (!navigationStack_.empty()) navigationStack_.pop_back();
  } else if (mode == ui::NavigationMode::Back) {
    if (currentEntry_) navigationStack_.push_back(currentEntry_);
  }
}

std::shared_ptr<NavigationEntry> ApplicationNavigationProvider::CreateNavigationEntry(const std::string& pageType) const {
  auto entry = std::make_shared<NavigationEntry>();
  auto mapping = pageType.empty() ? nullptr : mapper_->GetMapping(pageType);
  if (mapping)
    entry->Source = mapping->Source;
  else
    entry->IsUnknown = true;
  // The page type is kept because RestoreHistory reaches an unknown entry by it alone.
  entry->PageType = pageType;
  return entry;
}

void ApplicationNavigationProvider::RemoveBackEntry() {
  // At least two entries are needed, the current page and one behind it; with fewer, the unsigned
  // size() - 2 below would wrap around.
  if (!frame_ || frame_->BackStackDepth() == 0 || navigationStack_.size() < 2) return;
  auto& backStack = frame_->BackStack();
  backStack.erase(backStack.end() - 1);
  // The top is the current page, so the back entry lies just under it: in [A, B, C] index 1, B, is
  // removed. The frame's back stack loses its last entry in the same step to stay aligned.
  auto index = navigationStack_.size() - 2;
  auto removed = navigationStack_[index];
  navigationStack_.erase(navigationStack_.begin() + static_cast<std::ptrdiff_t>(index));
  NavigationEntryRemovedEventArgs args(removed);
  backEntryRemoved_.Invoke(Sender(), args);
}

platform::async::Task<> ApplicationNavigationProvider::SaveHistory() {
  auto storing = navigationStackSerializer_->StoreHistory(navigationStack_);
  co_await storing;
}

platform::async::Task<> ApplicationNavigationProvider::RestoreHistory() {
  auto restoring = navigationStackSerializer_->RestoreHistory();
  auto entries = co_await restoring;
  // A stack that already holds pages stays as it is: replaying would put the history on top of them.
  if (entries.empty() || !alreadyInitialized_ || !navigationStack_.empty()) co_return;
  // Clears the flag on every way out, including an exception from one of the replayed navigations.
  struct Restoring {
    bool& flag;
    ~Restoring() { flag = false; }
  } restoringScope{isStackRestoringNow_};
  isStackRestoringNow_ = true;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& entry = entries[i];
    // The flag is dropped before the last entry, so the page the user ends on opens as an ordinary
    // navigation.
    if (i + 1 == entries.size()) isStackRestoringNow_ = false;
    if (!entry->IsUnknown) {
      // An entry not marked unknown must have a source, as it is dereferenced unchecked.
      Navigate(*entry->Source, entry->Parameter);
    } else {
      if (!Frame::IsPageTypeRegistered(entry->PageType))
        throw platform::ArgumentException("The page type " + entry->PageType + " cannot be resolved.", "PageType");
      std::any parameter;
      if (entry->Parameter) parameter = entry->Parameter;
      // Goes straight to the frame because there is no source to map; OnNavigating then creates
      // the entry through CreateNavigationEntry.
      frame_->Navigate(entry->PageType, std::move(parameter));
    }
  }
}

}  // namespace tarvolin::workflow
