#include "services/banners/BannerControl.h"

#include "platform/ui/markup/XamlTypeRegistry.h"

namespace tarvolin::services::banners {

using namespace platform::ui;

namespace {
const markup::XamlRegistration<BannerControl> bannerControlType("Banner.BannerControl", [](auto& t) {
  t.Base("UserControl").Properties({&BannerControl::VisibleProperty});
});
}  // namespace

const DependencyProperty* BannerControl::VisibleProperty() {
  static auto p = DependencyProperty::Register<bool, BannerControl>(
      "Visible", true, [](DependencyObject& d, const DependencyPropertyChangedEventArgs& e) {
        static_cast<BannerControl&>(d).SetVisibility(std::any_cast<bool>(e.NewValue) ? Visibility::Visible
                                                                                     : Visibility::Collapsed);
      });
  return p;
}

BannerControl::BannerControl() = default;

}  // namespace tarvolin::services::banners
