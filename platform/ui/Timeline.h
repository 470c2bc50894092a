// The timing shared by storyboards and animations: when a timeline starts inside its storyboard
// (BeginTime), how long one run takes (Duration; automatic = the natural length, one second for a
// from/to animation), whether it plays backwards after (AutoReverse) and how often (RepeatBehavior),
// and what happens at the end (FillBehavior: hold the last value, or drop it). Animations also name
// what they animate: a target object (or a name looked up when the storyboard begins) and a property.
#pragma once

#include <any>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Event.h"
#include "platform/core/EventArgs.h"
#include "platform/ui/DependencyObject.h"

namespace tarvolin::platform::ui {

using TimeSpan = std::chrono::nanoseconds;

enum class FillBehavior { HoldEnd = 0, Stop = 1 };

struct RepeatBehavior {
  bool Forever = false;
  double Count = 1;
  friend bool operator==(const RepeatBehavior&, const RepeatBehavior&) = default;
  static RepeatBehavior Times(double count) { return {false, count}; }
  static RepeatBehavior ForeverBehavior() { return {true, 1}; }
};

class Timeline : public DependencyObject {
 public:
  static const DependencyProperty* BeginTimeProperty();
  static const DependencyProperty* DurationProperty();
  static const DependencyProperty* AutoReverseProperty();
  static const DependencyProperty* RepeatBehaviorProperty();
  static const DependencyProperty* FillBehaviorProperty();

  TimeSpan BeginTime() const { return Get<TimeSpan>(BeginTimeProperty()); }
  void SetBeginTime(TimeSpan value) { Set(BeginTimeProperty(), value); }
  /// Empty = automatic.
  std::optional<TimeSpan> Duration() const { return Get<std::optional<TimeSpan>>(DurationProperty()); }
  void SetDuration(std::optional<TimeSpan> value) { Set(DurationProperty(), value); }
  bool AutoReverse() const { return Get<bool>(AutoReverseProperty()); }
  void SetAutoReverse(bool value) { Set(AutoReverseProperty(), value); }
  ui::RepeatBehavior RepeatBehavior() const { return Get<ui::RepeatBehavior>(RepeatBehaviorProperty()); }
  void SetRepeatBehavior(ui::RepeatBehavior value) { Set(RepeatBehaviorProperty(), value); }
  ui::FillBehavior FillBehavior() const { return Get<ui::FillBehavior>(FillBehaviorProperty()); }
  void SetFillBehavior(ui::FillBehavior value) { Set(FillBehaviorProperty(), value); }

  /// The length of one forward run.
  virtual TimeSpan NaturalDuration() const;
  /// BeginTime plus every run (forward and back, all repeats); empty when it repeats for ever.
  std::optional<TimeSpan> TotalDuration() const;

  /// Raised on the UI thread, with the timeline (as DependencyObject*) as sender, when a storyboard
  /// has played to its end (not when it was stopped).
  Event<const std::any&, const EventArgs&> Completed;

  // --- what an animation animates ---
  std::shared_ptr<DependencyObject> Target() const { return target_.lock(); }
  const std::string& TargetName() const { return targetName_; }
  const DependencyProperty* TargetPropertyId() const { return targetProperty_; }

 protected:
  /// Where one run is at `localTime` (time since BeginTime): 0 to 1, with reversal and repeats; the
  /// end state once all runs are over.
  double Progress(TimeSpan localTime) const;

 private:
  friend class Storyboard;
  std::weak_ptr<DependencyObject> target_;
  std::string targetName_;
  const DependencyProperty* targetProperty_ = nullptr;
};

}  // namespace tarvolin::platform::ui
