// The start page: the recent operations (name, type, date, size and path, with share, copy path and
// remove) and the four ways to start: pack files, pack a folder, open an archive (one file, or every
// part of a multi-part archive), and open one from the Downloads folder. Its markup creates the main
// view model and runs its initialisation each time the page is shown; the page hides the title-bar
// back button when it is loaded.
#pragma once

#include <memory>

#include "ui/shell/AboutPanel.h"
#include "ui/shell/LayoutPage.h"

namespace tarvolin::ui::shell {

class MainPage : public LayoutPage {
 public:
  static constexpr const char* PageTypeName = "Tarvolin.Views.MainPage";
  MainPage();

  void OnMainPageLoaded();
  /// The about panel, made when first opened (F1 or its button).
  AboutPanel* About() const { return about_.get(); }

 private:
  // The start buttons stand in a row where it fits the page's width (which depends on the font: the
  // desktop's, or the terminal's cells) and one under the other where it would not.
  void ArrangeStartButtons();
  void OpenAbout();

  std::unique_ptr<AboutPanel> about_;
};

}  // namespace tarvolin::ui::shell
