// Plays a set of animations together on the shared clock (the dispatcher's clock: the system clock in
// the application, a manual clock in tests). Begin starts every child at its BeginTime; while running,
// the storyboard re-applies its children on the UI thread a few times a second and at its end, then
// raises Completed once (a storyboard that repeats for ever never completes). Stop drops the animated
// values without raising Completed. Children name their targets directly (SetTarget) or by name
// (SetTargetName), looked up in the name scope the storyboard was given when it begins. Create
// storyboards with std::make_shared: the clock reaches them through a weak reference. A storyboard runs
// on the UI thread: Begin elsewhere fails, and every tick is posted to that thread's dispatcher.
#pragma once

#include <memory>
#include <vector>

#include "platform/async/Clock.h"
#include "platform/ui/Timeline.h"

namespace tarvolin::platform::async {
class Dispatcher;
}

namespace tarvolin::platform::ui {

class FrameworkElement;

enum class ClockState { Active = 0, Filling = 1, Stopped = 2 };

class Storyboard : public Timeline {
 public:
  Storyboard() = default;
  ~Storyboard() override;

  std::vector<std::shared_ptr<Timeline>>& Children() { return children_; }

  static void SetTarget(Timeline& timeline, const std::shared_ptr<DependencyObject>& target) {
    timeline.target_ = target;
  }
  static void SetTargetName(Timeline& timeline, std::string name) { timeline.targetName_ = std::move(name); }
  static void SetTargetProperty(Timeline& timeline, const DependencyProperty* property) {
    timeline.targetProperty_ = property;
  }
  /// The element whose subtree resolves target names (visual states set it to the element that holds
  /// the states).
  void SetNameScope(const std::shared_ptr<FrameworkElement>& scope) { nameScope_ = scope; }

  TimeSpan NaturalDuration() const override;

  /// Starts (or restarts) the storyboard. Throws InvalidOperationException when a target cannot be
  /// found. Runs on the UI thread.
  void Begin();
  void Stop();
  void Pause();
  void Resume();
  /// Jumps to the end: final values, then Completed.
  void SkipToFill();
  ClockState GetCurrentState() const { return state_; }
  /// How many times a second the running storyboard applies its animations (about 30 unless set): a decorative animation that loops for ever asks for fewer frames than one a person waits on.
  void SetDesiredFrameRate(double perSecond);
  /// The time between two applications, 33 ms (about 30 a second) unless a rate was set.
  TimeSpan FrameInterval() const { return frameInterval_; }
  /// Time since Begin, pauses excluded.
  TimeSpan GetCurrentTime() const;

 private:
  void Tick(std::uint64_t generation);
  void ScheduleTick();
  void ApplyAll(TimeSpan time);
  void Finish();

  std::vector<std::shared_ptr<Timeline>> children_;
  std::weak_ptr<FrameworkElement> nameScope_;
  ClockState state_ = ClockState::Stopped;
  std::shared_ptr<async::Clock> clock_;
  std::weak_ptr<async::Dispatcher> dispatcher_;
  async::Clock::TimePoint started_{};
  async::Clock::TimePoint pausedAt_{};
  bool paused_ = false;
  std::uint64_t generation_ = 0;
  async::Clock::TimerId timer_ = 0;
  TimeSpan frameInterval_ = std::chrono::milliseconds(33);
};

}  // namespace tarvolin::platform::ui
