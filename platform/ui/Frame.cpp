/*
 * Runs page navigation as one guarded sequence: ask whether to leave, find the page, tell the old
 * page, move the history, swap the content, tell the new page. Navigate, GoBack and GoForward
 * differ just in the entry and mode they hand to NavigateCore. Page factories live in one registry
 * shared by all frames and guarded by a mutex, while cached pages belong to each frame.
 */
#include "platform/ui/Frame.h"

#include <algorithm>
#include <mutex>

#include "platform/core/Exceptions.h"

namespace tarvolin::platform::ui {

namespace {
struct PageTypes {
  std::mutex mutex;
  std::map<std::string, Frame::PageFactory> factories;
};
PageTypes& ThePageTypes() {
  static PageTypes types;
  return types;
}
}  // namespace

void Frame::RegisterPageType(const std::string& name, PageFactory factory) {
  auto& types = ThePageTypes();
  std::lock_guard lock(types.mutex);
  types.factories[name] = std::move(factory);
}

bool Frame::IsPageTypeRegistered(const std::string& name) {
  auto& types = ThePageTypes();
  std::lock_guard lock(types.mutex);
  return types.factories.count(name) != 0;
}

std::shared_ptr<Page> Frame::PageFor(const std::string& pageType) {
  auto cached = cachedPages_.find(pageType);
  if (cached != cachedPages_.end()) return cached->second;
  // The factory is copied out and called after the lock is released, so a page constructor may
  // itself use the registry; std::mutex can't be locked twice by one thread.
  PageFactory factory;
  {
    auto& types = ThePageTypes();
    std::lock_guard lock(types.mutex);
    auto found = types.factories.find(pageType);
    if (found != types.factories.end()) factory = found->second;
  }
  if (!factory) throw ArgumentException("The page type " + pageType + " is not registered.", "sourcePageType");
  auto page = factory();
  if (!page) throw InvalidOperationException("The page type " + pageType + " made no page.");
  return page;
}

std::shared_ptr<Page> Frame::ResolvePage(const PageStackEntry& target, NavigationMode) {
  return PageFor(target.SourcePageType);
}

bool Frame::Navigate(const std::string& pageType, std::any parameter) {
  return NavigateCore({pageType, std::move(parameter)}, NavigationMode::New);
}

void Frame::GoBack() {
  if (!CanGoBack()) return;
  NavigateCore(backStack_.back(), NavigationMode::Back);
}

void Frame::GoForward() {
  if (!CanGoForward()) return;
  NavigateCore(forwardStack_.back(), NavigationMode::Forward);
}

bool Frame::NavigateCore(const PageStackEntry& requested, NavigationMode mode) {
  // A navigation started from a handler or page callback of a running one is refused with false;
  // GoBack and GoForward then do nothing.
  if (navigating_) return false;
  PageStackEntry target = requested;  // the stacks change below
  navigating_ = true;
  // Clears the flag on each way out, exceptions included; otherwise one failed navigation would
  // block all later ones.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{navigating_};

  NavigatingCancelEventArgs navigating;
  navigating.NavigationMode = mode;
  navigating.SourcePageType = target.SourcePageType;
  navigating.Parameter = target.Parameter;
  Navigating.Invoke(SenderOf(this), navigating);
  if (!navigating.Cancel && currentPage_) currentPage_->OnNavigatingFrom(navigating);
  if (navigating.Cancel) {
    NavigationEventArgs stopped;
    stopped.NavigationMode = mode;
    stopped.SourcePageType = target.SourcePageType;
    stopped.Parameter = target.Parameter;
    NavigationStopped.Invoke(SenderOf(this), stopped);
    return false;
  }

  std::shared_ptr<Page> page;
  try {
    // Resolved before the stacks are touched, so a failure leaves the history and the current page
    // as they were.
    page = ResolvePage(target, mode);
  } catch (...) {
    NavigationFailedEventArgs failed;
    failed.Exception = std::current_exception();
    failed.SourcePageType = target.SourcePageType;
    NavigationFailed.Invoke(SenderOf(this), failed);
    if (!failed.Handled) throw;
    return false;
  }

  NavigationEventArgs args;
  args.Content = page;
  args.NavigationMode = mode;
  args.SourcePageType = target.SourcePageType;
  args.Parameter = target.Parameter;
  auto previous = currentPage_;
  if (previous) previous->OnNavigatedFrom(args);

  // With back [A, B], current C and forward [], Back gives back [A], current B and forward [C];
  // Forward then restores the first state.
  switch (mode) {
    case NavigationMode::New:
      // The first navigation has no page to leave, so no blank entry goes on the stack.
      if (currentPage_) backStack_.push_back(current_);
      forwardStack_.clear();
      break;
    case NavigationMode::Back:
      backStack_.pop_back();
      forwardStack_.push_back(current_);
      break;
    case NavigationMode::Forward:
      forwardStack_.pop_back();
      backStack_.push_back(current_);
      break;
    case NavigationMode::Refresh: break;
  }
  current_ = target;
  // A cached page can be its own successor, when its type is navigated to again; it then keeps its
  // frame and stays the content.
  if (previous && previous != page) previous->frame_ = nullptr;
  currentPage_ = page;
  page->frame_ = this;
  // Required pages are always kept; Enabled ones while the cache has room.
  auto cacheMode = page->NavigationCacheMode();
  if (cacheMode == NavigationCacheMode::Required ||
      (cacheMode == NavigationCacheMode::Enabled && static_cast<int>(cachedPages_.size()) < cacheSize_))
    cachedPages_[target.SourcePageType] = page;
  if (previous != page) SetContent(std::static_pointer_cast<UIElement>(page));
  page->OnNavigatedTo(args);
  Navigated.Invoke(SenderOf(this), args);
  return true;
}

}  // namespace tarvolin::platform::ui
