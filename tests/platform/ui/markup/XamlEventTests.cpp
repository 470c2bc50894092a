// Events reached by name through the markup registry (what a template's trigger names as text), and
// enumeration values looked up by their exact names.
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/Popup.h"
#include "platform/ui/UiEnums.h"
#include "platform/ui/markup/XamlTypeRegistry.h"
#include "tests/support/UiTestSupport.h"

using namespace tarvolin::platform::ui;
using namespace tarvolin::platform::ui::markup;

namespace {

TEST(XamlEventTest, EventsAreFoundByNameOnTheTypeAndItsBasesAndSubscribedUntilRemoved) {
  tarvolin::testing::UiTestScope ui;
  auto button = std::make_shared<Button>();
  // The object is held as a pointer to its base class, yet the lookup goes by the object's own
  // class, since Click belongs to Button.
  std::any held = std::shared_ptr<DependencyObject>(button);
  auto type = XamlTypeRegistry::TypeOf(held);
  ASSERT_NE(type, nullptr);
  auto click = type->FindEvent("Click");
  auto tapped = type->FindEvent("Tapped");  // a UIElement's
  ASSERT_NE(click, nullptr);
  ASSERT_NE(tapped, nullptr);
  EXPECT_EQ(type->FindEvent("click"), nullptr) << "names are exact";
  EXPECT_EQ(type->FindEvent("Opened"), nullptr) << "a popup's event is not a button's";
  EXPECT_NE(XamlTypeRegistry::Find("Popup")->FindEvent("Opened"), nullptr);

  int clicks = 0;
  std::any lastArgs;
  // The handler captures locals by reference, so it has to be removed before they go out of scope.
  auto token = click->Add(held, [&](const std::any&, const std::any& args) {
    ++clicks;
    lastArgs = args;
  });
  button->PerformClick();
  EXPECT_EQ(clicks, 1);
  // The any holds a pointer, so the cast names that exact pointer type and yields null if
  // something else is stored.
  EXPECT_NE(std::any_cast<const RoutedEventArgs*>(&lastArgs), nullptr) << "the handler sees the event's arguments";
  click->Remove(held, token);
  button->PerformClick();
  // The second click came after Remove, so a count still at 1 shows that the token took out this
  // handler.
  EXPECT_EQ(clicks, 1);
}

TEST(XamlEventTest, EnumerationValuesAreFoundByTheirExactNamesOnly) {
  // The result has two layers: the outer one is empty when the type is not an enumeration, the
  // inner any when the enumeration has no such name.
  auto collapsed = EnumValueByExactName(typeid(Visibility), "Collapsed");
  ASSERT_TRUE(collapsed && collapsed->has_value());
  EXPECT_EQ(std::any_cast<Visibility>(*collapsed), Visibility::Collapsed);
  auto lower = EnumValueByExactName(typeid(Visibility), "collapsed");
  ASSERT_TRUE(lower);
  EXPECT_FALSE(lower->has_value()) << "another letter case names no value";
  EXPECT_FALSE(EnumValueByExactName(typeid(double), "1")) << "not an enumeration";
}

}  // namespace
