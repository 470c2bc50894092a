/*
 * Sets up the start page: it registers the page type by name, loads the markup, then ties buttons,
 * keys and resizing to the page's methods. The constructor does all the wiring once, and it must
 * load the markup first because the buttons and panels are then looked up by name. A missing named
 * part leaves its feature unwired. After that, control comes in through events: loading hides the
 * back button, a size change lays out the start buttons again, and the about button opens its
 * panel.
 */
#include "ui/shell/MainPage.h"

#include "platform/ui/Button.h"
#include "platform/ui/Frame.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/markup/XamlTypeRegistry.h"
#include "ui/shell/KeyCommands.h"

namespace tarvolin::ui::shell {

namespace {
using namespace platform::ui;

// The lambda runs while the program's statics are initialised, so the frame knows how to make the
// page from its name before anyone navigates to it. The bool only gives that call a place to run.
const bool pageRegistered = [] {
  Frame::RegisterPageType(MainPage::PageTypeName, [] { return std::make_shared<MainPage>(); });
  return true;
}();
const markup::XamlRegistration<MainPage> mainPageType(MainPage::PageTypeName,
                                                      [](auto& t) { t.Base("Page"); });
}  // namespace

MainPage::MainPage() {
  (void)pageRegistered;
  InitializeComponent("ms-appx:///Views/MainPage.xaml");
  Loaded.Add([this](const std::any&, const RoutedEventArgs&) { OnMainPageLoaded(); });
  if (auto about = std::dynamic_pointer_cast<Button>(FindName("HamburgerButton")))
    about->Click.Add([this](const std::any&, const RoutedEventArgs&) { OpenAbout(); });
  if (auto area = FindName("StartArea"))
    area->SizeChanged.Add([this](const std::any&, const SizeChangedEventArgs&) { ArrangeStartButtons(); });
  KeyCommands::Attach(*this, {
                                 {VirtualKey::F1, false, {"HamburgerButton"}},
                                 {VirtualKey::F2, false, {"PackFilesButton"}},
                                 {VirtualKey::F3, false, {"PackFolderButton"}},
                                 {VirtualKey::F4, false, {"UnpackButton"}},
                                 {VirtualKey::F6, false, {"UnpackDownloadsButton"}},
                                 {VirtualKey::F8, false, {"ClearRecentsButton"}},
                                 {VirtualKey::Delete, false, {"RemoveButton"}},
                                 {VirtualKey::S, true, {"ShareButton"}},     // Ctrl+S
                                 {VirtualKey::P, true, {"CopyPathButton"}},  // Ctrl+P
                             });
}

// Example: three shown buttons 100 wide with spacing 10 need 300 + 2 * 10 = 320, so an area 320
// wide keeps the row and one 319 wide turns it into a column.
void MainPage::ArrangeStartButtons() {
  auto area = FindName("StartArea");
  auto panel = std::dynamic_pointer_cast<StackPanel>(FindName("StartPanel"));
  if (!area || !panel) return;
  // The buttons' own widths: a row measures them unbounded, a column within the page's width, which
  // leaves each its own width wherever the row could fit.
  double row = 0;
  int shown = 0;
  for (const auto& button : panel->Children().ToVector()) {
    if (button->Visibility() == Visibility::Collapsed) continue;
    row += button->DesiredSize().Width;
    ++shown;
  }
  // Gaps lie only between shown buttons. Without the check, a panel with none shown would get a
  // negative width.
  if (shown > 1) row += panel->Spacing() * (shown - 1);
  auto orientation = row <= area->ActualWidth() ? Orientation::Horizontal : Orientation::Vertical;
  // Set only on a real change, so a resize that keeps the arrangement does not touch the panel.
  if (panel->Orientation() != orientation) panel->SetOrientation(orientation);
}

void MainPage::OpenAbout() {
  // The panel is kept after the first opening, and later openings use the same object.
  if (!about_) about_ = std::make_unique<AboutPanel>();
  about_->Open();
}

void MainPage::OnMainPageLoaded() {
  SystemNavigationManager = &platform::ui::SystemNavigationManager::GetForCurrentView();
  SystemNavigationManager->SetAppViewBackButtonVisibility(AppViewBackButtonVisibility::Collapsed);
}

}  // namespace tarvolin::ui::shell
