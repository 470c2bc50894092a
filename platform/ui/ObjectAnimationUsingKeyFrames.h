// Sets a property to given values at given times (discrete key frames): the kind of animation visual
// states use to switch visibility or swap a brush at a moment.
#pragma once

#include <any>
#include <vector>

#include "platform/ui/AnimationBase.h"

namespace tarvolin::platform::ui {

struct DiscreteObjectKeyFrame {
  TimeSpan KeyTime{};
  std::any Value;
};

class ObjectAnimationUsingKeyFrames : public AnimationBase {
 public:
  std::vector<DiscreteObjectKeyFrame>& KeyFrames() { return keyFrames_; }
  TimeSpan NaturalDuration() const override;
  void ApplyAt(TimeSpan storyboardTime) override;

 private:
  std::vector<DiscreteObjectKeyFrame> keyFrames_;
};

}  // namespace tarvolin::platform::ui
