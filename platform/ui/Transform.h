// Render transforms: a dependency object that yields a matrix. Elements apply their RenderTransform
// about RenderTransformOrigin after layout has placed them; layout itself never sees transforms.
#pragma once

#include "platform/ui/DependencyObject.h"
#include "platform/ui/Matrix.h"

namespace tarvolin::platform::ui {

class Transform : public DependencyObject {
 public:
  virtual Matrix Value() const = 0;
};

}  // namespace tarvolin::platform::ui
