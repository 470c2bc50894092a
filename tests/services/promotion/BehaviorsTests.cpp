// The behaviors a teaser template may use: triggers on named events, their actions, and the text
// conversions of values that come from the server.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/async/Tasks.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Button.h"
#include "platform/ui/DoubleAnimation.h"
#include "platform/ui/Grid.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/UserControl.h"
#include "platform/ui/VisualStateGroup.h"
#include "platform/ui/VisualStateManager.h"
#include "platform/ui/markup/XamlReader.h"
#include "services/promotion/behaviors/Actions.h"
#include "services/promotion/behaviors/EventTriggerBehavior.h"
#include "services/promotion/behaviors/TypeConverterHelper.h"
#include "services/promotion/display/SimpleCommand.h"
#include "tests/support/UiTestSupport.h"

namespace tarvolin::services::promotion::behaviors {
namespace {

using namespace platform::ui;
using display::SimpleCommand;

// Begins with a space because Load and the GoToState test put it directly behind a tag name. The
// prefixes i and core used in the test markup are declared here.
constexpr const char* kNamespaces =
    R"( xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation" xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml")"
    R"( xmlns:i="using:PromotionService.Behaviors.Core.Interactivity" xmlns:core="using:PromotionService.Behaviors.Core.Interactions")";

/// A data context offering one command, as a teaser control offers its tap command.
class CommandHost : public DependencyObject {
 public:
  // The function's static registers the property once, on first use. It holds a shared pointer to
  // ICommand and starts as null.
  static const DependencyProperty* CommandProperty() {
    static auto p = DependencyProperty::Register<std::shared_ptr<platform::ICommand>, CommandHost>(
        "Command", std::shared_ptr<platform::ICommand>());
    return p;
  }
};

class BehaviorsTest : public ::testing::Test {
 protected:
  BehaviorsTest() {
    // The handler is process-wide and captures this fixture, so the destructor has to take it away
    // again; otherwise a later error would be written into a destroyed vector.
    platform::async::SetUnhandledErrorHandler([this](std::exception_ptr error) { unhandled.push_back(error); });
  }
  ~BehaviorsTest() override { platform::async::SetUnhandledErrorHandler(nullptr); }

  /// A grid from markup with the usual namespaces.
  static std::shared_ptr<Grid> Load(const std::string& body) {
    // Wraps the body in a Grid that carries the namespaces. The cast yields null if the root is
    // something else, which the caller must check.
    auto loaded = markup::XamlReader::Load("<Grid" + std::string(kNamespaces) + ">" + body + "</Grid>");
    return std::dynamic_pointer_cast<Grid>(std::any_cast<std::shared_ptr<DependencyObject>>(loaded));
  }
  static std::shared_ptr<EventTriggerBehavior> TriggerOf(DependencyObject& element, std::size_t index = 0) {
    return std::dynamic_pointer_cast<EventTriggerBehavior>((*Interaction::GetBehaviors(&element))[index]);
  }
  /// A trigger counting how often its action ran.
  std::shared_ptr<EventTriggerBehavior> CountingTrigger(int& count) {
    auto trigger = std::make_shared<EventTriggerBehavior>();
    auto action = std::make_shared<InvokeCommandAction>();
    action->SetCommand(std::make_shared<SimpleCommand<>>([&count] { ++count; }));
    trigger->Actions()->Append(action);
    return trigger;
  }

