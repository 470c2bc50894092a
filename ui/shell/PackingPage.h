// The packing page: see its markup (Views/PackingPage.xaml) for the layout; the code connects the keys.
#pragma once

#include "ui/shell/OperationPage.h"

namespace tarvolin::ui::shell {

class PackingPage : public OperationPage {
 public:
  static constexpr const char* PageTypeName = "Tarvolin.Views.PackingPage";
  PackingPage();
};

}  // namespace tarvolin::ui::shell
