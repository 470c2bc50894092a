// How a templated control looks: a function that builds the control's visual tree. Elements named in
// the built tree become the control's template parts (Control::GetTemplateChild).
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tarvolin::platform::ui {

class Control;
class UIElement;

class ControlTemplate {
 public:
  using Factory = std::function<std::shared_ptr<UIElement>(Control& templatedParent)>;
  ControlTemplate() = default;
  explicit ControlTemplate(Factory factory, std::string targetType = {})
      : TargetType(std::move(targetType)), factory_(std::move(factory)) {}

  std::shared_ptr<UIElement> LoadContent(Control& templatedParent) const {
    return factory_ ? factory_(templatedParent) : nullptr;
  }

  std::string TargetType;

 private:
  Factory factory_;
};

}  // namespace tarvolin::platform::ui
