// The window's content for the whole run: the application's one frame (which keeps the page of every
// history level), the media element the background pages play in, and the title bar with the back
// affordance. The back button and the Escape key raise the view's back request, which the packing and
// unpacking pages answer by going back; the button shows while a page asks for it. On phones the
// control keeps clear of the system's navigation area and the hardware back button goes back.
#pragma once

#include <memory>

#include "platform/core/Event.h"
#include "platform/ui/HardwareButtons.h"
#include "platform/ui/MediaElement.h"
#include "ui/controls/MarkupUserControl.h"

namespace tarvolin::platform::ui {
class Button;
class Frame;
}  // namespace tarvolin::platform::ui

namespace tarvolin::workflow {
class IApplicationNavigationProvider;
}

namespace tarvolin::ui {
class NavigationStorableFrame;
}

namespace tarvolin::ui::shell {

class RootControl : public MarkupUserControl {
 public:
  RootControl();
  ~RootControl() override;

  std::shared_ptr<ui::NavigationStorableFrame> RootFrame() const { return rootFrame_; }
  std::shared_ptr<platform::ui::MediaElement> MediaPlayer() const { return mediaPlayer_; }

  void OnBackPressed(platform::ui::BackPressedEventArgs& e);
  void OnCurrentViewVisibleBoundsChanged();
  void OnRootControlUnloaded();

 private:
  void UpdateBackButton();

  std::shared_ptr<workflow::IApplicationNavigationProvider> navigationProvider_;
  std::shared_ptr<platform::ui::MediaElement> mediaPlayer_;
  std::shared_ptr<ui::NavigationStorableFrame> rootFrame_;
  std::shared_ptr<platform::ui::Button> backButton_;
  platform::EventToken backPressedToken_ = 0;
  platform::EventToken boundsToken_ = 0;
  platform::EventToken unloadedToken_ = 0;
  platform::EventToken visibilityToken_ = 0;
  platform::EventToken keyToken_ = 0;
};

}  // namespace tarvolin::ui::shell
