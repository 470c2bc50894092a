// One toast: its template, its text lines and the launch argument the application receives when the
// user clicks it. A toast is shown by a ToastNotifier; whoever draws it (the terminal presenter, a
// desktop notification) calls Activate() when the user clicks it, which launches the application
// with the toast's argument through ToastNotificationManager.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/system/ToastTemplateType.h"

namespace tarvolin::platform::system {

class ToastNotification {
 public:
  explicit ToastNotification(ToastTemplateType templateType);

  ToastTemplateType TemplateType() const { return templateType_; }
  /// The number of text lines the template has (1 or 2).
  std::size_t TextCount() const { return texts_.size(); }
  /// The text of line `index` (0 = the heading of ToastText02); throws ArgumentOutOfRangeException.
  const std::string& Text(std::size_t index) const;
  void SetText(std::size_t index, std::string text);
  /// What line `index` says instead where the person has no pointer to click with (a terminal that
  /// reports no mouse): the keys that do what a click would. Empty (the default): the line as it is.
  const std::string& KeyText(std::size_t index) const;
  void SetKeyText(std::size_t index, std::string text);

  /// The argument the application is launched with when the toast is clicked ("" = a plain launch).
  const std::string& Launch() const { return launch_; }
  void SetLaunch(std::string launch) { launch_ = std::move(launch); }

  /// The image of ToastImageAndText02 ("" = none).
  const std::string& ImageSource() const { return image_; }
  void SetImageSource(std::string uri) { image_ = std::move(uri); }
  /// Long toasts stay about 25 seconds instead of 7.
  bool IsLongDuration() const { return longDuration_; }
  void SetIsLongDuration(bool value) { longDuration_ = value; }
  /// The sound played with the toast, looping when `loop` is true; a negative choice is the default.
  int AudioChoice() const { return audio_; }
  bool IsAudioLooping() const { return audioLoop_; }
  void SetAudio(int choice, bool loop) {
    audio_ = choice;
    audioLoop_ = loop;
  }
  /// The toast's content in the platform's toast XML form (for presenters and logs).
  std::string GetXml() const;

  /// Raised on the presenter's thread when the user clicks the toast, before the launch.
  Event<const ToastNotification&> Activated;
  /// The user clicked the toast: raises Activated and launches the application with Launch().
  void Activate() const;

 private:
  ToastTemplateType templateType_;
  std::vector<std::string> texts_;
  std::vector<std::string> keyTexts_;
  std::string launch_;
  std::string image_;
  bool longDuration_ = false;
  int audio_ = -1;
  bool audioLoop_ = false;
};

}  // namespace tarvolin::platform::system
