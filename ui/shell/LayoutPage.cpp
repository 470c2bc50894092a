#include "ui/shell/LayoutPage.h"

#include "platform/async/Dispatcher.h"
#include "platform/ui/ApplicationView.h"
#include "platform/ui/DesignMode.h"
#include "platform/ui/InputEventArgs.h"
#include "platform/ui/ItemsControl.h"
#include "platform/ui/ListViewItem.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Popup.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/VisualTreeHelper.h"
#include "platform/ui/Window.h"
#include "platform/ui/markup/XamlReader.h"
#include "ui/controls/AnimatedControls.h"
#include "ui/dialogs/NotificationDialog.h"
#include "ui/controls/BannerHosts.h"

namespace tarvolin::ui::shell {

namespace {
using namespace platform::ui;

bool IsInside(const UIElement* element, const UIElement* scope) {
  for (auto* e = element; e; e = e->VisualParent())
    if (e == scope) return true;
  return false;
}

ListViewItem* EnclosingItem(UIElement* element) {
  for (auto* e = element; e; e = e->VisualParent())
    if (auto item = dynamic_cast<ListViewItem*>(e)) return item;
  return nullptr;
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
    if (IsDialogOpen()) return;  // the dialog keeps the keys; the page takes them once it closed
    if (!FocusMain()) window->MoveFocus(true);
  });
  KeyDown.Add([this](const std::any&, KeyRoutedEventArgs& e) { OnArrowKey(e); });
  // The focused element can leave the page (a list shows another folder, a button hides): the page
  // takes the focus back at once, so the keys never land on the title bar or nowhere.
  // Likewise, the main list's first entries take the focus when they appear in an empty list.
  LayoutUpdated.Add([this](const std::any&, const platform::EventArgs&) {
    auto window = Window::Current();
    if (!window || !IsLive()) return;
    FollowDialogKeys();
    bool hadEntries = mainListHasEntries_;
    auto list = mainListName_.empty() ? nullptr : Part<ItemsControl>(mainListName_);
    auto panel = list ? list->ItemsPanelRoot() : nullptr;
    mainListHasEntries_ = panel && panel->VisualChildrenCount() > 0;
    if (IsDialogOpen()) return;  // a dialog keeps the focus while it is open
    auto focused = window->FocusedElement();
    if (focused && !(mainListHasEntries_ && !hadEntries && !IsInside(focused.get(), list.get()))) return;
    // Outside the layout pass, so the moved focus mark is drawn in the next frame.
    auto dispatcher = platform::async::Dispatcher::ForCurrentThread();
    if (!dispatcher) return;
    std::weak_ptr<DependencyObject> weak = SharedFromThis();
    std::weak_ptr<DependencyObject> weakList = list ? list->SharedFromThis() : nullptr;
    bool lost = focused == nullptr;
    dispatcher->Post([weak, weakList, lost] {
      auto self = std::static_pointer_cast<LayoutPage>(weak.lock());
      if (!self || !self->IsLive()) return;
      // The focus may have found its place meanwhile (a list that scrolled to a far entry dropped
      // the row that had it, then focused the entry it scrolled to): it stays there.
      auto now = Window::Current() ? Window::Current()->FocusedElement() : nullptr;
      auto list = std::dynamic_pointer_cast<UIElement>(weakList.lock());
      if (now && ((lost && IsInside(now.get(), self.get())) || (list && IsInside(now.get(), list.get())))) return;
      self->FocusMain();
    });
  });
}

std::string LayoutPage::PageKeys() {
  if (!pageKeysRead_) {
    auto keys = Part<TextBlock>("KeysText");
    pageKeys_ = keys ? keys->Text() : std::string();
    pageKeysRead_ = true;
  }
  return pageKeys_;
}

void LayoutPage::SetPageKeys(std::string text) {
  pageKeys_ = std::move(text);
  pageKeysRead_ = true;
  if (shownDialogKeys_) return;
  if (auto keys = Part<TextBlock>("KeysText")) keys->SetText(pageKeys_);
}

