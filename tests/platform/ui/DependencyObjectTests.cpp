/*
 * Checks how a DependencyObject works out a property's effective value and whom it tells when that
 * value changes. Counter supplies an int property whose callback appends old and new values to a
 * log, so a test can compare the complete history of changes, not just the final value. The
 * remaining tests use real elements for attached properties, inherited data contexts and styles.
 * The log is shared by all Counter objects, so the fixture empties it before each test.
 */
#include "platform/ui/DependencyObject.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Style.h"
#include "platform/ui/TextBlock.h"
#include "tests/support/UiTestSupport.h"

namespace tarvolin::platform::ui {
namespace {

struct Changes {
  // Static because the property callback belongs to the property, not to one object, and has no
  // test instance to write to.
  static std::vector<std::pair<int, int>>& Log() {
    static std::vector<std::pair<int, int>> log;
    return log;
  }
};

class Counter : public DependencyObject {
 public:
  static const DependencyProperty* ValueProperty() {
    // Registered on the first call only; every later call returns the same pointer, which is what
    // identifies the property to Get and Set.
    static auto p = DependencyProperty::Register<int, Counter>(
        "Value", 7, [](DependencyObject&, const DependencyPropertyChangedEventArgs& e) {
          // Both casts require values held exactly as int, so a double passed to Set has to be
          // converted before this callback runs.
          Changes::Log().emplace_back(std::any_cast<int>(e.OldValue), std::any_cast<int>(e.NewValue));
        });
    return p;
  }
  static const DependencyProperty* MarkProperty() {
    static auto p = DependencyProperty::RegisterAttached<std::string, Counter>("Mark", std::string("none"));
    return p;
  }
};

class DependencyObjectTest : public ::testing::Test {
 protected:
  void SetUp() override { Changes::Log().clear(); }
};

TEST_F(DependencyObjectTest, ChangeCallbackRunsOnlyWhenTheEffectiveValueReallyChanges) {
  auto counter = std::make_shared<Counter>();
  EXPECT_EQ(counter->Get<int>(Counter::ValueProperty()), 7);
  counter->Set(Counter::ValueProperty(), 7);  // equal to the default: no change
  counter->Set(Counter::ValueProperty(), 3);
  counter->Set(Counter::ValueProperty(), 3);
  counter->Set(Counter::ValueProperty(), 4);
  counter->ClearValue(Counter::ValueProperty());
  counter->ClearValue(Counter::ValueProperty());
  // Six calls leave three entries: setting 7 over the default 7, repeating 3, and clearing a
  // second time leave the effective value as it was. The first clear is logged as a return to the
  // default, 4 to 7.
  std::vector<std::pair<int, int>> expected{{7, 3}, {3, 4}, {4, 7}};
  EXPECT_EQ(Changes::Log(), expected);
}

TEST_F(DependencyObjectTest, LocalValueWinsOverStylesAndAnimationsWinOverLocal) {
  auto counter = std::make_shared<Counter>();
  counter->SetLayerValue(Counter::ValueProperty(), ValueLayer::ThemeStyle, 1);
  counter->SetLayerValue(Counter::ValueProperty(), ValueLayer::Style, 2);
  EXPECT_EQ(counter->Get<int>(Counter::ValueProperty()), 2);
  counter->Set(Counter::ValueProperty(), 3);
  // ReadLocalValue reports a property without a local value as unset and does not fall back to its
  // default of "none".
  EXPECT_TRUE(DependencyProperty::IsUnset(counter->ReadLocalValue(Counter::MarkProperty())));
  EXPECT_EQ(std::any_cast<int>(counter->ReadLocalValue(Counter::ValueProperty())), 3);
  counter->SetLayerValue(Counter::ValueProperty(), ValueLayer::Animation, 9);
  EXPECT_EQ(counter->Get<int>(Counter::ValueProperty()), 9);
  // Clearing a layer uncovers the one beneath it: without the animation the local 3 returns, and
  // without that the Style value 2, which still hides the ThemeStyle value 1.
  counter->ClearLayerValue(Counter::ValueProperty(), ValueLayer::Animation);
  counter->ClearValue(Counter::ValueProperty());
  EXPECT_EQ(counter->Get<int>(Counter::ValueProperty()), 2);
  std::vector<std::pair<int, int>> expected{{7, 1}, {1, 2}, {2, 3}, {3, 9}, {9, 3}, {3, 2}};
  EXPECT_EQ(Changes::Log(), expected);
}

TEST_F(DependencyObjectTest, AttachedPropertiesLiveOnAnyObjectWithTheirOwnDefault) {
  auto text = std::make_shared<TextBlock>();
  auto counter = std::make_shared<Counter>();
  EXPECT_EQ(text->Get<std::string>(Counter::MarkProperty()), "none");
  text->Set(Counter::MarkProperty(), std::string("a"));
  EXPECT_EQ(text->Get<std::string>(Counter::MarkProperty()), "a");
  // The value is stored per object, so setting it on the text leaves the counter with the default.
  EXPECT_EQ(counter->Get<std::string>(Counter::MarkProperty()), "none");
  Grid::SetRow(*text, 2);
  EXPECT_EQ(Grid::GetRow(*text), 2);
  // An attached property can be found by its bare name on an object whose class did not declare
  // it.
  EXPECT_EQ(DependencyProperty::Find(*text, "Row"), Grid::RowProperty());
}

TEST_F(DependencyObjectTest, AValueOfTheWrongTypeIsRefusedAndChangesNothing) {
  auto counter = std::make_shared<Counter>();
  counter->Set(Counter::ValueProperty(), 5);
  // The type is checked before anything is stored, so the earlier 5 survives the exception.
  EXPECT_THROW(counter->Set(Counter::ValueProperty(), std::string("five")), ArgumentException);
  EXPECT_EQ(counter->Get<int>(Counter::ValueProperty()), 5);
  counter->Set(Counter::ValueProperty(), 6.0);  // numbers convert
  EXPECT_EQ(counter->Get<int>(Counter::ValueProperty()), 6);
}

TEST_F(DependencyObjectTest, RegisteredCallbacksFollowOneObjectUntilUnregistered) {
  auto counter = std::make_shared<Counter>();
  int calls = 0;
  auto token = counter->RegisterPropertyChangedCallback(Counter::ValueProperty(),
                                                        [&](DependencyObject&, const DependencyProperty*) { ++calls; });
  counter->Set(Counter::ValueProperty(), 1);
  counter->Set(Counter::ValueProperty(), 1);
  counter->UnregisterPropertyChangedCallback(Counter::ValueProperty(), token);
  counter->Set(Counter::ValueProperty(), 2);
  // Only the first Set counts: the second repeats the value, and the third comes after the token
  // was used to unregister.
  EXPECT_EQ(calls, 1);
}

TEST_F(DependencyObjectTest, DataContextFlowsDownToChildrenThatSetNoneOfTheirOwn) {
  auto outer = std::make_shared<Grid>();
  auto inner = std::make_shared<Grid>();
  auto leaf = std::make_shared<TextBlock>();
  auto own = std::make_shared<TextBlock>();
  inner->Children().Append(leaf);
  inner->Children().Append(own);
  own->SetDataContext(std::string("own"));
  int leafChanges = 0, ownChanges = 0;
  // Both handlers are attached while inner is still detached, so joining the tree is counted as a
  // change as well.
  leaf->DataContextChanged.Add([&](const std::any&, const DependencyPropertyChangedEventArgs&) { ++leafChanges; });
  own->DataContextChanged.Add([&](const std::any&, const DependencyPropertyChangedEventArgs&) { ++ownChanges; });

  outer->SetDataContext(std::string("model"));
  outer->Children().Append(inner);  // joining the tree brings the context along
  EXPECT_EQ(std::any_cast<std::string>(leaf->DataContext()), "model");
  EXPECT_EQ(std::any_cast<std::string>(own->DataContext()), "own");
  outer->SetDataContext(std::string("other"));
  EXPECT_EQ(std::any_cast<std::string>(leaf->DataContext()), "other");
  outer->Children().Remove(inner.get());
  EXPECT_FALSE(leaf->DataContext().has_value());
  // The three changes are joining the tree ("model"), the new context ("other") and removal, which
  // leaves the leaf with none. The sibling's own context shields it from all three.
  EXPECT_EQ(leafChanges, 3);
  EXPECT_EQ(ownChanges, 0);
}

TEST_F(DependencyObjectTest, StylesSetValuesBelowLocalOnesAndReplacingAStyleClearsWhatItSet) {
  auto text = std::make_shared<TextBlock>();
  auto big = std::make_shared<Style>("TextBlock");
  big->Add(TextBlock::FontSizeProperty(), 30.0).Add(TextBlock::TextProperty(), std::string("styled"));
  auto base = std::make_shared<Style>();
  base->Add(TextBlock::FontSizeProperty(), 10.0).Add(FrameworkElement::WidthProperty(), 50.0);
  // The derived style's setters win over its base: FontSize is 30 rather than 10, while Width, set
  // only in the base, still arrives as 50.
  big->BasedOn = base;
  text->SetStyle(big);
  EXPECT_EQ(text->FontSize(), 30.0);
  EXPECT_EQ(text->Width(), 50.0);
  text->SetText("local");
  EXPECT_EQ(text->Text(), "local");
  // Replaces the style while a local text hides the styled one. Clearing the local value
  // afterwards gives the default "" and not "styled", which shows that the old style's value was
  // removed even though it was hidden.
  text->SetStyle(base);
  EXPECT_EQ(text->FontSize(), 10.0);
  text->ClearValue(TextBlock::TextProperty());
  EXPECT_EQ(text->Text(), "");
}

}  // namespace
}  // namespace tarvolin::platform::ui
