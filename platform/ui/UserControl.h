// A control made of other elements: Content is its single child. The application's own controls and
// pages derive from it and build their content in their constructors.
#pragma once

#include <memory>

#include "platform/ui/Control.h"

namespace tarvolin::platform::ui {

class UserControl : public Control {
 public:
  UserControl() = default;
  static const DependencyProperty* ContentProperty();
  std::shared_ptr<UIElement> Content() const { return Get<std::shared_ptr<UIElement>>(ContentProperty()); }
  void SetContent(std::shared_ptr<UIElement> content) { SetValue(ContentProperty(), std::any(std::move(content))); }
};

}  // namespace tarvolin::platform::ui
