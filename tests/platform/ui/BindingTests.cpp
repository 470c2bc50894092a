/*
 * Binds the text of TextBlock and TextBox elements to a small notifying model, or to another
 * element, and checks what reaches the opposite end. The model's Name and Friend can be reached by
 * name because the fixture registers accessors for them before a test binds. Values then flow from
 * the source, which is the inherited data context unless Source is set, through an optional
 * converter to the target, and back again in two-way mode. Each test starts with a fresh model
 * named "ann".
 */
#include "platform/ui/Binding.h"

#include <gtest/gtest.h>

#include "platform/ui/BindingExpression.h"
#include "platform/ui/Grid.h"
#include "platform/ui/PropertyAccessors.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/TextBox.h"

namespace tarvolin::platform::ui {
namespace {

// Only a new name is announced. Friend is a plain field whose assignment raises no event, so it
// has to be set before a binding walks through it.
class PersonModel : public INotifyPropertyChanged {
 public:
  PropertyChangedEvent& PropertyChanged() override { return changed_; }
  std::string Name() const { return name_; }
  void SetName(std::string value) {
    // An equal name raises nothing, so writing back a value the model already holds cannot start
    // another round of updates.
    if (value == name_) return;
    name_ = std::move(value);
    // std::any remembers the exact pointer type, so the sender is cast to the interface first; a
    // stored PersonModel* would fail an any_cast to INotifyPropertyChanged*.
    changed_.Invoke(std::any(static_cast<INotifyPropertyChanged*>(this)), PropertyChangedEventArgs("Name"));
  }
  std::shared_ptr<PersonModel> Friend;

 private:
  PropertyChangedEvent changed_;
  std::string name_;
};

void RegisterPersonModel() {
  // The initialiser of a local static runs once per process, so calling this from SetUp before
  // every test still registers the accessors a single time.
  static bool done = [] {
    PropertyAccessors::Register<PersonModel, std::string>(
        "Name", [](PersonModel& p) { return p.Name(); }, [](PersonModel& p, std::string v) { p.SetName(std::move(v)); });
    // A missing friend is returned as an empty any, not as an any holding a null pointer, so
    // has_value() alone tells whether there is an object to continue from.
    PropertyAccessors::Register<PersonModel, std::any>("Friend", [](PersonModel& p) {
      return p.Friend ? std::any(p.Friend) : std::any();
    });
    return true;
  }();
  (void)done;
}

class UpperCase : public IValueConverter {
 public:
  std::any Convert(const std::any& value, std::type_index, const std::any& parameter, const std::string&) override {
    auto text = value.has_value() ? std::any_cast<std::string>(value) : std::string();
    // toupper is undefined for negative values other than EOF, hence the step through unsigned
    // char where char is signed.
    for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Appended after the upper-casing, so the parameter keeps its own case: "one" with "!" becomes
    // "ONE!".
    if (parameter.has_value()) text += std::any_cast<std::string>(parameter);
    return text;
  }
  // The parameter is ignored, so a suffix added by Convert is not removed here. Unlike Convert,
  // this throws bad_any_cast on an empty value.
  std::any ConvertBack(const std::any& value, std::type_index, const std::any&, const std::string&) override {
    auto text = std::any_cast<std::string>(value);
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  }
};

class BindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPersonModel();
    model->SetName("ann");
  }
  std::shared_ptr<PersonModel> model = std::make_shared<PersonModel>();
};

TEST_F(BindingTest, OneWayBindingReadsTheDataContextAndFollowsItsChanges) {
  auto root = std::make_shared<Grid>();
  auto text = std::make_shared<TextBlock>();
  root->Children().Append(text);
  text->SetBinding(TextBlock::TextProperty(), Binding("Name"));
  EXPECT_EQ(text->Text(), "");  // no context yet: the property's default
  root->SetDataContext(model);
  EXPECT_EQ(text->Text(), "ann");
  model->SetName("bob");
  EXPECT_EQ(text->Text(), "bob");
  auto other = std::make_shared<PersonModel>();
  other->SetName("cy");
  root->SetDataContext(other);
  EXPECT_EQ(text->Text(), "cy");
  model->SetName("dan");  // the old context is no longer followed
  EXPECT_EQ(text->Text(), "cy");
}

TEST_F(BindingTest, DottedPathsFollowEveryStepAndAnExplicitSourceBeatsTheContext) {
  auto buddy = std::make_shared<PersonModel>();
  buddy->SetName("eve");
  model->Friend = buddy;
  auto text = std::make_shared<TextBlock>();
  // A string has no Friend to resolve, so "eve" can only have come from the explicit Source.
  text->SetDataContext(std::string("ignored"));
  Binding binding("Friend.Name");
  binding.Source = model;
  text->SetBinding(TextBlock::TextProperty(), binding);
  EXPECT_EQ(text->Text(), "eve");
  buddy->SetName("fay");
  EXPECT_EQ(text->Text(), "fay");
}

