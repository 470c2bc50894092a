// Plays a media stream from a URI. Nothing is heard here: the element keeps the playback state the
// application drives (the background page plays a silent stream to keep the process alive while it
// works, which a Linux process needs no help for) and raises its events as a player would.
#pragma once

#include <any>
#include <string>

#include "platform/core/Event.h"
#include "platform/ui/FrameworkElement.h"

namespace tarvolin::platform::ui {

enum class MediaElementState { Closed = 0, Opening = 1, Buffering = 2, Playing = 3, Paused = 4, Stopped = 5 };

class MediaElement : public FrameworkElement {
 public:
  static const DependencyProperty* SourceProperty() {
    static auto p = DependencyProperty::Register<std::string, MediaElement>(
        "Source", std::string(), [](DependencyObject& d, const DependencyPropertyChangedEventArgs& e) {
          auto& media = static_cast<MediaElement&>(d);
          bool has = !std::any_cast<std::string>(e.NewValue).empty();
          media.SetState(has ? MediaElementState::Stopped : MediaElementState::Closed);
          if (has) {
            media.MediaOpened.Invoke(SenderOf(&media), EventArgs::Empty());
            if (media.AutoPlay()) media.Play();
          }
        });
    return p;
  }
  static const DependencyProperty* AutoPlayProperty() {
    static auto p = DependencyProperty::Register<bool, MediaElement>("AutoPlay", true);
    return p;
  }
  static const DependencyProperty* IsLoopingProperty() {
    static auto p = DependencyProperty::Register<bool, MediaElement>("IsLooping", false);
    return p;
  }
  std::string Source() const { return Get<std::string>(SourceProperty()); }
  void SetSource(std::string uri) { Set(SourceProperty(), std::move(uri)); }
  bool AutoPlay() const { return Get<bool>(AutoPlayProperty()); }
  void SetAutoPlay(bool value) { Set(AutoPlayProperty(), value); }
  bool IsLooping() const { return Get<bool>(IsLoopingProperty()); }
  void SetIsLooping(bool value) { Set(IsLoopingProperty(), value); }
  MediaElementState CurrentState() const { return state_; }

  void Play() {
    if (!Source().empty()) SetState(MediaElementState::Playing);
  }
  void Pause() {
    if (state_ == MediaElementState::Playing) SetState(MediaElementState::Paused);
  }
  void Stop() {
    if (state_ != MediaElementState::Closed) SetState(MediaElementState::Stopped);
  }

  /// Raised on the UI thread with the element (as DependencyObject*) as sender.
  Event<const std::any&, const EventArgs&> MediaOpened;
  Event<const std::any&, const EventArgs&> CurrentStateChanged;

 private:
  void SetState(MediaElementState state) {
    if (state == state_) return;
    state_ = state;
    CurrentStateChanged.Invoke(SenderOf(this), EventArgs::Empty());
  }
  MediaElementState state_ = MediaElementState::Closed;
};

}  // namespace tarvolin::platform::ui