void LayoutPage::FollowDialogKeys() {
  // Keys behind a dialog do nothing, so the line does not offer them. A notice is closed only by its
  // button, so Esc is not offered there.
  static const std::string dialogKeys = "Tab/arrows move · Enter press · Esc close · Ctrl+Q quit";
  static const std::string noticeKeys = "Tab/arrows move · Enter press · Ctrl+Q quit";
  auto window = Window::Current();
  auto scope = window ? window->FocusScope() : nullptr;
  const std::string* wanted = nullptr;
  if (scope) wanted = dynamic_cast<NotificationDialog*>(scope.get()) ? &noticeKeys : &dialogKeys;
  if (wanted == shownDialogKeys_) return;
  auto keys = Part<TextBlock>("KeysText");
  if (!keys) return;
  std::string page = PageKeys();
  shownDialogKeys_ = wanted;
  keys->SetText(wanted ? *wanted : page);
}

bool LayoutPage::IsDialogOpen() {
  auto window = Window::Current();
  return window && window->FocusScope() != nullptr;
}

bool LayoutPage::PressEscapeInDialog() {
  auto window = Window::Current();
  auto scope = window ? window->FocusScope() : nullptr;
  if (!scope) return false;
  // As with a key typed while the focus was left behind the dialog, the focus goes into it first.
  if (!IsInside(window->FocusedElement().get(), scope.get())) window->MoveFocus(true);
  window->RaiseKeyPress(VirtualKey::Escape);
  return true;
}

bool LayoutPage::FocusFirstIn(UIElement& scope) {
  if (scope.Visibility() == Visibility::Collapsed) return false;
  // A page never hands its focus to an advertisement on its own: Enter there would open the banner's
  // target. Banners take the focus by Tab or a click only.
  if (dynamic_cast<tarvolin::ui::BannerControl*>(&scope) || dynamic_cast<tarvolin::ui::AdsAnimationControl*>(&scope))
    return false;
  if (scope.IsFocusable() && scope.Focus(FocusState::Keyboard)) return true;
  for (std::size_t i = 0; i < scope.VisualChildrenCount(); ++i)
    if (auto child = scope.VisualChild(i); child && FocusFirstIn(*child)) return true;
  return false;
}

std::shared_ptr<FrameworkElement> LayoutPage::FindPart(FrameworkElement& scope, const std::string& path) {
  std::shared_ptr<FrameworkElement> element;
  FrameworkElement* inside = &scope;
  for (std::size_t start = 0; inside;) {
    auto dot = path.find('.', start);
    element = inside->FindName(path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (!element || dot == std::string::npos) break;
    inside = element.get();
    start = dot + 1;
  }
  return element;
}

bool LayoutPage::FocusMain() {
  // After a dialog, the element that had the focus before it takes it again.
  if (auto window = Window::Current(); window && window->ReturnFocus()) return true;
  if (!mainListName_.empty())
    if (auto list = Part<ItemsControl>(mainListName_))
      if (auto panel = list->ItemsPanelRoot(); panel && FocusFirstIn(*panel)) return true;
  return FocusFirstIn(*this);
}

void LayoutPage::OnArrowKey(KeyRoutedEventArgs& e) {
  if (e.Handled || (e.Key != VirtualKey::Up && e.Key != VirtualKey::Down)) return;
  if (e.Modifiers != VirtualKeyModifiers::None) return;
  auto window = Window::Current();
  if (!window) return;
  bool forward = e.Key == VirtualKey::Down;
  if (EnclosingItem(window->FocusedElement().get())) {
    // Within a list the list moves the focus through its entries; at its ends they stop.
    e.Handled = true;
    return;
  }
  e.Handled = window->MoveFocus(forward);
}

void LayoutPage::InitializeComponent(const std::string& uri) {
  if (contentLoaded_) return;
  contentLoaded_ = true;
  platform::ui::markup::XamlReader::LoadComponent(*this, uri);
  SetUpAdPlaces();
}

void LayoutPage::SetUpAdPlaces() {
  // A terminal draws a picture as a shaded block: there the places stay collapsed and the strips ask
  // for nothing.
  bool active = ApplicationView::GetForCurrentView().DrawsPictures();
  for (const char* name : {"TopWideBanner", "BottomWideBanner"})
    if (auto host = Part<tarvolin::ui::BannerControl>(name)) {
      host->SetIsAdsActive(active);
      host->CheckBannerState();
      host->SetVisibility(active ? Visibility::Visible : Visibility::Collapsed);
    }
  for (const char* name : {"AdsProAnimationControl", "AdsFullAnimationControl"})
    if (auto panel = Part<tarvolin::ui::AdsAnimationControl>(name)) {
      panel->SetVisibility(active ? Visibility::Visible : Visibility::Collapsed);
      panel->SetIsVisible(active);
    }
}

}  // namespace tarvolin::ui::shell
