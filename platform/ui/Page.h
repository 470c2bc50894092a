// A page shown by a Frame: a user control that hears when it is navigated to and from, and may stop
// a navigation away from it. NavigationCacheMode lets the frame keep the instance for later visits.
#pragma once

#include <any>
#include <string>

#include "platform/ui/NavigationEventArgs.h"
#include "platform/ui/UserControl.h"

namespace tarvolin::platform::ui {

class Frame;

enum class NavigationCacheMode { Disabled = 0, Required = 1, Enabled = 2 };

class Page : public UserControl {
 public:
  Page() = default;
  /// The frame showing the page, or null.
  ui::Frame* Frame() const { return frame_; }
  ui::NavigationCacheMode NavigationCacheMode() const { return cacheMode_; }
  void SetNavigationCacheMode(ui::NavigationCacheMode mode) { cacheMode_ = mode; }

 protected:
  friend class ui::Frame;
  virtual void OnNavigatedTo(const NavigationEventArgs& args) {}
  virtual void OnNavigatingFrom(NavigatingCancelEventArgs& args) {}
  virtual void OnNavigatedFrom(const NavigationEventArgs& args) {}

 private:
  ui::Frame* frame_ = nullptr;
  ui::NavigationCacheMode cacheMode_ = ui::NavigationCacheMode::Disabled;
};

}  // namespace tarvolin::platform::ui
