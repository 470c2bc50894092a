// The base of the packing and unpacking pages. The first such page loaded while the root control's
// media element is closed starts the background media stream there and follows the system media
// controls: their play, pause and stop buttons drive the element, and the element's state shows as
// their playback status. On Linux the process needs no stream to keep running while it works; the
// element and the controls only record what is asked of them.
#pragma once

#include <memory>

#include "platform/core/Event.h"
#include "platform/system/SystemMediaTransportControls.h"
#include "platform/ui/MediaElement.h"
#include "ui/shell/LayoutPage.h"

namespace tarvolin::ui::shell {

class BackgroundLayoutPage : public LayoutPage {
 public:
  static constexpr const char* BackgroundMediaSource = "custom-bg-task://keepalive";

  BackgroundLayoutPage();
  ~BackgroundLayoutPage() override;

  /// The playback status shown for a state of the media element.
  static platform::system::MediaPlaybackStatus StatusFor(platform::ui::MediaElementState state);

 protected:
  void OnNavigatedFrom(const platform::ui::NavigationEventArgs& args) override;

 private:
  void OnBackgroundLayoutPageLoaded();
  void OnMediaElementCurrentStateChanged();
  void OnSystemMediaControlsButtonPressed(platform::system::SystemMediaTransportControlsButton button);
  void Detach();

  std::shared_ptr<platform::ui::MediaElement> medialPlayer_;
  platform::system::SystemMediaTransportControls* systemMediaControls_ = nullptr;
  platform::EventToken loadedToken_ = 0;
  platform::EventToken buttonToken_ = 0;
  platform::EventToken stateToken_ = 0;
};

}  // namespace tarvolin::ui::shell
