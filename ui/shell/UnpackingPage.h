// The unpacking page: see its markup (Views/UnpackingPage.xaml) for the layout; the code connects the keys.
#pragma once

#include "ui/shell/OperationPage.h"

namespace tarvolin::ui::shell {

class UnpackingPage : public OperationPage {
 public:
  static constexpr const char* PageTypeName = "Tarvolin.Views.UnpackingPage";
  UnpackingPage();
};

}  // namespace tarvolin::ui::shell
