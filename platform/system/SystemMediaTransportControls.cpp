/*
 * Keeps the button flags and playback status in memory and writes each set down as a line of text.
 * Setters change the field under mutex_, release it, then call Record, which locks again to append
 * to calls_. Getters and Calls return copies taken under the same mutex. Button presses travel the
 * other way, through the ButtonPressed event.
 */
#include "platform/system/SystemMediaTransportControls.h"

namespace tarvolin::platform::system {

namespace {
const char* StatusName(MediaPlaybackStatus status) {
  switch (status) {
    case MediaPlaybackStatus::Closed:
      return "Closed";
    case MediaPlaybackStatus::Changing:
      return "Changing";
    case MediaPlaybackStatus::Stopped:
      return "Stopped";
    case MediaPlaybackStatus::Playing:
      return "Playing";
    case MediaPlaybackStatus::Paused:
      return "Paused";
  }
  // Reached only by a value outside the enumerators, such as a cast integer.
  return "Closed";
}
}  // namespace

SystemMediaTransportControls& SystemMediaTransportControls::GetForCurrentView() {
  static auto* controls = new SystemMediaTransportControls();  // never destroyed: subscribers may let go during exit
  return *controls;
}

bool SystemMediaTransportControls::IsPlayEnabled() const {
  std::lock_guard lock(mutex_);
  return play_;
}
void SystemMediaTransportControls::SetIsPlayEnabled(bool value) {
  {
    std::lock_guard lock(mutex_);
    play_ = value;
  }
  // Record takes the same non-recursive mutex, so the block above must end before this call or the
  // thread would deadlock. A set that changes nothing is recorded too.
  Record(std::string("IsPlayEnabled=") + (value ? "true" : "false"));
}
bool SystemMediaTransportControls::IsPauseEnabled() const {
  std::lock_guard lock(mutex_);
  return pause_;
}
void SystemMediaTransportControls::SetIsPauseEnabled(bool value) {
  {
    std::lock_guard lock(mutex_);
    pause_ = value;
  }
  Record(std::string("IsPauseEnabled=") + (value ? "true" : "false"));
}
bool SystemMediaTransportControls::IsStopEnabled() const {
  std::lock_guard lock(mutex_);
  return stop_;
}
void SystemMediaTransportControls::SetIsStopEnabled(bool value) {
  {
    std::lock_guard lock(mutex_);
    stop_ = value;
  }
  Record(std::string("IsStopEnabled=") + (value ? "true" : "false"));
}
MediaPlaybackStatus SystemMediaTransportControls::PlaybackStatus() const {
  std::lock_guard lock(mutex_);
  return status_;
}
void SystemMediaTransportControls::SetPlaybackStatus(MediaPlaybackStatus status) {
  {
    std::lock_guard lock(mutex_);
    status_ = status;
  }
  Record(std::string("PlaybackStatus=") + StatusName(status));
}

std::vector<std::string> SystemMediaTransportControls::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void SystemMediaTransportControls::Reset() {
  std::lock_guard lock(mutex_);
  play_ = pause_ = stop_ = false;
  status_ = MediaPlaybackStatus::Closed;
  calls_.clear();
  // The event is cleared along with the state, so a test subscribes after Reset, not before it.
  ButtonPressed.Clear();
}

void SystemMediaTransportControls::PressButton(SystemMediaTransportControlsButton button) {
  // The sender is a SystemMediaTransportControls pointer, which a handler must name exactly in its
  // any_cast. The enabled flags are not consulted, and mutex_ is not held here, so handlers may
  // call the setters.
  ButtonPressed.Invoke(std::any(this), SystemMediaTransportControlsButtonPressedEventArgs(button));
}

void SystemMediaTransportControls::Record(std::string call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
}

}  // namespace tarvolin::platform::system
