#include "ui/shell/LayoutPage.h"

#include "platform/ui/ApplicationView.h"
#include "platform/ui/DesignMode.h"
#include "platform/ui/markup/XamlReader.h"

namespace tarvolin::ui::shell {

LayoutPage::LayoutPage() {
  if (!platform::ui::DesignMode::DesignModeEnabled())
    platform::ui::ApplicationView::GetForCurrentView().SetPreferredMinSize({500, 500});
}

void LayoutPage::InitializeComponent(const std::string& uri) {
  if (contentLoaded_) return;
  contentLoaded_ = true;
  platform::ui::markup::XamlReader::LoadComponent(*this, uri);
}

}  // namespace tarvolin::ui::shell
