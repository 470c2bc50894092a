#include "ui/shell/RootControl.h"

#include <cmath>

#include "foundation/injection/Factory.h"
#include "platform/async/Tasks.h"
#include "platform/ui/ApplicationView.h"
#include "platform/ui/Button.h"
#include "platform/ui/SystemNavigationManager.h"
#include "platform/ui/Window.h"
#include "platform/ui/markup/XamlTypeRegistry.h"
#include "ui/navigation/NavigationStorableFrame.h"
#include "ui/shell/KeyCommands.h"
#include "ui/shell/LayoutPage.h"
#include "workflow/navigation/IApplicationNavigationProvider.h"
#include "workflow/viewmodels/CommonViewModel.h"
#include "workflow/viewmodels/ViewModelLocator.h"

namespace tarvolin::ui::shell {

namespace {
using namespace platform::ui;

const markup::XamlRegistration<RootControl> rootControlType("Tarvolin.Controls.RootControl",
                                                         [](auto& t) { t.Base("UserControl"); });
}  // namespace

RootControl::RootControl()
    : navigationProvider_(
          foundation::Factory::CommonFactory().GetInstance<workflow::IApplicationNavigationProvider>()) {
  InitializeComponent("ms-appx:///Controls/RootControl.xaml");
  // The containers never hold the focus themselves: Tab goes to the page's controls.
  SetIsTabStop(false);
  mediaPlayer_ = Part<MediaElement>("mediaPlayer");
  rootFrame_ = Part<ui::NavigationStorableFrame>("rootFrame");
  backButton_ = Part<Button>("BackButton");
  if (rootFrame_) rootFrame_->SetIsTabStop(false);

  auto& manager = SystemNavigationManager::GetForCurrentView();
  visibilityToken_ = manager.VisibilityChanged.Add(
      [this](const std::any&, const platform::EventArgs&) { UpdateBackButton(); });
  if (backButton_)
    backButton_->Click.Add([](const std::any&, const RoutedEventArgs&) {
      SystemNavigationManager::GetForCurrentView().RequestBack();
    });
  // Keys that reach the root from outside the page (nothing has the focus, e.g. after a dialog closed)
  // still run the page's commands, and the page's first control takes the focus for the next ones.
  KeyDown.Add([this](const std::any&, KeyRoutedEventArgs& e) {
    if (e.Handled || !rootFrame_) return;
    auto page = std::dynamic_pointer_cast<FrameworkElement>(rootFrame_->CurrentPage());
    if (!page) return;
    auto window = Window::Current();
    auto focused = window->FocusedElement();
    for (auto* element = focused.get(); element; element = element->VisualParent())
      if (element == page.get()) return;
    if (!LayoutPage::IsDialogOpen()) KeyCommands::Handle(*page, e);
    if (window->FocusedElement()) return;
    // The next keys go to an open dialog, else to the page's main list.
    auto layout = std::dynamic_pointer_cast<LayoutPage>(page);
    if (LayoutPage::IsDialogOpen() || !layout || !layout->FocusMain()) window->MoveFocus(true);
  });
  // Escape is the one back key; a dialog or a focused control that uses it marks it handled first.
  keyToken_ = KeyDown.Add([](const std::any&, KeyRoutedEventArgs& e) {
    if (e.Handled || e.Key != VirtualKey::Escape) return;
    // Escape over a dialog is the dialog's: it closes the dialog or does nothing, never leaves the page.
    if (LayoutPage::IsDialogOpen()) {
      e.Handled = true;
      return;
    }
    if (SystemNavigationManager::GetForCurrentView().AppViewBackButtonVisibility() !=
        AppViewBackButtonVisibility::Visible)
      return;
    e.Handled = SystemNavigationManager::GetForCurrentView().RequestBack();
  });
  UpdateBackButton();

  if (auto common = workflow::ViewModelLocator::Common(); common && common->IsMobileDevice()) {
    boundsToken_ = ApplicationView::GetForCurrentView().VisibleBoundsChanged.Add(
        [this](const std::any&, const platform::EventArgs&) { OnCurrentViewVisibleBoundsChanged(); });
    unloadedToken_ =
        Unloaded.Add([this](const std::any&, const RoutedEventArgs&) { OnRootControlUnloaded(); });
    backPressedToken_ = HardwareButtons::BackPressed().Add(
        [this](const std::any&, BackPressedEventArgs& e) { OnBackPressed(e); });
  }
}

RootControl::~RootControl() {
  SystemNavigationManager::GetForCurrentView().VisibilityChanged.Remove(visibilityToken_);
  if (backPressedToken_) HardwareButtons::BackPressed().Remove(backPressedToken_);
  OnRootControlUnloaded();
}

void RootControl::UpdateBackButton() {
  if (!backButton_) return;
  bool visible = SystemNavigationManager::GetForCurrentView().AppViewBackButtonVisibility() ==
                 AppViewBackButtonVisibility::Visible;
  backButton_->SetVisibility(visible ? Visibility::Visible : Visibility::Collapsed);
}

void RootControl::OnBackPressed(BackPressedEventArgs& e) {
  if (!navigationProvider_->CanGoBack()) return;
  navigationProvider_->GoBack();
  e.Handled = true;
}

void RootControl::OnCurrentViewVisibleBoundsChanged() {
  auto& view = ApplicationView::GetForCurrentView();
  auto window = Window::Current();
  double bottom = window->Bounds().Height - (view.VisibleBounds().Y + view.VisibleBounds().Height);
  SetMargin({0, 0, 0, std::round(bottom)});
}

void RootControl::OnRootControlUnloaded() {
  if (!boundsToken_) return;
  ApplicationView::GetForCurrentView().VisibleBoundsChanged.Remove(boundsToken_);
  boundsToken_ = 0;
}

}  // namespace tarvolin::ui::shell
