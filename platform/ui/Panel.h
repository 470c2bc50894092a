// The base of elements that lay out a list of children (Grid, StackPanel, Canvas). A panel draws its
// Background behind the children; with no background it lets taps through where no child is.
#pragma once

#include <memory>

#include "platform/ui/Brush.h"
#include "platform/ui/FrameworkElement.h"
#include "platform/ui/UIElementCollection.h"

namespace tarvolin::platform::ui {

class Panel : public FrameworkElement {
 public:
  static const DependencyProperty* BackgroundProperty();
  std::shared_ptr<Brush> Background() const { return Get<std::shared_ptr<Brush>>(BackgroundProperty()); }
  void SetBackground(std::shared_ptr<Brush> brush) { SetValue(BackgroundProperty(), std::any(std::move(brush))); }

  UIElementCollection& Children() { return children_; }
  /// Whether the panel holds containers only for the items in view (its items control makes them).
  virtual bool IsVirtualizing() const { return false; }

 protected:
  Panel() : children_(*this) {}
  /// The children in drawing order: by Canvas.ZIndex, then by position.
  std::vector<std::shared_ptr<UIElement>> ChildrenByZIndex() const;

 private:
  friend class UIElementCollection;
  UIElementCollection children_;
};

}  // namespace tarvolin::platform::ui
