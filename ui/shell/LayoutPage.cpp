#include "ui/shell/LayoutPage.h"

#include "platform/ui/ApplicationView.h"
#include "platform/ui/DesignMode.h"
#include "platform/ui/Window.h"
#include "platform/ui/markup/XamlReader.h"

namespace tarvolin::ui::shell {

LayoutPage::LayoutPage() {
  if (!platform::ui::DesignMode::DesignModeEnabled())
    platform::ui::ApplicationView::GetForCurrentView().SetPreferredMinSize({500, 500});
  SetIsTabStop(false);
  // Keys reach the focused element and bubble up from there, so a shown page takes the focus: its
  // keys work at once, without a click or Tab first.
  Loaded.Add([this](const std::any&, const platform::ui::RoutedEventArgs&) {
    auto window = platform::ui::Window::Current();
    auto focused = window->FocusedElement();
    for (auto* e = focused.get(); e; e = e->VisualParent())
      if (e == this) return;
    window->MoveFocus(true);
  });
}

void LayoutPage::InitializeComponent(const std::string& uri) {
  if (contentLoaded_) return;
  contentLoaded_ = true;
  platform::ui::markup::XamlReader::LoadComponent(*this, uri);
}

}  // namespace tarvolin::ui::shell
