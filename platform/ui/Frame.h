// Shows one page at a time and keeps the history: Navigate creates (or reuses, when the page asks to be
// cached) a page of a registered type and makes it the content; GoBack and GoForward move through the
// back and forward stacks. Navigating, Navigated, NavigationStopped and NavigationFailed are raised
// synchronously inside the navigation call, on the UI thread. Page types are registered by name with a
// factory, so the history can be stored as names and parameters.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/ui/ContentControl.h"
#include "platform/ui/NavigationEventArgs.h"
#include "platform/ui/Page.h"

namespace tarvolin::platform::ui {

class Frame : public ContentControl {
 public:
  using PageFactory = std::function<std::shared_ptr<Page>()>;

  /// Makes `name` a page type frames can navigate to.
  static void RegisterPageType(const std::string& name, PageFactory factory);
  static bool IsPageTypeRegistered(const std::string& name);

  /// Navigates to a new page of `pageType`; false when a handler cancelled or the page could not be
  /// made (NavigationFailed then tells why; unhandled, the failure is rethrown).
  bool Navigate(const std::string& pageType, std::any parameter = {});
  bool CanGoBack() const { return !backStack_.empty(); }
  bool CanGoForward() const { return !forwardStack_.empty(); }
  void GoBack();
  void GoForward();
  /// The entries below the current page, oldest first; callers may remove entries.
  std::vector<PageStackEntry>& BackStack() { return backStack_; }
  std::vector<PageStackEntry>& ForwardStack() { return forwardStack_; }
  std::size_t BackStackDepth() const { return backStack_.size(); }
  /// The page type name of the current page ("" before the first navigation).
  const std::string& CurrentSourcePageType() const { return current_.SourcePageType; }
  std::shared_ptr<Page> CurrentPage() const { return currentPage_; }
  int CacheSize() const { return cacheSize_; }
  void SetCacheSize(int size) { cacheSize_ = size; }

  /// Raised on the UI thread with the frame (as DependencyObject*) as sender.
  Event<const std::any&, NavigatingCancelEventArgs&> Navigating;
  Event<const std::any&, const NavigationEventArgs&> Navigated;
  Event<const std::any&, const NavigationEventArgs&> NavigationStopped;
  Event<const std::any&, NavigationFailedEventArgs&> NavigationFailed;

 protected:
  /// The page instance a navigation shows: by default a cached one of the type or a new one. A frame
  /// that keeps its own instances (to show the very page left on a back navigation) answers here.
  virtual std::shared_ptr<Page> ResolvePage(const PageStackEntry& target, NavigationMode mode);

 private:
  bool NavigateCore(const PageStackEntry& target, NavigationMode mode);
  std::shared_ptr<Page> PageFor(const std::string& pageType);

  std::vector<PageStackEntry> backStack_;
  std::vector<PageStackEntry> forwardStack_;
  PageStackEntry current_;
  std::shared_ptr<Page> currentPage_;
  std::map<std::string, std::shared_ptr<Page>> cachedPages_;
  int cacheSize_ = 10;
  bool navigating_ = false;
};

}  // namespace tarvolin::platform::ui
