/*
 * Ties a page to the root control's media element and the system media controls. Once loaded, the
 * page sets the source and subscribes in both directions: button presses are posted to the UI
 * thread as player calls, and player state changes are written back as playback status. Leaving
 * the page or destroying it removes both subscriptions.
 */
#include "ui/shell/BackgroundLayoutPage.h"

#include "foundation/threading/SynchronizationContextProvider.h"
#include "platform/async/Tasks.h"
#include "platform/ui/Window.h"
#include "ui/shell/RootControl.h"

namespace tarvolin::ui::shell {

namespace {
using foundation::SynchronizationContextProvider;
using platform::system::MediaPlaybackStatus;
using platform::system::SystemMediaTransportControlsButton;
using platform::ui::MediaElementState;
}  // namespace

BackgroundLayoutPage::BackgroundLayoutPage() {
  loadedToken_ = Loaded.Add(
      [this](const std::any&, const platform::ui::RoutedEventArgs&) { OnBackgroundLayoutPageLoaded(); });
}

BackgroundLayoutPage::~BackgroundLayoutPage() { Detach(); }

// Buffering counts as Playing, so a short refill does not show as an interruption; states not
// listed, Closed among them, give Closed.
MediaPlaybackStatus BackgroundLayoutPage::StatusFor(MediaElementState state) {
  switch (state) {
    case MediaElementState::Opening:
      return MediaPlaybackStatus::Changing;
    case MediaElementState::Buffering:
    case MediaElementState::Playing:
      return MediaPlaybackStatus::Playing;
    case MediaElementState::Paused:
      return MediaPlaybackStatus::Paused;
    case MediaElementState::Stopped:
      return MediaPlaybackStatus::Stopped;
    default:
      return MediaPlaybackStatus::Closed;
  }
}

void BackgroundLayoutPage::OnBackgroundLayoutPageLoaded() {
  // The setup runs for the first Loaded event only; a page loaded again does not repeat it.
  Loaded.Remove(loadedToken_);
  auto root = std::dynamic_pointer_cast<RootControl>(platform::ui::Window::Current()->Content());
  if (!root) return;
  medialPlayer_ = root->MediaPlayer();
  // An element in any other state already has a source in use, so this page neither replaces it
  // nor subscribes; its tokens stay 0 and Detach has nothing to remove.
  if (!medialPlayer_ || medialPlayer_->CurrentState() != MediaElementState::Closed) return;
  // The transport controls call back off the UI thread and post here through the captured context.
  if (!SynchronizationContextProvider::IsInitialized()) SynchronizationContextProvider::Initialize();
  medialPlayer_->SetSource(BackgroundMediaSource);
  systemMediaControls_ = &platform::system::SystemMediaTransportControls::GetForCurrentView();
  buttonToken_ = systemMediaControls_->ButtonPressed.Add(
      [this](const std::any&, const platform::system::SystemMediaTransportControlsButtonPressedEventArgs& e) {
        OnSystemMediaControlsButtonPressed(e.Button);
      });
  systemMediaControls_->SetIsPlayEnabled(true);
  systemMediaControls_->SetIsPauseEnabled(true);
  systemMediaControls_->SetIsStopEnabled(true);
  stateToken_ = medialPlayer_->CurrentStateChanged.Add(
      [this](const std::any&, const platform::EventArgs&) { OnMediaElementCurrentStateChanged(); });
  // The source was set before the state handler was added, so the current state is copied once by
  // hand.
  OnMediaElementCurrentStateChanged();
}

void BackgroundLayoutPage::OnMediaElementCurrentStateChanged() {
  if (systemMediaControls_ && medialPlayer_)
    systemMediaControls_->SetPlaybackStatus(StatusFor(medialPlayer_->CurrentState()));
}

void BackgroundLayoutPage::OnSystemMediaControlsButtonPressed(SystemMediaTransportControlsButton button) {
  // The posted work captures this shared pointer instead of the page, so the player stays alive
  // even if the page is gone when the work runs.
  auto player = medialPlayer_;
  if (!player) return;
  // Other buttons must be turned away here, because the final else in the posted work treats
  // whatever is left as Stop.
  if (button != SystemMediaTransportControlsButton::Play &&
      button != SystemMediaTransportControlsButton::Pause &&
      button != SystemMediaTransportControlsButton::Stop)
    return;
  // Raised off the UI thread: the element is driven on the UI thread only.
  auto posting = SynchronizationContextProvider::PostAsync([player, button] {
    if (button == SystemMediaTransportControlsButton::Play)
      player->Play();
    else if (button == SystemMediaTransportControlsButton::Pause)
      player->Pause();
    else
      player->Stop();
  });
  platform::async::FireAndForget(posting);
}

void BackgroundLayoutPage::OnNavigatedFrom(const platform::ui::NavigationEventArgs& args) {
  LayoutPage::OnNavigatedFrom(args);
  Detach();
}

// Runs on leaving the page and again from the destructor. Zeroing each token makes the second call
// do nothing.
void BackgroundLayoutPage::Detach() {
  if (systemMediaControls_ && buttonToken_) systemMediaControls_->ButtonPressed.Remove(buttonToken_);
  buttonToken_ = 0;
  if (medialPlayer_ && stateToken_) medialPlayer_->CurrentStateChanged.Remove(stateToken_);
  stateToken_ = 0;
}

}  // namespace tarvolin::ui::shell
