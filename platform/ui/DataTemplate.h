// How a data item looks: a function that builds an element tree; the element receives the item as its
// DataContext where the template is used (content controls, item lists).
#pragma once

#include <functional>
#include <memory>

namespace tarvolin::platform::ui {

class UIElement;

class DataTemplate {
 public:
  using Factory = std::function<std::shared_ptr<UIElement>()>;
  DataTemplate() = default;
  explicit DataTemplate(Factory factory) : factory_(std::move(factory)) {}

  /// A new tree; null for an empty template.
  std::shared_ptr<UIElement> LoadContent() const { return factory_ ? factory_() : nullptr; }

 private:
  Factory factory_;
};

}  // namespace tarvolin::platform::ui
