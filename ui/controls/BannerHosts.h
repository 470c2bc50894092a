// The hosts of the banner strip: BannerControl shows its strip (the part "banner") only while ads are
// active and the page wants the banner; MobileBanner hosts one strip without conditions. The strip is
// the banner service's control, reached through its "Visible" property by name, since the service sits
// above this layer. Their layout is markup ("Controls/BannerControl.xaml", "Controls/MobileBanner.xaml").
#pragma once

#include <memory>

#include "ui/controls/MarkupUserControl.h"

namespace tarvolin::ui {

class BannerControl : public MarkupUserControl {
 public:
  static const platform::ui::DependencyProperty* IsAdsActiveProperty();
  static const platform::ui::DependencyProperty* IsBannerVisibleProperty();
  BannerControl();
  bool IsAdsActive() const { return Get<bool>(IsAdsActiveProperty()); }
  void SetIsAdsActive(bool value) { Set(IsAdsActiveProperty(), value); }
  bool IsBannerVisible() const { return Get<bool>(IsBannerVisibleProperty()); }
  void SetIsBannerVisible(bool value) { Set(IsBannerVisibleProperty(), value); }
  /// Switches the strip on exactly when both flags allow it; runs at every change of either flag.
  void CheckBannerState();
  std::shared_ptr<platform::ui::FrameworkElement> Banner() const { return banner_; }

 private:
  std::shared_ptr<platform::ui::FrameworkElement> banner_;
};

class MobileBanner : public MarkupUserControl {
 public:
  MobileBanner();
  std::shared_ptr<platform::ui::FrameworkElement> Banner() const { return banner_; }

 private:
  std::shared_ptr<platform::ui::FrameworkElement> banner_;
};

}  // namespace tarvolin::ui
