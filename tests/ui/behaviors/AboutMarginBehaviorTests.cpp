/*
 * Checks that AboutMarginBehavior chooses a flyout's presenter style from the window width when
 * the flyout opens. The fixture puts two empty styles into the application resources, and the
 * tests compare pointers to see which one was taken. The behavior is attached through the button's
 * Interaction collection, follows the flyout the button has at that moment, and lets go when the
 * collection is cleared.
 */
#include <gtest/gtest.h>

#include "platform/ui/Style.h"
#include "platform/ui/markup/XamlReader.h"
#include "tests/support/UiTestSupport.h"
#include "ui/behaviors/AboutMarginBehavior.h"

namespace tarvolin::ui {
namespace {

using namespace platform::ui;

// Members are initialised in declaration order, so the UI scope exists before the application
// resources are fetched. The styles go into that shared dictionary and are taken out again by the
// destructor.
class AboutMarginBehaviorTest : public ::testing::Test {
 protected:
  AboutMarginBehaviorTest() {
    resources->Insert("SnapAboutFlyoutStyle", std::any(snap));
    resources->Insert("AboutFlyoutStyle", std::any(regular));
  }
  ~AboutMarginBehaviorTest() override {
    resources->Remove("SnapAboutFlyoutStyle");
    resources->Remove("AboutFlyoutStyle");
  }
  testing::UiTestScope ui;
  std::shared_ptr<ResourceDictionary> resources = markup::XamlResources::Application();
  std::shared_ptr<Style> snap = std::make_shared<Style>();
  std::shared_ptr<Style> regular = std::make_shared<Style>();
};

TEST_F(AboutMarginBehaviorTest, TheAboutFlyoutTakesTheNarrowLookBelow550Wide) {
  auto button = std::make_shared<Button>("About");
  auto flyout = std::make_shared<Flyout>();
  button->SetFlyout(flyout);
  ui.window->SetContent(button);
  ui.Pump();
  auto behavior = std::make_shared<AboutMarginBehavior>();
  Interaction::GetBehaviors(button.get())->Append(behavior);
  struct Case {
    double width;
    std::shared_ptr<Style> expected;
  };
  // The limit itself belongs to the regular look: 549 gives snap, 550 regular. The expected styles
  // alternate, so each pass must replace what the previous one set.
  for (const auto& [width, expected] : {Case{549, snap}, Case{550, regular}, Case{400, snap}, Case{1280, regular}}) {
    ui.window->SetSize({width, 720});
    button->PerformClick();
    ui.Pump();
    EXPECT_TRUE(flyout->IsOpen());
    EXPECT_EQ(flyout->FlyoutPresenterStyle(), expected) << width;
    flyout->Hide();
    ui.Pump();
  }
  Interaction::GetBehaviors(button.get())->Clear();
  EXPECT_EQ(flyout->Opened.HandlerCount(), 0u) << "detached: nothing follows the flyout";
  ui.window->SetSize({400, 720});
  button->PerformClick();
  // The last pass, at 1280, left the regular style. An attached behavior would have changed it to
  // snap at 400.
  EXPECT_EQ(flyout->FlyoutPresenterStyle(), regular);
}

TEST_F(AboutMarginBehaviorTest, AButtonWithoutAFlyoutIsLeftAlone) {
  auto button = std::make_shared<Button>("About");
  ui.window->SetContent(button);
  ui.window->SetSize({400, 720});
  ui.Pump();
  auto behavior = std::make_shared<AboutMarginBehavior>();
  Interaction::GetBehaviors(button.get())->Append(behavior);
  button->PerformClick();
  ui.Pump();
  EXPECT_EQ(button->Flyout(), nullptr) << "no flyout is made for it";

  // A flyout given after the behavior attached is not followed: it opens with the look it has.
  auto flyout = std::make_shared<Flyout>();
  button->SetFlyout(flyout);
  button->PerformClick();
  ui.Pump();
  EXPECT_TRUE(flyout->IsOpen());
  // The width of 400 would call for snap; the null style shows that the behavior never touched
  // this flyout.
  EXPECT_EQ(flyout->FlyoutPresenterStyle(), nullptr);
  flyout->Hide();
  Interaction::GetBehaviors(button.get())->Clear();
  EXPECT_EQ(button->Flyout(), flyout);
}

}  // namespace
}  // namespace tarvolin::ui