TEST_F(BindingTest, TwoWayBindingWritesTargetChangesBackThroughTheConverter) {
  auto box = std::make_shared<TextBox>();
  box->SetDataContext(model);
  Binding binding("Name", BindingMode::TwoWay);
  binding.Converter = std::make_shared<UpperCase>();
  box->SetBinding(TextBox::TextProperty(), binding);
  EXPECT_EQ(box->Text(), "ANN");
  // ConvertBack turns "GIL" into "gil" for the model, and converting that forward gives "GIL"
  // again, so both ends agree. The binding also survives this local set, where a one-way binding
  // would end.
  box->SetText("GIL");
  EXPECT_EQ(model->Name(), "gil");
  EXPECT_NE(box->GetBindingExpression(TextBox::TextProperty()), nullptr);
}

TEST_F(BindingTest, SettingALocalValueEndsAOneWayBinding) {
  auto text = std::make_shared<TextBlock>();
  text->SetDataContext(model);
  text->SetBinding(TextBlock::TextProperty(), Binding("Name"));
  text->SetText("typed");
  // The expression is gone as soon as the local value is set, which is why the later rename to
  // "hal" does not overwrite "typed".
  EXPECT_EQ(text->GetBindingExpression(TextBlock::TextProperty()), nullptr);
  model->SetName("hal");
  EXPECT_EQ(text->Text(), "typed");
}

TEST_F(BindingTest, DependencyObjectSourcesAreFollowedByPropertyName) {
  auto source = std::make_shared<TextBlock>();
  source->SetText("one");
  auto target = std::make_shared<TextBlock>();
  Binding binding("Text");
  binding.Source = Binding::FromObject(source);
  binding.ConverterParameter = std::string("!");
  binding.Converter = std::make_shared<UpperCase>();
  target->SetBinding(TextBlock::TextProperty(), binding);
  EXPECT_EQ(target->Text(), "ONE!");
  source->SetText("two");
  EXPECT_EQ(target->Text(), "TWO!");
}

TEST_F(BindingTest, ContentDroppedByAnEarlierHandlerOfTheSameChangeIsNotReached) {
  // A page drops its bound content when the model changes; the binding's own handler on the same change
  // comes later and must not touch the freed element (AddressSanitizer reports it when it does).
  std::shared_ptr<TextBlock> text = std::make_shared<TextBlock>();
  // Added before SetBinding so that it runs ahead of the binding's handler. It captures the
  // variable by reference and drops the test's only strong reference while the event is still
  // being raised.
  model->PropertyChanged().Add([&](const std::any&, const PropertyChangedEventArgs&) { text.reset(); });
  text->SetDataContext(model);
  text->SetBinding(TextBlock::TextProperty(), Binding("Name"));
  // A weak reference shows whether the element was really freed; if the binding kept its target
  // alive, expired() would be false.
  std::weak_ptr<TextBlock> watch = text;
  model->SetName("gil");
  EXPECT_TRUE(watch.expired());

  auto source = std::make_shared<TextBlock>("one");
  auto target = std::make_shared<TextBlock>();
  // The same situation with a DependencyObject as the source: this callback is registered before
  // the binding's own, so the target is already gone when the binding's turn comes.
  source->RegisterPropertyChangedCallback(
      TextBlock::TextProperty(), [&](DependencyObject&, const DependencyProperty*) { target.reset(); });
  Binding binding("Text");
  binding.Source = Binding::FromObject(source);
  target->SetBinding(TextBlock::TextProperty(), binding);
  source->SetText("two");
  EXPECT_EQ(target, nullptr);
}

TEST_F(BindingTest, SettingTheSameContextAgainIsNoChange) {
  auto root = std::make_shared<Grid>();
  auto text = std::make_shared<TextBlock>();
  root->Children().Append(text);
  text->SetBinding(TextBlock::TextProperty(), Binding("Name"));
  int changes = 0, rootChanges = 0;
  text->DataContextChanged.Add(
      [&](const std::any&, const DependencyPropertyChangedEventArgs&) { ++changes; });
  root->DataContextChanged.Add(
      [&](const std::any&, const DependencyPropertyChangedEventArgs&) { ++rootChanges; });
  // The first pass is a real change from no context to the model, and the other two set the same
  // pointer, so each counter stops at 1. The child counts too because it inherits the context.
  for (int i = 0; i < 3; ++i) root->SetDataContext(model);
  EXPECT_EQ(rootChanges, 1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(text->Text(), "ann");
  root->SetDataContext(std::make_shared<PersonModel>());  // another object of the same type is a change
  EXPECT_EQ(rootChanges, 2);
  EXPECT_EQ(text->Text(), "");
}

TEST_F(BindingTest, AnUnresolvablePathGivesTheFallbackValue) {
  auto text = std::make_shared<TextBlock>();
  text->SetDataContext(model);
  // The model has no accessor called "Missing", so the path fails at its first step and Name is
  // never read.
  Binding binding("Missing.Name");
  binding.FallbackValue = std::string("n/a");
  text->SetBinding(TextBlock::TextProperty(), binding);
  EXPECT_EQ(text->Text(), "n/a");
}

}  // namespace
}  // namespace tarvolin::platform::ui
