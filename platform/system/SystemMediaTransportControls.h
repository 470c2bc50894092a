// The system's media controls (play, pause, stop buttons and the playback status shown beside them).
// A Linux desktop has no such panel for us here: this stand-in keeps what the application sets and
// records it, and PressButton stands for a person pressing one of its buttons (raised off the UI
// thread, as the system does).
#pragma once

#include <any>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/EventArgs.h"

namespace tarvolin::platform::system {

enum class MediaPlaybackStatus { Closed = 0, Changing = 1, Stopped = 2, Playing = 3, Paused = 4 };
enum class SystemMediaTransportControlsButton {
  Play = 0,
  Pause = 1,
  Stop = 2,
  Record = 3,
  FastForward = 4,
  Rewind = 5,
  Next = 6,
  Previous = 7,
  ChannelUp = 8,
  ChannelDown = 9
};

class SystemMediaTransportControlsButtonPressedEventArgs : public EventArgs {
 public:
  explicit SystemMediaTransportControlsButtonPressedEventArgs(SystemMediaTransportControlsButton button)
      : Button(button) {}
  SystemMediaTransportControlsButton Button;
};

class SystemMediaTransportControls {
 public:
  /// The controls of the current view (one per process). Any thread.
  static SystemMediaTransportControls& GetForCurrentView();

  bool IsPlayEnabled() const;
  void SetIsPlayEnabled(bool value);
  bool IsPauseEnabled() const;
  void SetIsPauseEnabled(bool value);
  bool IsStopEnabled() const;
  void SetIsStopEnabled(bool value);
  MediaPlaybackStatus PlaybackStatus() const;
  void SetPlaybackStatus(MediaPlaybackStatus status);

  /// Every change the application made, in order ("IsPlayEnabled=true", "PlaybackStatus=Playing").
  std::vector<std::string> Calls() const;
  /// Forgets what was set and recorded (tests).
  void Reset();

  /// Raises ButtonPressed on the calling thread.
  void PressButton(SystemMediaTransportControlsButton button);
  Event<const std::any&, const SystemMediaTransportControlsButtonPressedEventArgs&> ButtonPressed;

 private:
  void Record(std::string call);
  mutable std::mutex mutex_;
  bool play_ = false;
  bool pause_ = false;
  bool stop_ = false;
  MediaPlaybackStatus status_ = MediaPlaybackStatus::Closed;
  std::vector<std::string> calls_;
};

}  // namespace tarvolin::platform::system
