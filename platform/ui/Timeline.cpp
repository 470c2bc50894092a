/*
 * Works out where an animation stands at a storyboard time and writes the resulting value into the
 * Animation layer of its target property. Start has to run before ApplyAt, since it stores the
 * target that Write and Clear use. ApplyAt takes BeginTime off the storyboard time, asks Progress
 * for a position between 0 and 1 and maps that to a value. The target is held weakly, so once it
 * is gone the writes quietly do nothing.
 */
#include "platform/ui/Timeline.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/AnimationBase.h"
#include "platform/ui/DoubleAnimation.h"
#include "platform/ui/ObjectAnimationUsingKeyFrames.h"

namespace tarvolin::platform::ui {

const DependencyProperty* Timeline::BeginTimeProperty() {
  static auto p = DependencyProperty::Register<TimeSpan, Timeline>("BeginTime", TimeSpan::zero());
  return p;
}
const DependencyProperty* Timeline::DurationProperty() {
  static auto p = DependencyProperty::Register<std::optional<TimeSpan>, Timeline>("Duration", std::optional<TimeSpan>());
  return p;
}
const DependencyProperty* Timeline::AutoReverseProperty() {
  static auto p = DependencyProperty::Register<bool, Timeline>("AutoReverse", false);
  return p;
}
const DependencyProperty* Timeline::RepeatBehaviorProperty() {
  static auto p = DependencyProperty::Register<ui::RepeatBehavior, Timeline>("RepeatBehavior", ui::RepeatBehavior{});
  return p;
}
const DependencyProperty* Timeline::FillBehaviorProperty() {
  static auto p = DependencyProperty::Register<ui::FillBehavior, Timeline>("FillBehavior", ui::FillBehavior::HoldEnd);
  return p;
}

TimeSpan Timeline::NaturalDuration() const { return Duration().value_or(std::chrono::seconds(1)); }

std::optional<TimeSpan> Timeline::TotalDuration() const {
  auto repeat = RepeatBehavior();
  if (repeat.Forever) return std::nullopt;
  double run = static_cast<double>(NaturalDuration().count()) * (AutoReverse() ? 2 : 1);
  return BeginTime() + TimeSpan(static_cast<TimeSpan::rep>(std::llround(run * std::max(0.0, repeat.Count))));
}

// With a duration of 2 s and AutoReverse one run takes 4 s: at 1 s the result is 0.5 on the way
// out, at 3 s it is 1 - (3 - 2) / 2 = 0.5 on the way back.
double Timeline::Progress(TimeSpan localTime) const {
  double d = static_cast<double>(NaturalDuration().count());
  // A run without length is over at once; this also keeps the divisions below away from zero.
  if (d <= 0) return AutoReverse() ? 0 : 1;
  double t = static_cast<double>(localTime.count());
  double run = d * (AutoReverse() ? 2 : 1);
  auto repeat = RepeatBehavior();
  // Without this test fmod would give 0 at the exact end of a forward run, and the animation would
  // jump back to its start.
  if (!repeat.Forever && t >= run * repeat.Count) return AutoReverse() ? 0 : 1;
  double within = std::fmod(t, run);
  return within < d ? within / d : 1 - (within - d) / d;
}

// --- animations ---

void AnimationBase::Start(const std::shared_ptr<DependencyObject>& target) { running_ = target; }

void AnimationBase::Clear() {
  auto target = running_.lock();
  if (target && TargetPropertyId()) target->ClearLayerValue(TargetPropertyId(), ValueLayer::Animation);
}

void AnimationBase::Write(const std::any& value) {
  auto target = running_.lock();
  if (target && TargetPropertyId()) target->SetLayerValue(TargetPropertyId(), ValueLayer::Animation, value);
}

const DependencyProperty* DoubleAnimation::FromProperty() {
  static auto p = DependencyProperty::Register<std::optional<double>, DoubleAnimation>("From", std::optional<double>());
  return p;
}
const DependencyProperty* DoubleAnimation::ToProperty() {
  static auto p = DependencyProperty::Register<std::optional<double>, DoubleAnimation>("To", std::optional<double>());
  return p;
}
const DependencyProperty* DoubleAnimation::ByProperty() {
  static auto p = DependencyProperty::Register<std::optional<double>, DoubleAnimation>("By", std::optional<double>());
  return p;
}

const DependencyProperty* DoubleAnimation::EasingFunctionProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<EasingFunctionBase>, DoubleAnimation>(
      "EasingFunction", std::shared_ptr<EasingFunctionBase>());
  return p;
}

// The target is dereferenced here, so it must not be null. A property value that is not a double
// leaves base_ as it was.
void DoubleAnimation::Start(const std::shared_ptr<DependencyObject>& target) {
  AnimationBase::Start(target);
  // The value under the animation layer is where a run without From starts.
  target->ClearLayerValue(TargetPropertyId(), ValueLayer::Animation);
  auto value = target->GetValue(TargetPropertyId());
  if (auto d = std::any_cast<double>(&value)) base_ = *d;
}

void DoubleAnimation::ApplyAt(TimeSpan storyboardTime) {
  if (storyboardTime < BeginTime()) return;
  double from = From().value_or(base_);
  // To wins over By, and with neither the run goes to base_. With base_ 10 and only By set to 5,
  // the run goes from 10 to 15 and stands at 12 for a position of 0.4.
  double to = To() ? *To() : (By() ? from + *By() : base_);
  double p = Progress(storyboardTime - BeginTime());
  // Easing comes after reversal, so the way back retraces the same curve.
  if (auto easing = EasingFunction()) p = easing->Ease(p);
  Write(from + (to - from) * p);
}

// An explicit Duration wins; otherwise the latest key time counts, whatever the order of the
// frames.
TimeSpan ObjectAnimationUsingKeyFrames::NaturalDuration() const {
  if (Duration()) return *Duration();
  TimeSpan last{};
  for (auto& frame : keyFrames_) last = std::max(last, frame.KeyTime);
  return last;
}

void ObjectAnimationUsingKeyFrames::ApplyAt(TimeSpan storyboardTime) {
  if (storyboardTime < BeginTime() || keyFrames_.empty()) return;
  double d = static_cast<double>(NaturalDuration().count());
  TimeSpan local(static_cast<TimeSpan::rep>(Progress(storyboardTime - BeginTime()) * d));
  const DiscreteObjectKeyFrame* current = nullptr;
  // Picks the latest frame already reached: with key times 0, 100 and 200 ms, a local time of 150
  // ms selects the one at 100. Of two frames with the same time the later in the list wins. Before
  // the first key time nothing is written.
  for (auto& frame : keyFrames_)
    if (frame.KeyTime <= local && (!current || frame.KeyTime >= current->KeyTime)) current = &frame;
  if (current) Write(current->Value);
}

}  // namespace tarvolin::platform::ui
