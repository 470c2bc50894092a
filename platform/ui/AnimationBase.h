// An animation: a timeline that writes values of one property of its target into the target's
// animation layer while its storyboard runs, and removes them when the storyboard stops.
#pragma once

#include <any>
#include <memory>

#include "platform/ui/Timeline.h"

namespace tarvolin::platform::ui {

class AnimationBase : public Timeline {
 public:
  /// Prepares a run on `target` (reads the value to animate from).
  virtual void Start(const std::shared_ptr<DependencyObject>& target);
  /// Writes the value for `localTime` (time since the storyboard began, BeginTime included).
  virtual void ApplyAt(TimeSpan storyboardTime) = 0;
  /// Removes the animated value.
  void Clear();

 protected:
  std::shared_ptr<DependencyObject> RunningTarget() const { return running_.lock(); }
  void Write(const std::any& value);

 private:
  std::weak_ptr<DependencyObject> running_;
};

}  // namespace tarvolin::platform::ui
