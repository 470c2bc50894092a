// A set of mutually exclusive visual states (a control is in at most one state of each group) and the
// state it is in now. The events tell who follows the control's look when the state changes.
#pragma once

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/EventArgs.h"
#include "platform/ui/VisualState.h"
#include "platform/ui/VisualTransition.h"

namespace tarvolin::platform::ui {

class Control;

class VisualStateChangedEventArgs : public EventArgs {
 public:
  std::shared_ptr<VisualState> OldState;
  std::shared_ptr<VisualState> NewState;
  ui::Control* Control = nullptr;
};

class VisualStateGroup : public DependencyObject {
 public:
  VisualStateGroup() = default;
  explicit VisualStateGroup(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  std::vector<std::shared_ptr<VisualState>>& States() { return states_; }
  const std::vector<std::shared_ptr<VisualState>>& States() const { return states_; }
  /// How moves between its states are animated when transitions are wanted.
  std::vector<std::shared_ptr<VisualTransition>>& Transitions() { return transitions_; }
  /// The state the group is in, or null before the first move.
  std::shared_ptr<VisualState> CurrentState() const { return current_.lock(); }

  /// Raised on the UI thread with the group (as DependencyObject*) as sender.
  Event<const std::any&, const VisualStateChangedEventArgs&> CurrentStateChanging;
  Event<const std::any&, const VisualStateChangedEventArgs&> CurrentStateChanged;

 private:
  friend class VisualStateManager;
  std::string name_;
  std::vector<std::shared_ptr<VisualState>> states_;
  std::weak_ptr<VisualState> current_;
  std::vector<std::shared_ptr<VisualTransition>> transitions_;
  // The transition playing now, if any, and its completion handler.
  std::shared_ptr<ui::Storyboard> transition_;
  EventToken transitionToken_ = 0;
};

}  // namespace tarvolin::platform::ui
