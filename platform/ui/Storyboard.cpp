/*
 * Drives child animations from a timer loop. Begin resolves the targets, starts the animations and
 * schedules a tick; each tick applies the current time and schedules the next, until the total
 * duration is reached and Finish settles the final values. Timer callbacks only post to the
 * dispatcher, so values are written there. Begin, Stop, Pause and Finish raise generation_, which
 * makes ticks posted earlier do nothing when they arrive.
 */
#include "platform/ui/Storyboard.h"

#include <algorithm>

#include "platform/async/Dispatcher.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/AnimationBase.h"
#include "platform/ui/FrameworkElement.h"

namespace tarvolin::platform::ui {


Storyboard::~Storyboard() {
  if (clock_ && timer_ != 0) clock_->CancelTimer(timer_);
}

TimeSpan Storyboard::NaturalDuration() const {
  // An explicit Duration wins over the children; without one, the longest child decides.
  if (Duration()) return *Duration();
  TimeSpan longest{};
  for (auto& child : children_) {
    auto total = child->TotalDuration();
    if (!total) return TimeSpan::max() / 4;  // a child that runs for ever
    longest = std::max(longest, *total);
  }
  return longest;
}

TimeSpan Storyboard::GetCurrentTime() const {
  if (state_ == ClockState::Stopped || !clock_) return {};
  // While paused, time stands still at pausedAt_.
  auto now = paused_ ? pausedAt_ : clock_->Now();
  return std::chrono::duration_cast<TimeSpan>(now - started_);
}

void Storyboard::Begin() {
  // Ticks run where the animated elements live; a timer thread must never write them.
  auto dispatcher = OwnerDispatcher();
  if (!dispatcher) dispatcher = async::Dispatcher::ForCurrentThread();
  if (!dispatcher || !dispatcher->HasThreadAccess())
    throw InvalidOperationException("A storyboard begins on the UI thread, whose dispatcher runs it.");
  dispatcher_ = dispatcher;
  // The previous run ends before targets are resolved, so a Begin that throws below leaves the
  // storyboard stopped.
  Stop();
  std::shared_ptr<FrameworkElement> scope = nameScope_.lock();
  // Targets are collected first and started afterwards, so one that cannot be resolved throws
  // before any animation has started. The shared pointers keep the targets alive in between.
  std::vector<std::pair<AnimationBase*, std::shared_ptr<DependencyObject>>> runs;
  for (auto& child : children_) {
    auto animation = dynamic_cast<AnimationBase*>(child.get());
    if (!animation) continue;
    auto target = child->Target();
    // A target set directly takes precedence over a name.
    if (!target && !child->TargetName().empty()) {
      if (scope) target = scope->FindName(child->TargetName());
      if (!target) throw InvalidOperationException("Cannot resolve TargetName " + child->TargetName() + ".");
    }
    if (!target || !child->TargetPropertyId())
      throw InvalidOperationException("An animation of the storyboard has no target or no target property.");
    runs.emplace_back(animation, target);
  }
  for (auto& [animation, target] : runs) animation->Start(target);
  clock_ = async::Clock::Default();
  started_ = clock_->Now();
  paused_ = false;
  state_ = ClockState::Active;
  ++generation_;
  // The starting values are applied at once instead of waiting for the first tick.
  ApplyAll(TimeSpan::zero());
  ScheduleTick();
}

void Storyboard::ApplyAll(TimeSpan time) {
  // With a BeginTime of 200 ms, time 150 gives -50 and nothing is written; time 500 applies the
  // children at 300.
  TimeSpan local = time - BeginTime();
  if (local < TimeSpan::zero()) return;
  for (auto& child : children_)
    if (auto animation = dynamic_cast<AnimationBase*>(child.get())) animation->ApplyAt(local);
}

void Storyboard::ScheduleTick() {
  if (state_ != ClockState::Active || paused_) return;
  auto generation = generation_;
  std::weak_ptr<Storyboard> weak = std::static_pointer_cast<Storyboard>(SharedFromThis());
  // The dispatcher owns the clock that keeps the timer, so the timer holds it weakly.
  std::weak_ptr<async::Dispatcher> weakDispatcher = dispatcher_;
  if (weakDispatcher.expired()) return;
  // Both the timer callback and the posted call hold the storyboard weakly, so a pending tick does
  // not keep it alive.
  auto post = [weak, generation, weakDispatcher] {
    auto dispatcher = weakDispatcher.lock();
    if (!dispatcher) return;
    dispatcher->Post([weak, generation] {
      if (auto self = weak.lock()) self->Tick(generation);
    });
  };
  auto total = TotalDuration();
  // Every running storyboard of one rate ticks at the same moments, so that the animations of a page
  // share their frames instead of asking for one each; completion never waits for a tick.
  auto since = std::chrono::duration_cast<TimeSpan>(clock_->Now().time_since_epoch());
  // Waits until the next multiple of the interval: at 100 ms with a 33 ms interval the remainder
  // is 1, so the wait is 32 and the tick falls at 132. The line below shortens the wait when the
  // end comes sooner.
  TimeSpan next = frameInterval_ - since % frameInterval_;
  if (total) next = std::min(next, std::max(TimeSpan::zero(), *total - GetCurrentTime()));
  if (next <= TimeSpan::zero()) {
    post();
    return;
  }
  timer_ = clock_->ScheduleAfter(next, post);
}

void Storyboard::Tick(std::uint64_t generation) {
  if (generation != generation_ || state_ != ClockState::Active || paused_) return;
  // This timer has already fired, so its id is cleared and later calls have nothing to cancel.
  timer_ = 0;
  auto now = GetCurrentTime();
  auto total = TotalDuration();
  if (total && now >= *total) {
    Finish();
    return;
  }
  ApplyAll(now);
  ScheduleTick();
}

void Storyboard::Finish() {
  // A Completed handler may release the last outside reference; this one keeps the object alive
  // until Finish returns.
  auto keepAlive = SharedFromThis();
  auto total = TotalDuration();
  // Applies the exact end time, not the slightly later moment of the tick. Without a total, the
  // current time is used.
  ApplyAll(total.value_or(GetCurrentTime()));
  ++generation_;
  // Stop removes the animated values, otherwise they stay in place. The state is set before
  // Completed is raised, so handlers see the final one.
  if (FillBehavior() == ui::FillBehavior::Stop) {
    for (auto& child : children_)
      if (auto animation = dynamic_cast<AnimationBase*>(child.get())) animation->Clear();
    state_ = ClockState::Stopped;
  } else {
    state_ = ClockState::Filling;
  }
  Completed.Invoke(SenderOf(this), EventArgs::Empty());
}

void Storyboard::Stop() {
  ++generation_;
  if (clock_ && timer_ != 0) clock_->CancelTimer(timer_);
  timer_ = 0;
  // A storyboard that is Filling passes this check, so Stop also drops the values it was holding.
  if (state_ == ClockState::Stopped) return;
  state_ = ClockState::Stopped;
  paused_ = false;
  for (auto& child : children_)
    if (auto animation = dynamic_cast<AnimationBase*>(child.get())) animation->Clear();
}

void Storyboard::SetDesiredFrameRate(double perSecond) {
  // Zero and negative rates leave the interval as it was; 10 a second gives 100 ms.
  if (perSecond > 0) frameInterval_ = std::chrono::duration_cast<TimeSpan>(std::chrono::duration<double>(1.0 / perSecond));
}

void Storyboard::Pause() {
  if (state_ != ClockState::Active || paused_) return;
  paused_ = true;
  pausedAt_ = clock_->Now();
  ++generation_;
  if (timer_ != 0) clock_->CancelTimer(timer_);
  timer_ = 0;
}

void Storyboard::Resume() {
  if (!paused_) return;
  paused_ = false;
  // Moves the start forward by the length of the pause. Started at 1000, paused at 1400 and
  // resumed at 2000, it becomes 1600, so elapsed time continues from 400.
  started_ += clock_->Now() - pausedAt_;
  ScheduleTick();
}

void Storyboard::SkipToFill() {
  if (state_ == ClockState::Stopped) return;
  // Finish does not cancel the timer itself, so it is done here.
  if (clock_ && timer_ != 0) clock_->CancelTimer(timer_);
  timer_ = 0;
  paused_ = false;
  Finish();
}

}  // namespace tarvolin::platform::ui
