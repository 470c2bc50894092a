// Carries one number from one binding to another (markup keeps it in resources): bindings read and
// write its Value. Setting Value always announces it, even when the number did not change, so that
// everything bound to it is refreshed.
#pragma once

#include "ui/controls/BindableBase.h"

namespace tarvolin::ui {

class Proxy : public BindableBase {
 public:
  Proxy();
  double Value() const { return value_; }
  void SetValue(double value);

 private:
  double value_ = 0.0;
};

}  // namespace tarvolin::ui
