// The banner strip that pages host: so far only the switch the hosts use. Visible shows or hides the
// strip; the banners themselves, their rotation and their metrics come with the banner service.
#pragma once

#include "platform/ui/UserControl.h"

namespace tarvolin::services::banners {

class BannerControl : public platform::ui::UserControl {
 public:
  static const platform::ui::DependencyProperty* VisibleProperty();
  BannerControl();
  bool Visible() const { return Get<bool>(VisibleProperty()); }
  void SetVisible(bool value) { Set(VisibleProperty(), value); }
};

}  // namespace tarvolin::services::banners