  testing::UiTestScope ui;
  std::vector<std::exception_ptr> unhandled;
};

// Two forms of the same markup are tried: "Go" puts the trigger directly into the attached
// property, while "Listed" wraps it in an explicit BehaviorCollection.
TEST_F(BehaviorsTest, AMarkupTriggerRunsItsCommandWithTheBoundContextAndParameter) {
  auto grid = Load(R"(<Button x:Name="Go"><i:Interaction.Behaviors><core:EventTriggerBehavior EventName="Click">
      <core:InvokeCommandAction Command="{Binding Command}" CommandParameter="KEY"/>
    </core:EventTriggerBehavior></i:Interaction.Behaviors></Button>
    <Button x:Name="Listed"><i:Interaction.Behaviors><i:BehaviorCollection><core:EventTriggerBehavior EventName="Click">
      <core:InvokeCommandAction Command="{Binding Command}"/></core:EventTriggerBehavior></i:BehaviorCollection>
    </i:Interaction.Behaviors></Button>)");
  ASSERT_NE(grid, nullptr);
  std::vector<std::string> parameters;
  auto host = std::make_shared<CommandHost>();
  // The command is converted to a pointer to ICommand before it goes into the any, because the
  // stored type has to be exactly the one the property was registered with.
  host->SetValue(CommandHost::CommandProperty(), std::any(std::shared_ptr<platform::ICommand>(
                                                     std::make_shared<SimpleCommand<std::string>>(
                                                         [&](std::string key) { parameters.push_back(key); }))));
  // The context is set on the grid after the markup was read, so the command bindings must take it
  // up later, and through inheritance from the grid, not from the buttons themselves.
  grid->SetDataContext(std::any(std::shared_ptr<DependencyObject>(host)));
  std::dynamic_pointer_cast<Button>(grid->FindName("Go"))->PerformClick();
  std::dynamic_pointer_cast<Button>(grid->FindName("Listed"))->PerformClick();
  // "KEY" comes from the first button's CommandParameter. The second has none and the click's
  // arguments are no string, so the string command receives an empty one.
  EXPECT_EQ(parameters, (std::vector<std::string>{"KEY", ""})) << "without a parameter the event's arguments go";
}

// Two buttons differ only in the order of steps: `pending` gets its trigger before it enters the
// window, `loaded` gets it afterwards.
TEST_F(BehaviorsTest, ALoadedTriggerFiresWhenItsElementLoadsButNeverOnAnElementAlreadyLoaded) {
  int early = 0;
  int late = 0;
  auto pending = std::make_shared<Button>();
  Interaction::GetBehaviors(pending.get())->Append(CountingTrigger(early));  // EventName defaults to Loaded
  auto root = std::make_shared<Grid>();
  ui.window->SetContent(root);
  ui.Pump();
  auto loaded = std::make_shared<Button>();
  root->Children().Append(loaded);
  // The pump has to run before the trigger is attached, so that this button's loading is already
  // over. Otherwise `late` could count an event that was still to come.
  ui.Pump();
  Interaction::GetBehaviors(loaded.get())->Append(CountingTrigger(late));
  root->Children().Append(pending);
  ui.Pump();
  EXPECT_EQ(early, 1);
  EXPECT_EQ(late, 0);
}

// One counter is followed through each change: 1 after the first click, still 1 while the trigger
// listens to another event, 2 after the click on the new source, and still 2 once there is no
// source.
TEST_F(BehaviorsTest, TheSourceAndTheEventNameCanChangeWhileAttached) {
  int count = 0;
  auto button = std::make_shared<Button>();
  auto other = std::make_shared<Button>();
  auto trigger = CountingTrigger(count);
  trigger->SetEventName("Click");
  Interaction::GetBehaviors(button.get())->Append(trigger);
  button->PerformClick();
  EXPECT_EQ(count, 1);

  trigger->SetEventName("GotFocus");
  button->PerformClick();
  EXPECT_EQ(count, 1) << "the old event is left";
  // Goes back to the click event before the source changes, so the next checks depend on the
  // source alone.
  trigger->SetEventName("Click");

  // An explicit source replaces the element the trigger is attached to. Of the two clicks that
  // follow only the one on `other` counts, which takes the counter from 1 to 2.
  trigger->SetSourceObject(std::any(std::shared_ptr<DependencyObject>(other)));
  button->PerformClick();
  other->PerformClick();
  EXPECT_EQ(count, 2) << "the source object's event, not the element's";

  // This differs from never setting a source: in that case the trigger listened to its own
  // element, as the first click showed. An explicitly empty value does not bring that back.
  trigger->SetSourceObject(std::any());  // set to none: listens to nothing
  button->PerformClick();
  other->PerformClick();
  EXPECT_EQ(count, 2);
}

TEST_F(BehaviorsTest, AnUnknownEventNameIsRefused) {
  auto trigger = std::make_shared<EventTriggerBehavior>();
  // The name is accepted here without complaint; it is only looked up when the trigger is
  // attached, so the exception is expected from Append below.
  trigger->SetEventName("NoSuchEvent");
  auto button = std::make_shared<Button>();
  try {
    Interaction::GetBehaviors(button.get())->Append(trigger);
    FAIL() << "attached";
  } catch (const platform::ArgumentException& e) {
    EXPECT_EQ(e.Message(), "CannotFindEventNameExceptionMessage");
  }
}

// A refused item stays in the list, because the collection throws after the item has been
// inserted. Each refusal is therefore followed by a RemoveAt(1), which leaves only the valid item
// at index 0 before the next step.
TEST_F(BehaviorsTest, CollectionsRefuseDuplicatesAndStrangersAndStayConsistentAcrossReattachment) {
  auto button = std::make_shared<Button>();
  int count = 0;
  auto trigger = CountingTrigger(count);
  trigger->SetEventName("Click");
  auto behaviors = Interaction::GetBehaviors(button.get());
  behaviors->Append(trigger);
  try {
    // The list now holds the trigger twice, at 0 and 1, although Append threw. Removing index 1
    // takes out the duplicate and leaves the first one attached.
    behaviors->Append(trigger);
    FAIL();
  } catch (const platform::InvalidOperationException& e) {
    EXPECT_EQ(e.Message(), "Duplicate behavior in collection");
  }
  behaviors->RemoveAt(1);
  // A TextBlock can be stored as a dependency object but is no behavior. The same rule is tried
  // below on the trigger's list of actions.
  EXPECT_THROW(behaviors->Append(std::make_shared<TextBlock>()), platform::InvalidOperationException);
  behaviors->RemoveAt(1);
  EXPECT_THROW(trigger->Actions()->Append(std::make_shared<TextBlock>()), platform::InvalidOperationException);
  trigger->Actions()->RemoveAt(1);

  auto other = std::make_shared<Button>();
  EXPECT_THROW(behaviors->Attach(other), platform::InvalidOperationException) << "attached elsewhere already";
  // Setting null detaches the collection together with its behaviors. Only then may it be attached
  // to another element, as the exception above shows.
  Interaction::SetBehaviors(button.get(), nullptr);
  EXPECT_EQ(trigger->AssociatedObject(), nullptr);
  // The same collection object is reused, and its trigger has to listen to the new button without
  // being set up again.
  Interaction::SetBehaviors(other.get(), behaviors);
  other->PerformClick();
  EXPECT_EQ(count, 1);
  behaviors->RemoveAt(0);  // indexes the rebuilt mirror
  // Removal detaches the behavior, so the last click leaves the counter at 1.
  EXPECT_EQ(trigger->AssociatedObject(), nullptr);
  other->PerformClick();
  EXPECT_EQ(count, 1);
}

// An exception from a command does not come out of PerformClick; it goes to the handler that the
// fixture installed. Two clicks therefore give two runs and two recorded errors.
TEST_F(BehaviorsTest, AFailingActionIsReportedAndTheTriggerKeepsFiring) {
  auto button = std::make_shared<Button>();
  auto trigger = std::make_shared<EventTriggerBehavior>();
  trigger->SetEventName("Click");
  int runs = 0;
  auto action = std::make_shared<InvokeCommandAction>();
  action->SetCommand(std::make_shared<SimpleCommand<>>([&runs] {
    // Counted before the throw, so the number shows attempts rather than successes.
    ++runs;
    throw std::runtime_error("server template fault");
  }));
  trigger->Actions()->Append(action);
  Interaction::GetBehaviors(button.get())->Append(trigger);
  button->PerformClick();
  button->PerformClick();
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(unhandled.size(), 2u);
}

// The converter applies only when the action has no parameter of its own. The first Execute turns
// "event" into "converted"; the second passes "given" and leaves the converter's call count at 1.
TEST_F(BehaviorsTest, InvokeCommandPrefersItsParameterOverTheConverter) {
  struct CountingConverter : IValueConverter {
    int calls = 0;
    std::any Convert(const std::any&, std::type_index, const std::any&, const std::string&) override {
      ++calls;
      return std::string("converted");
    }
    std::any ConvertBack(const std::any& v, std::type_index, const std::any&, const std::string&) override { return v; }
  };
  auto converter = std::make_shared<CountingConverter>();
  std::vector<std::string> seen;
  auto action = std::make_shared<InvokeCommandAction>();
  action->SetCommand(std::make_shared<SimpleCommand<std::string>>([&](std::string s) { seen.push_back(s); }));
  action->SetInputConverter(converter);
  EXPECT_TRUE(std::any_cast<bool>(action->Execute({}, std::string("event"))));
  action->SetCommandParameter(std::string("given"));
  EXPECT_TRUE(std::any_cast<bool>(action->Execute({}, std::string("event"))));
  EXPECT_EQ(seen, (std::vector<std::string>{"converted", "given"}));
  EXPECT_EQ(converter->calls, 1);
  // Execute reports false, without throwing, when there is no command to run.
  EXPECT_FALSE(std::any_cast<bool>(InvokeCommandAction().Execute({}, {}))) << "no command";
}

// Each row sets one property from text on a new TextBlock, so no row sees a value left by the one
// before.
TEST_F(BehaviorsTest, ChangePropertyConvertsTextByTheTargetPropertysType) {
  struct Case {
    const char* property;
    std::string value;
    std::function<void(TextBlock&)> check;
  };
  // Text that does not fit the property's type leaves the default in place: lower-case "collapsed"
  // keeps Visible, and "1<2" keeps the width at NaN, meaning not set. Plain text has to arrive
  // unchanged even with quotes and markup signs. For "1,2,3,4" the order is left, top, right,
  // bottom, so Right is 3.
  const Case cases[] = {
      {"Visibility", "Collapsed", [](TextBlock& t) { EXPECT_EQ(t.Visibility(), Visibility::Collapsed); }},
      {"Visibility", "collapsed", [](TextBlock& t) { EXPECT_EQ(t.Visibility(), Visibility::Visible); }},
      {"Text", "a<b & \"c\" ]]> 'd'", [](TextBlock& t) { EXPECT_EQ(t.Text(), "a<b & \"c\" ]]> 'd'"); }},
      {"Width", "12.5", [](TextBlock& t) { EXPECT_EQ(t.Width(), 12.5); }},
      {"Width", "1<2", [](TextBlock& t) { EXPECT_TRUE(std::isnan(t.Width())); }},
      {"Margin", "1,2,3,4", [](TextBlock& t) { EXPECT_EQ(t.Margin().Right, 3); }},
      {"NoSuchProperty", "x", [](TextBlock&) {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.property) + " = " + c.value);
    auto text = std::make_shared<TextBlock>();
    auto action = std::make_shared<ChangePropertyAction>();
    action->SetPropertyName(c.property);
    action->SetNewValue(c.value);
    // The result is true in every row, also for an unknown property or unreadable text. It does
    // not tell whether the value was applied.
    EXPECT_TRUE(std::any_cast<bool>(action->Execute(std::any(std::shared_ptr<DependencyObject>(text)), {})));
    c.check(*text);
  }
}

// Covers two routes: the basic System types, which are parsed or refused with an exception, and
// types known to the markup, where a value that cannot be made gives an empty any.
TEST_F(BehaviorsTest, ValuesConvertAsMarkupTextAndNeverAddElements) {
  EXPECT_EQ(std::any_cast<std::string>(TypeConverterHelper::Convert("<x/> & ]]>", "System.String")), "<x/> & ]]>");
  // Surrounding spaces and letter case do not matter for a boolean.
  EXPECT_EQ(std::any_cast<bool>(TypeConverterHelper::Convert(" TRUE ", "System.Boolean")), true);
  EXPECT_EQ(std::any_cast<int>(TypeConverterHelper::Convert("-42", "System.Int32")), -42);
  EXPECT_EQ(std::any_cast<double>(TypeConverterHelper::Convert("2.5", "System.Double")), 2.5);
  EXPECT_THROW(TypeConverterHelper::Convert("x", "System.Int32"), platform::FormatException);
  EXPECT_THROW(TypeConverterHelper::Convert("x", ""), platform::ArgumentNullException);
  // A type name without any dot throws, while the malformed names with a dot at the end of this
  // test give an empty result.
  EXPECT_THROW(TypeConverterHelper::Convert("x", "NoScope"), platform::ArgumentException);

  // A type of the markup: the value is its text; markup in the value stays text.
  auto read = [](const std::string& value) {
    auto text = TypeConverterHelper::Convert(value, "PromotionService.Behaviors.Core.Interactions.GoToStateAction");
    return text;
  };
  EXPECT_FALSE(read("plain").has_value()) << "a type without text content gives nothing";
  // If the first value were read as markup, it would close the element and put a Grid beside it.
  // The others try a bare sign after an entity, the end of a CDATA section, and both kinds of
  // quotes.
  for (const char* injected : {"</c:GoToStateAction><Grid/><c:GoToStateAction>", "&amp;<", "]]>", "\"'"})
    EXPECT_NO_THROW(read(injected));
  // These names would break a tag, or leave its scope or type name empty. They must be turned away
  // quietly, without an exception.
  for (const char* badName : {"System.Str\"ing", "a b.C", "Tests.<Grid/>", ".Name", "Scope."})
    EXPECT_FALSE(TypeConverterHelper::Convert("1", badName).has_value()) << badName;
}

TEST_F(BehaviorsTest, TogglePlayPauseBeginsPausesAndResumes) {
  auto target = std::make_shared<Grid>();
  auto storyboard = std::make_shared<Storyboard>();
  auto animation = std::make_shared<DoubleAnimation>();
  animation->SetTo(0.5);
  // The test moves the clock by 1 + 2 + 2 = 5 seconds, so an animation of ten seconds is still
  // under way at the last check.
  animation->SetDuration(std::chrono::seconds(10));
  Storyboard::SetTarget(*animation, target);
  Storyboard::SetTargetProperty(*animation, UIElement::OpacityProperty());
  storyboard->Children().push_back(animation);
  auto action = std::make_shared<ControlStoryboardAction>();
  action->SetControlStoryboardOption(ControlStoryboardOption::TogglePlayPause);
  action->SetStoryboard(storyboard);
  // The same call does three things in turn, depending on the storyboard's state: begin, pause,
  // resume.
  action->Execute({}, {});
  EXPECT_EQ(storyboard->GetCurrentState(), ClockState::Active);
  ui.Advance(std::chrono::seconds(1));
  action->Execute({}, {});  // pause
  // Read directly after the pause, as the reference for both later checks: equal after two more
  // seconds of pause, lower once the animation runs again towards 0.5.
  auto paused = target->Opacity();
  ui.Advance(std::chrono::seconds(2));
  EXPECT_EQ(target->Opacity(), paused);
  action->Execute({}, {});  // resume
  ui.Advance(std::chrono::seconds(2));
  EXPECT_LT(target->Opacity(), paused);
  EXPECT_FALSE(std::any_cast<bool>(ControlStoryboardAction().Execute({}, {}))) << "no storyboard";
}

// Three outcomes of the same action: false without a state name, true without effect for an
// element outside the window, and an exception for a loaded element with no state groups around
// it.
TEST_F(BehaviorsTest, GoToStateFindsTheNearestControlWithStates) {
  auto action = std::make_shared<GoToStateAction>();
  EXPECT_FALSE(std::any_cast<bool>(action->Execute({}, {}))) << "no state name";
  action->SetStateName("Open");
  auto lone = std::make_shared<TextBlock>();
  EXPECT_TRUE(std::any_cast<bool>(action->Execute(std::any(std::shared_ptr<DependencyObject>(lone)), {})))
      << "an element not loaded is left alone";
  auto root = std::make_shared<Grid>();
  ui.window->SetContent(root);
  // Now that the text block is in the window's tree, the call that was ignored before has to
  // search for a control with states and fails.
  root->Children().Append(lone);
  try {
    action->Execute(std::any(std::shared_ptr<DependencyObject>(lone)), {});
    FAIL();
  } catch (const platform::InvalidOperationException& e) {
    EXPECT_EQ(e.Message(), "GoToStateAction.Target has no state groups");
  }
}

TEST_F(BehaviorsTest, GoToStateFromMarkupMovesTheNearestControlIntoTheState) {
  // As a teaser template has it: a button whose click puts its control into the state "Open".
  auto loaded = markup::XamlReader::Load(
      "<UserControl" + std::string(kNamespaces) + "><Grid><VisualStateManager.VisualStateGroups>"
      R"(<VisualStateGroup x:Name="Look"><VisualState x:Name="Closed"/><VisualState x:Name="Open">)"
      R"(<VisualState.Setters><Setter Target="Label.Text" Value="Opened"/></VisualState.Setters></VisualState>)"
      R"(</VisualStateGroup></VisualStateManager.VisualStateGroups><TextBlock x:Name="Label" Text="Closed"/>)"
      R"(<Button x:Name="Go" Content="Go"><i:Interaction.Behaviors><core:EventTriggerBehavior EventName="Click">)"
      R"(<core:GoToStateAction StateName="Open"/></core:EventTriggerBehavior></i:Interaction.Behaviors></Button>)"
      "</Grid></UserControl>");
  // The reader returns a dependency object, so the cast gives null if the root is not a
  // UserControl.
  auto control = std::dynamic_pointer_cast<UserControl>(std::any_cast<std::shared_ptr<DependencyObject>>(loaded));
  ASSERT_NE(control, nullptr);
  ui.window->SetContent(control);
  ui.Pump();
  auto grid = std::dynamic_pointer_cast<Grid>(control->Content());
  auto label = std::dynamic_pointer_cast<TextBlock>(control->FindName("Label"));
  auto go = std::dynamic_pointer_cast<Button>(control->FindName("Go"));
  ASSERT_TRUE(grid && label && go);
  // The groups are attached to the grid inside the control, not to the control itself, although
  // the state change is made for the control.
  auto& groups = VisualStateManager::GetVisualStateGroups(*grid);
  ASSERT_EQ(groups.size(), 1u);
  // This text is the label's own value. The state named "Closed" has no setters and has not been
  // entered.
  EXPECT_EQ(label->Text(), "Closed");
  go->PerformClick();
  ui.Pump();
  // Guards the name check below, since CurrentState can be null when no state has been entered.
  ASSERT_NE(groups[0]->CurrentState(), nullptr);
  EXPECT_EQ(groups[0]->CurrentState()->Name(), "Open");
  EXPECT_EQ(label->Text(), "Opened");
  // A fault in the action would not come out of PerformClick but end up in this list, so it has to
  // be checked here.
  EXPECT_TRUE(unhandled.empty());
}

}  // namespace
}  // namespace tarvolin::services::promotion::behaviors
