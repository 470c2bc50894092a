/*
 * Checks how the two hosts switch the strip inside them. One host shows its strip only when two
 * flags, ads active and banner wanted, are both on; the mobile host leaves its strip on from the
 * start. No banner server is set up, so the strip's Visible() flag carries the result while its
 * Visibility stays collapsed.
 */
#include <gtest/gtest.h>

#include "services/banners/BannerControl.h"
#include "tests/support/UiTestSupport.h"
#include "ui/controls/BannerHosts.h"

namespace tarvolin::services::banners {
namespace {

using namespace platform::ui;

class BannerHostTest : public ::testing::Test {
 protected:
  testing::UiTestScope ui;
};

TEST_F(BannerHostTest, TheHostShowsItsStripOnlyWhileAdsAreActiveAndTheBannerIsWanted) {
  // `ui::` finds the namespace although the fixture has a member `ui`, because lookup before `::`
  // skips objects. Plain BannerControl below is the strip.
  auto host = std::make_shared<ui::BannerControl>();
  auto strip = std::dynamic_pointer_cast<BannerControl>(host->FindName("banner"));
  ASSERT_NE(strip, nullptr);
  ASSERT_EQ(host->Banner(), strip);
  ui.window->SetContent(host);
  ui.Pump();
  EXPECT_TRUE(strip->Visible()) << "no flag is applied at construction: the strip keeps its default";
  EXPECT_EQ(strip->Visibility(), Visibility::Collapsed) << "no banner server: nothing to show";
  host->CheckBannerState();
  EXPECT_FALSE(strip->Visible()) << "applied, the defaults (ads not active) switch the strip off";
  struct Step {
    bool adsActive, bannerVisible, shown;
  };
  // The sequence returns to both flags on after a switch-off, then turns off through the ads flag
  // alone.
  for (auto [adsActive, bannerVisible, shown] :
       {Step{true, true, true}, Step{true, false, false}, Step{false, false, false}, Step{false, true, false},
        Step{true, true, true}, Step{false, true, false}}) {
    host->SetIsAdsActive(adsActive);
    host->SetIsBannerVisible(bannerVisible);
    EXPECT_EQ(strip->Visible(), shown) << adsActive << bannerVisible;
    if (!shown) {
      EXPECT_EQ(strip->Visibility(), Visibility::Collapsed);
    }
  }
}

TEST_F(BannerHostTest, TheMobileHostKeepsItsStripOn) {
  auto host = std::make_shared<ui::MobileBanner>();
  auto strip = std::dynamic_pointer_cast<BannerControl>(host->Banner());
  ASSERT_NE(strip, nullptr);
  EXPECT_TRUE(strip->Visible());
}

}  // namespace
}  // namespace tarvolin::services::banners
