// The unpacking page: see its markup (Views/UnpackingPage.xaml) for the layout; the code connects the keys.
#pragma once

#include <string>

#include "ui/shell/OperationPage.h"

namespace tarvolin::ui::shell {

class UnpackingPage : public OperationPage {
 public:
  static constexpr const char* PageTypeName = "Tarvolin.Views.UnpackingPage";
  UnpackingPage();

  /// The page's key line with Enter's part saying what Enter does: open a folder, or select in the
  /// selection mode.
  static std::string WithEnterMeaning(std::string line, bool selecting);
};

}  // namespace tarvolin::ui::shell
