// A visual state's condition on the window's size: the state applies while the window is at least
// MinWindowWidth wide and MinWindowHeight high. Among the states of a group whose triggers all hold,
// the most demanding one (widest, then highest) is the one shown. The element that holds the groups
// follows the window from when it is loaded until it is unloaded.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/DependencyObject.h"

namespace tarvolin::platform::ui {
class FrameworkElement;
class VisualState;
}  // namespace tarvolin::platform::ui

namespace tarvolin::platform::ui::markup {

class AdaptiveTrigger : public DependencyObject {
 public:
  static const DependencyProperty* MinWindowWidthProperty();
  static const DependencyProperty* MinWindowHeightProperty();
  double MinWindowWidth() const { return Get<double>(MinWindowWidthProperty()); }
  void SetMinWindowWidth(double value) { Set(MinWindowWidthProperty(), value); }
  double MinWindowHeight() const { return Get<double>(MinWindowHeightProperty()); }
  void SetMinWindowHeight(double value) { Set(MinWindowHeightProperty(), value); }
};

using StateTriggers = std::vector<std::shared_ptr<AdaptiveTrigger>>;

class AdaptiveStates {
 public:
  /// The triggers of a state (empty when it has none).
  static const StateTriggers& TriggersOf(const VisualState& state);
  static void AddTrigger(VisualState& state, std::shared_ptr<AdaptiveTrigger> trigger);
  /// Makes `host` (the element holding visual-state groups) follow the window's size when any of
  /// its states has triggers; does nothing otherwise.
  static void Follow(FrameworkElement& host);
  /// Moves the control owning `host` to the states whose triggers hold for a window of that size.
  static void Evaluate(FrameworkElement& host, double width, double height);
};

}  // namespace tarvolin::platform::ui::markup
