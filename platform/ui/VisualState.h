// One named look of a control (a visual state) and the storyboard that produces it.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/DependencyObject.h"
#include "platform/ui/Storyboard.h"

namespace tarvolin::platform::ui {

class VisualState : public DependencyObject {
 public:
  VisualState() = default;
  explicit VisualState(std::string name, std::shared_ptr<ui::Storyboard> storyboard = nullptr)
      : name_(std::move(name)), storyboard_(std::move(storyboard)) {}
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  /// May be null: a state without animation.
  std::shared_ptr<ui::Storyboard> Storyboard() const { return storyboard_; }
  void SetStoryboard(std::shared_ptr<ui::Storyboard> storyboard) { storyboard_ = std::move(storyboard); }

 private:
  std::string name_;
  std::shared_ptr<ui::Storyboard> storyboard_;
};

}  // namespace tarvolin::platform::ui
