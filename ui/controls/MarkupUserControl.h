// The base of the application's user controls whose layout is a markup file of the package: the
// constructor of each control calls InitializeComponent with its file, which loads it once and looks
// up the named parts the control's code uses. The control itself is no tab stop: the keyboard goes to
// the controls inside it.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/UserControl.h"

namespace tarvolin::ui {

class MarkupUserControl : public platform::ui::UserControl {
 protected:
  MarkupUserControl() { SetIsTabStop(false); }
  /// Loads `uri` ("ms-appx:///Controls/...") into this control, once.
  void InitializeComponent(const std::string& uri);
  /// The element of that name in the loaded markup, or null.
  template <typename T>
  std::shared_ptr<T> Part(const std::string& name) {
    return std::dynamic_pointer_cast<T>(FindName(name));
  }

 private:
  bool contentLoaded_ = false;
};

}  // namespace tarvolin::ui
