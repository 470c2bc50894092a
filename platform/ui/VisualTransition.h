// How a visual-state group moves between two of its states when transitions are wanted: its own
// storyboard plays first, and the new state's storyboard begins when it has ended. A transition
// without a storyboard but with a GeneratedDuration moves each number the new state animates from
// where it is to the state's value over that time, eased by GeneratedEasingFunction. From and To name
// the states it applies to; empty matches any (the most specific transition wins).
#pragma once

#include <memory>
#include <string>

#include "platform/ui/EasingFunction.h"
#include "platform/ui/Storyboard.h"

namespace tarvolin::platform::ui {

class VisualTransition : public DependencyObject {
 public:
  const std::string& From() const { return from_; }
  void SetFrom(std::string name) { from_ = std::move(name); }
  const std::string& To() const { return to_; }
  void SetTo(std::string name) { to_ = std::move(name); }
  TimeSpan GeneratedDuration() const { return generatedDuration_; }
  void SetGeneratedDuration(TimeSpan duration) { generatedDuration_ = duration; }
  std::shared_ptr<EasingFunctionBase> GeneratedEasingFunction() const { return easing_; }
  void SetGeneratedEasingFunction(std::shared_ptr<EasingFunctionBase> easing) { easing_ = std::move(easing); }
  std::shared_ptr<ui::Storyboard> Storyboard() const { return storyboard_; }
  void SetStoryboard(std::shared_ptr<ui::Storyboard> storyboard) { storyboard_ = std::move(storyboard); }

 private:
  std::string from_;
  std::string to_;
  TimeSpan generatedDuration_{};
  std::shared_ptr<EasingFunctionBase> easing_;
  std::shared_ptr<ui::Storyboard> storyboard_;
};

}  // namespace tarvolin::platform::ui
