#include "ui/shell/LayoutPage.h"

#include "platform/async/Dispatcher.h"
#include "platform/ui/ApplicationView.h"
#include "platform/ui/DesignMode.h"
#include "platform/ui/InputEventArgs.h"
#include "platform/ui/ItemsControl.h"
#include "platform/ui/ListViewItem.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Popup.h"
#include "platform/ui/VisualTreeHelper.h"
#include "platform/ui/Window.h"
#include "platform/ui/markup/XamlReader.h"

namespace tarvolin::ui::shell {

namespace {
using namespace platform::ui;

bool IsInside(const UIElement* element, const UIElement* scope) {
  for (auto* e = element; e; e = e->VisualParent())
    if (e == scope) return true;
  return false;
}

bool HoldsFocusable(UIElement& element) {
  if (element.Visibility() == Visibility::Collapsed) return false;
  if (element.IsFocusable()) return true;
  for (std::size_t i = 0; i < element.VisualChildrenCount(); ++i)
    if (auto child = element.VisualChild(i); child && HoldsFocusable(*child)) return true;
  return false;
}

ListViewItem* EnclosingItem(UIElement* element) {
  for (auto* e = element; e; e = e->VisualParent())
    if (auto item = dynamic_cast<ListViewItem*>(e)) return item;
  return nullptr;
}

// The next (or previous) entry of the list that holds `item` that can take the focus.
bool FocusSiblingItem(ListViewItem& item, bool forward) {
  auto* panel = item.VisualParent();
  if (!panel) return false;
  std::size_t count = panel->VisualChildrenCount();
  std::size_t at = 0;
  while (at < count && panel->VisualChild(at).get() != &item) ++at;
  if (at == count) return false;
  for (std::size_t i = at; forward ? i + 1 < count : i > 0;) {
    i = forward ? i + 1 : i - 1;
    auto sibling = panel->VisualChild(i);
    if (sibling && sibling->Focus(FocusState::Keyboard)) return true;
  }
  return false;
}
}  // namespace

LayoutPage::LayoutPage() {
  if (!platform::ui::DesignMode::DesignModeEnabled())
    platform::ui::ApplicationView::GetForCurrentView().SetPreferredMinSize({500, 500});
  // Where every button shows its key and a pointer does the rest (the desktop window), the page's
  // line of keys ("StatusBar") would only repeat the buttons.
  if (!platform::ui::ApplicationView::GetForCurrentView().ShowsKeyLine())
    Loaded.Add([this](const std::any&, const RoutedEventArgs&) {
      if (auto line = FindName("StatusBar")) line->SetVisibility(Visibility::Collapsed);
    });
  SetIsTabStop(false);
  // Keys reach the focused element and bubble up from there, so a shown page takes the focus: its
  // keys work at once, without a click or Tab first. The focus goes into the page itself, never to
  // the title bar's back button, so Enter never leaves the page by surprise.
  Loaded.Add([this](const std::any&, const RoutedEventArgs&) {
    auto window = Window::Current();
    if (!window || IsInside(window->FocusedElement().get(), this)) return;
    if (!FocusMain()) window->MoveFocus(true);
  });
  KeyDown.Add([this](const std::any&, KeyRoutedEventArgs& e) { OnArrowKey(e); });
  // The focused element can leave the page (a list shows another folder, a button hides): the page
  // takes the focus back at once, so the keys never land on the title bar or nowhere.
  // Likewise, the main list's first entries take the focus when they appear in an empty list.
  LayoutUpdated.Add([this](const std::any&, const platform::EventArgs&) {
    auto window = Window::Current();
    if (!window || !IsLive()) return;
    bool hadEntries = mainListHasEntries_;
    auto list = mainListName_.empty() ? nullptr : std::dynamic_pointer_cast<ItemsControl>(FindName(mainListName_));
    auto panel = list ? list->ItemsPanelRoot() : nullptr;
    mainListHasEntries_ = panel && panel->VisualChildrenCount() > 0;
    if (IsDialogOpen()) return;  // a dialog keeps the focus while it is open
    auto focused = window->FocusedElement();
    if (focused && !(mainListHasEntries_ && !hadEntries && !IsInside(focused.get(), list.get()))) return;
    // Outside the layout pass, so the moved focus mark is drawn in the next frame.
    auto dispatcher = platform::async::Dispatcher::ForCurrentThread();
    if (!dispatcher) return;
    std::weak_ptr<DependencyObject> weak = SharedFromThis();
    dispatcher->Post([weak] {
      auto self = std::static_pointer_cast<LayoutPage>(weak.lock());
      if (self && self->IsLive()) self->FocusMain();
    });
  });
}

bool LayoutPage::IsDialogOpen() {
  auto window = Window::Current();
  if (!window) return false;
  for (const auto& popup : VisualTreeHelper::GetOpenPopups(*window))
    if (auto child = popup->Child(); child && HoldsFocusable(*child)) return true;
  return false;
}

bool LayoutPage::FocusFirstIn(UIElement& scope) {
  if (scope.Visibility() == Visibility::Collapsed) return false;
  if (scope.IsFocusable() && scope.Focus(FocusState::Keyboard)) return true;
  for (std::size_t i = 0; i < scope.VisualChildrenCount(); ++i)
    if (auto child = scope.VisualChild(i); child && FocusFirstIn(*child)) return true;
  return false;
}

bool LayoutPage::FocusMain() {
  if (!mainListName_.empty())
    if (auto list = std::dynamic_pointer_cast<ItemsControl>(FindName(mainListName_)))
      if (auto panel = list->ItemsPanelRoot(); panel && FocusFirstIn(*panel)) return true;
  return FocusFirstIn(*this);
}

void LayoutPage::OnArrowKey(KeyRoutedEventArgs& e) {
  if (e.Handled || (e.Key != VirtualKey::Up && e.Key != VirtualKey::Down)) return;
  if (e.Modifiers != VirtualKeyModifiers::None) return;
  auto window = Window::Current();
  if (!window) return;
  bool forward = e.Key == VirtualKey::Down;
  if (auto* item = EnclosingItem(window->FocusedElement().get())) {
    // Within a list the arrows stay on its entries; at its ends they stop.
    FocusSiblingItem(*item, forward);
    e.Handled = true;
    return;
  }
  e.Handled = window->MoveFocus(forward);
}

void LayoutPage::InitializeComponent(const std::string& uri) {
  if (contentLoaded_) return;
  contentLoaded_ = true;
  platform::ui::markup::XamlReader::LoadComponent(*this, uri);
}

}  // namespace tarvolin::ui::shell
