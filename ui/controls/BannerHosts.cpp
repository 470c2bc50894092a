/*
 * Loads the markup of the two banner hosts and, for BannerControl, passes the combined flags on to
 * the strip. Both flags share one change callback, which leads to CheckBannerState; that finds the
 * strip's "Visible" property through the type registry at run time.
 */
#include "ui/controls/BannerHosts.h"

#include "platform/ui/markup/XamlTypeRegistry.h"

namespace tarvolin::ui {

using namespace platform::ui;
using platform::ui::markup::XamlRegistration;
using platform::ui::markup::XamlTypeRegistry;

namespace {
void OnFlagChanged(DependencyObject& d, const DependencyPropertyChangedEventArgs&) {
  static_cast<BannerControl&>(d).CheckBannerState();
}

// clang-format off
const XamlRegistration<BannerControl> bannerControlType("Tarvolin.Controls.BannerControl", [](auto& t) { t.Base("UserControl").Properties({&BannerControl::IsAdsActiveProperty, &BannerControl::IsBannerVisibleProperty}); });
const XamlRegistration<MobileBanner> mobileBannerType("Tarvolin.Controls.MobileBanner", [](auto& t) { t.Base("UserControl"); });
// clang-format on
}  // namespace

const DependencyProperty* BannerControl::IsAdsActiveProperty() {
  static auto p = DependencyProperty::Register<bool, BannerControl>("IsAdsActive", false, &OnFlagChanged);
  return p;
}
const DependencyProperty* BannerControl::IsBannerVisibleProperty() {
  // Starts true while IsAdsActive starts false, so turning ads on is enough to show the strip
  // unless the page opted out.
  static auto p = DependencyProperty::Register<bool, BannerControl>("IsBannerVisible", true, &OnFlagChanged);
  return p;
}

BannerControl::BannerControl() {
  InitializeComponent("ms-appx:///Controls/BannerControl.xaml");
  banner_ = Part<FrameworkElement>("banner");
  // No flag is applied here: the strip keeps its own default until a flag changes, or the page that
  // places the host applies both (CheckBannerState).
}

void BannerControl::CheckBannerState() {
  // Markup without the part leaves nothing to switch.
  if (!banner_) return;
  // The cast matters because std::any keeps the exact static type it is given.
  auto type = XamlTypeRegistry::TypeOf(std::any(std::static_pointer_cast<DependencyObject>(banner_)));
  auto visible = type ? type->FindMember("Visible") : nullptr;
  // A strip whose type is unregistered or has no such property is left alone.
  if (visible && visible->Property) banner_->SetValue(visible->Property, IsAdsActive() && IsBannerVisible());
}

MobileBanner::MobileBanner() {
  InitializeComponent("ms-appx:///Controls/MobileBanner.xaml");
  banner_ = Part<FrameworkElement>("banner");
}

}  // namespace tarvolin::ui
