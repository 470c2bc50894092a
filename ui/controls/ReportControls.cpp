/*
 * Registers four user controls and their dependency properties for use in markup, and runs the
 * show-and-hide cycle of the toast. Each property is created at the first call of its accessor,
 * which returns the same pointer from then on, so the markup registration and the C++ getters work
 * on one object. Setting IsShowing to true makes the toast visible and starts its timer; the tick,
 * or the control's unloading, hides it and clears the property. The other three controls only load
 * their layout.
 */
#include "ui/controls/ReportControls.h"

#include "platform/ui/Brush.h"
#include "platform/ui/markup/XamlTypeRegistry.h"
#include "ui/controls/detail/ControlSupport.h"

namespace tarvolin::ui {

using namespace platform::ui;
using platform::ICommand;
using platform::ui::markup::XamlRegistration;

namespace {
using detail::Property;

// clang-format off
const XamlRegistration<ToastMessageControl> toastMessageControlType("Tarvolin.Controls.ToastMessageControl", [](auto& t) { t.Base("UserControl").Properties({&ToastMessageControl::TextProperty, &ToastMessageControl::SymbolProperty, &ToastMessageControl::IsShowingProperty}); });
const XamlRegistration<ProgressControl> progressControlType("Tarvolin.Controls.ProgressControl", [](auto& t) { t.Base("UserControl").Properties({&ProgressControl::IsPackPageProperty, &ProgressControl::RightProgressLabelProperty, &ProgressControl::CurrentProgressProperty, &ProgressControl::StopProccessCommandProperty, &ProgressControl::StartProccessCommandProperty, &ProgressControl::IsStartedNowProperty}); });
const XamlRegistration<ProgressRingControl> progressRingControlType("Tarvolin.Controls.ProgressRingControl", [](auto& t) { t.Base("UserControl").Properties({&ProgressRingControl::IsActiveProperty}); });
const XamlRegistration<CompletedControl> completedControlType("Tarvolin.Controls.CompletedControl", [](auto& t) { t.Base("UserControl").Properties({&CompletedControl::MessageTitleProperty, &CompletedControl::MessageTextProperty, &CompletedControl::TapMessageCommandProperty}); });
// clang-format on
}  // namespace

// clang-format off
const DependencyProperty* ToastMessageControl::TextProperty() { static auto p = Property<std::string, ToastMessageControl>("Text"); return p; }
const DependencyProperty* ToastMessageControl::SymbolProperty() { static auto p = Property<std::string, ToastMessageControl>("Symbol"); return p; }
const DependencyProperty* ToastMessageControl::IsShowingProperty() {
  // Captures nothing, because the property is shared by all toasts: the instance whose value
  // changed arrives as `d`.
  static auto p = Property<bool, ToastMessageControl>("IsShowing", false, [](DependencyObject& d, const DependencyPropertyChangedEventArgs& e) {
    static_cast<ToastMessageControl&>(d).OnIsShowingChanged(std::any_cast<bool>(e.NewValue));
  });
  return p;
}
const DependencyProperty* ProgressControl::IsPackPageProperty() { static auto p = Property<bool, ProgressControl>("IsPackPage", false); return p; }
const DependencyProperty* ProgressControl::RightProgressLabelProperty() { static auto p = Property<std::string, ProgressControl>("RightProgressLabel"); return p; }
const DependencyProperty* ProgressControl::CurrentProgressProperty() { static auto p = Property<double, ProgressControl>("CurrentProgress", 0.0); return p; }
const DependencyProperty* ProgressControl::StopProccessCommandProperty() { static auto p = Property<std::shared_ptr<ICommand>, ProgressControl>("StopProccessCommand"); return p; }
const DependencyProperty* ProgressControl::StartProccessCommandProperty() { static auto p = Property<std::shared_ptr<ICommand>, ProgressControl>("StartProccessCommand"); return p; }
const DependencyProperty* ProgressControl::IsStartedNowProperty() { static auto p = Property<bool, ProgressControl>("IsStartedNow", false); return p; }
const DependencyProperty* ProgressRingControl::IsActiveProperty() { static auto p = Property<bool, ProgressRingControl>("IsActive", false); return p; }
const DependencyProperty* CompletedControl::MessageTitleProperty() { static auto p = Property<std::string, CompletedControl>("MessageTitle"); return p; }
const DependencyProperty* CompletedControl::MessageTextProperty() { static auto p = Property<std::string, CompletedControl>("MessageText"); return p; }
const DependencyProperty* CompletedControl::TapMessageCommandProperty() { static auto p = Property<std::shared_ptr<ICommand>, CompletedControl>("TapMessageCommand"); return p; }
// clang-format on

ToastMessageControl::ToastMessageControl() {
  // Set before anything can start the timer, since OnIsShowingChanged starts it without giving an
  // interval.
  timer_.SetInterval(ShowTime);
  InitializeComponent("ms-appx:///Controls/ToastMessageControl.xaml");
  Loaded.Add([this](const std::any&, const RoutedEventArgs&) {
    // A zero token means that no handler is attached. A second Loaded without an Unloaded in
    // between therefore adds no second handler.
    if (!tickToken_) tickToken_ = timer_.Tick.Add([this] { TimerOnTick(); });
  });
  Unloaded.Add([this](const std::any&, const RoutedEventArgs&) {
    timer_.Tick.Remove(tickToken_);
    // Back to zero, so that the next Loaded attaches the tick handler again.
    tickToken_ = 0;
    // A toast that leaves the page is over: it does not come back showing with the page.
    timer_.Stop();
    if (IsShowing()) {
      SetVisibility(Visibility::Collapsed);
      // This runs OnIsShowingChanged again, which ignores false; that is why the control is
      // collapsed separately above.
      SetIsShowing(false);
    }
  });
}

// Acts on true only. The two places here that clear the property, TimerOnTick and the Unloaded
// handler, collapse the control themselves.
void ToastMessageControl::OnIsShowingChanged(bool showing) {
  if (!showing) return;
  SetVisibility(Visibility::Visible);
  timer_.Start();
}

// Ends one showing. A dispatcher timer keeps ticking until it is stopped, so it is stopped first.
// Clearing IsShowing makes the next true a change of value again, which is what shows the toast
// another time.
void ToastMessageControl::TimerOnTick() {
  timer_.Stop();
  SetVisibility(Visibility::Collapsed);
  SetIsShowing(false);
}

ProgressControl::ProgressControl() { InitializeComponent("ms-appx:///Controls/ProgressControl.xaml"); }
ProgressRingControl::ProgressRingControl() {
  InitializeComponent("ms-appx:///Controls/ProgressRingControl.xaml");
}
CompletedControl::CompletedControl() { InitializeComponent("ms-appx:///Controls/CompletedControl.xaml"); }

}  // namespace tarvolin::ui
