// The start page: the recent operations (name, type, date, size and path, with share, copy path and
// remove) and the four ways to start: pack files, pack a folder, open an archive (one file, or every
// part of a multi-part archive), and open one from the Downloads folder. Its markup creates the main
// view model and runs its initialisation each time the page is shown; the page hides the title-bar
// back button when it is loaded.
#pragma once

#include "ui/shell/LayoutPage.h"

namespace tarvolin::ui::shell {

class MainPage : public LayoutPage {
 public:
  static constexpr const char* PageTypeName = "Tarvolin.Views.MainPage";
  MainPage();

  void OnMainPageLoaded();

 private:
  // The start buttons stand in a row where it fits the page's width (which depends on the font: the
  // desktop's, or the terminal's cells) and one under the other where it would not.
  void ArrangeStartButtons();
};

}  // namespace tarvolin::ui::shell
