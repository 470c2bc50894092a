// Picks the look of the about flyout each time it opens, by the window's width: the narrow style
// ("SnapAboutFlyoutStyle") below SnapWidth, the regular one ("AboutFlyoutStyle") from it on, both from
// the application's resources. Attached to the button that opens the flyout; a button without a flyout
// when the behavior attaches is left alone.
#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Flyout.h"
#include "ui/behaviors/Behavior.h"

namespace tarvolin::ui {

class AboutMarginBehavior : public TypedBehavior<platform::ui::Button> {
 public:
  static constexpr double SnapWidth = 550;
  ~AboutMarginBehavior() override;

 protected:
  void OnAttached() override;
  void OnDetaching() override;

 private:
  void OnFlyoutOpened(platform::ui::Flyout& flyout);
  std::weak_ptr<platform::ui::Flyout> flyout_;
  platform::EventToken token_ = 0;
};

}  // namespace tarvolin::ui
