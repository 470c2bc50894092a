// The base of the application's pages: it asks the window for the smallest size the pages are laid
// out for, and keeps the view's system navigation manager once a page has taken it.
#pragma once

#include <string>

#include "platform/ui/Page.h"
#include "platform/ui/SystemNavigationManager.h"

namespace tarvolin::ui::shell {

class LayoutPage : public platform::ui::Page {
 public:
  LayoutPage();

 protected:
  /// Loads the page's markup ("ms-appx:///Views/...") once.
  void InitializeComponent(const std::string& uri);
  template <typename T>
  std::shared_ptr<T> Part(const std::string& name) {
    return std::dynamic_pointer_cast<T>(FindName(name));
  }

  platform::ui::SystemNavigationManager* SystemNavigationManager = nullptr;

 private:
  bool contentLoaded_ = false;
};

}  // namespace tarvolin::ui::shell
