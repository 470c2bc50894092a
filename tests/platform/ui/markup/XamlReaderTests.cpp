/*
 * Builds object trees from XAML text held in strings and checks the properties, bindings, styles,
 * templates, errors and lifetimes that result. Doc wraps a body in a root element, XamlReader
 * turns the text into a std::any, and As or LoadAs unpack it to the expected class. Model, Shout
 * and Card are the tests' own source, converter and control; they must be registered before a
 * document uses them, which the fixture's SetUp does. The fixture's UI scope supplies the window
 * and moves layout and time on through Pump and Advance. The larger tests run a table of named
 * cases in one loop.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <random>

#include "platform/ui/Border.h"
#include "platform/ui/Button.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/CompositeTransform.h"
#include "platform/ui/ContentControl.h"
#include "platform/ui/DataTemplate.h"
#include "platform/ui/DoubleAnimation.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ItemsControl.h"
#include "platform/ui/ListViewBase.h"
#include "platform/ui/ObservableCollection.h"
#include "platform/ui/Page.h"
#include "platform/ui/PropertyAccessors.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/Style.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/TextBox.h"
#include "platform/ui/UserControl.h"
#include "platform/ui/VisualStateManager.h"
#include "platform/ui/VisualTreeHelper.h"
#include "platform/ui/markup/TextValues.h"
#include "platform/ui/markup/XamlReader.h"
#include "platform/ui/markup/XamlTypeRegistry.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"

namespace tarvolin::platform::ui::markup {
namespace {

using namespace std::chrono_literals;

// The text starts with a space because Doc puts it straight after the root's name. The prefix t
// stands for Tests.Markup, so t:Card in a document means the type registered as Tests.Markup.Card.
constexpr const char* kNs =
    R"( xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation" xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml" xmlns:t="using:Tests.Markup")";

/// Wraps a body in a root element that declares the usual namespaces.
std::string Doc(const std::string& root, const std::string& attributes, const std::string& body) {
  return "<" + root + kNs + " " + attributes + ">" + body + "</" + root + ">";
}

// The any must hold exactly a shared_ptr to DependencyObject, because std::any does not convert
// between related pointer types. An empty any, another stored type or an object of another class
// gives null.
template <typename T>
std::shared_ptr<T> As(const std::any& value) {
  auto object = std::any_cast<std::shared_ptr<DependencyObject>>(&value);
  return object ? std::dynamic_pointer_cast<T>(*object) : nullptr;
}

// A wrong root type is recorded as a failure together with the markup, and null is returned
// without stopping the test. Parse errors are not caught here; they leave Load as exceptions and
// end the calling test.
template <typename T>
std::shared_ptr<T> LoadAs(const std::string& text) {
  auto result = As<T>(XamlReader::Load(text));
  EXPECT_NE(result, nullptr) << text;
  return result;
}

// The data source for the bindings. Title can be read, written and watched, while Missing exists
// but has no value, which keeps a null source apart from a path that leads nowhere.
class Model : public INotifyPropertyChanged {
 public:
  PropertyChangedEvent& PropertyChanged() override { return changed_; }
  std::string Title() const { return title_; }
  // The new text is stored before the event goes out, because a listener that reads Title in
  // response must get the new value. The event is raised on every call, even when the text is
  // unchanged.
  void SetTitle(std::string value) {
    title_ = std::move(value);
    // A std::any remembers the static type it was given. The cast stores the sender as
    // INotifyPropertyChanged*; a plain this would be stored as Model*, and a handler asking for
    // the interface pointer would not find it.
    changed_.Invoke(std::any(static_cast<INotifyPropertyChanged*>(this)), PropertyChangedEventArgs("Title"));
  }
  std::any Missing() const { return {}; }

 private:
  PropertyChangedEvent changed_;
  std::string title_ = "first";
};

class Shout : public IValueConverter {
 public:
  // Upper-cases the text first and appends the parameter afterwards, so the parameter keeps its
  // own letter case: "first" with "!" becomes "FIRST!". An empty value is replaced by the
  // placeholder, which is upper-cased too. A value holding anything but a std::string makes the
  // any_cast throw.
  std::any Convert(const std::any& value, std::type_index, const std::any& parameter,
                   const std::string&) override {
    auto text = value.has_value() ? std::any_cast<std::string>(value) : std::string("<none>");
    // toupper is defined only for unsigned char values and EOF, so a negative char has to be
    // converted first.
    for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The pointer form of any_cast returns null instead of throwing, so a missing or non-text
    // parameter adds nothing.
    if (auto suffix = std::any_cast<std::string>(&parameter)) text += *suffix;
    return text;
  }
  std::any ConvertBack(const std::any& value, std::type_index, const std::any&, const std::string&) override {
    return value;
  }
};

/// A templated control of the tests' own namespace, with one property of its own.
class Card : public Control {
 public:
  // The static inside registers the property once, on the first call, and later calls give the
  // same pointer. The type registration below takes this function, and the template test sets a
  // value through the pointer it returns.
  static const DependencyProperty* TitleProperty() {
    static auto p = DependencyProperty::Register<std::string, Card>("Title", std::string());
    return p;
  }
  // The name is looked up in this card's own template tree, so two cards that share a template
  // each give their own Frame.
  std::shared_ptr<DependencyObject> Part(const std::string& name) const { return GetTemplateChild(name); }
};

// The lambda that initialises the static runs once per process however many tests call this, so
// later fixtures do not register the types again. Model gets property accessors only, since it
// serves as a binding source; Shout and Card appear as elements and so need names in the type
// registry.
void RegisterTestTypes() {
  static bool done = [] {
    PropertyAccessors::Register<Model, std::string>(
        "Title", [](Model& m) { return m.Title(); },
        [](Model& m, std::string v) { m.SetTitle(std::move(v)); });
    PropertyAccessors::Register<Model, std::any>("Missing", [](Model& m) { return m.Missing(); });
    XamlRegistration<Shout>("Tests.Markup.Shout", [](XamlTypeBuilder<Shout>&) {});
    XamlRegistration<Card>("Tests.Markup.Card", [](XamlTypeBuilder<Card>& t) {
      // The base is given by its registered name and brings its members along: the template test
      // sets Padding on a Card, though only Title is listed here.
      t.Base("Control").Properties({&Card::TitleProperty});
    });
    return true;
  }();
  (void)done;
}

// gtest builds a new fixture for each test, so each has its own UI scope, already constructed when
// SetUp runs. Inside this namespace testing means tarvolin::testing, which is why gtest's base
// class is written with leading colons.
class XamlReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestTypes(); }
  testing::UiTestScope ui;
};

struct ConversionCase {
  const char* name;
  std::string markup;
  std::function<void(const std::any&)> check;
};

// Each document goes through the whole reader and not straight to a text converter, so the cases
// also cover how attributes, property elements and content reach a property.
TEST_F(XamlReaderTest, TextConvertsToEveryValueTypeOfTheObjectModel) {
  std::vector<ConversionCase> cases = {
      {"numbers, thickness, alignment, visibility",
       Doc("Border",
           R"(Width="12.5" Height="Auto" Margin="1,2,3,4" Padding="5 6" HorizontalAlignment="center" Visibility="Collapsed" Opacity="0.25")",
           ""),
       [](const std::any& v) {
         auto b = As<Border>(v);
         EXPECT_EQ(b->Width(), 12.5);
         // Auto is kept as NaN in a double property. NaN is unequal even to itself, so isnan is
         // needed in place of EXPECT_EQ.
         EXPECT_TRUE(std::isnan(b->Height()));
         EXPECT_EQ(b->Margin(), Thickness(1, 2, 3, 4));
         // Two numbers stand for the horizontal and the vertical sides: 5 goes to left and right,
         // 6 to top and bottom.
         EXPECT_EQ(b->Padding(), Thickness(5, 6, 5, 6));
         // The markup says center in lower case, so enumeration text in an attribute is matched
         // without regard to case.
         EXPECT_EQ(b->HorizontalAlignment(), HorizontalAlignment::Center);
         EXPECT_EQ(b->Visibility(), Visibility::Collapsed);
         EXPECT_EQ(b->Opacity(), 0.25);
       }},
      {"colours and brushes",
       Doc("StackPanel", "",
           R"(<Border Background="#80FF0000"/><Border Background="#0F0"/><Border Background="Navy"/><Border><Border.Background><SolidColorBrush Color="#12345678"/></Border.Background></Border>)"),
       [](const std::any& v) {
         auto p = As<StackPanel>(v);
         auto color = [&](int i) {
           return std::dynamic_pointer_cast<SolidColorBrush>(
                      std::dynamic_pointer_cast<Border>(p->Children().GetAt(i))->Background())
               ->Color();
         };
         // Eight digits are alpha, red, green and blue in that order, so 80FF0000 is red at about
         // half opacity.
         EXPECT_EQ(color(0), Color::FromArgb(0x80, 0xFF, 0, 0));
         // Three digits are red, green and blue, each one doubled: 0F0 becomes 00FF00, and alpha
         // is taken as FF.
         EXPECT_EQ(color(1), Color::FromArgb(0xFF, 0, 0xFF, 0));
         EXPECT_EQ(color(2), Color::FromArgb(0xFF, 0, 0, 0x80));
         EXPECT_EQ(color(3), Color::FromArgb(0x12, 0x34, 0x56, 0x78));
       }},
      {"grid lengths and attached properties",
       Doc("Grid", "",
           R"(<Grid.RowDefinitions><RowDefinition Height="Auto"/><RowDefinition/><RowDefinition Height="2*"/><RowDefinition Height="40" MinHeight="10"/></Grid.RowDefinitions><Grid.ColumnDefinitions><ColumnDefinition Width="*"/></Grid.ColumnDefinitions><TextBlock Grid.Row="2" Grid.ColumnSpan="3">  Hello
             world  </TextBlock>)"),
       [](const std::any& v) {
         auto g = As<Grid>(v);
         // A failed ASSERT leaves only this lambda, before the indexing below could run past the
         // end; the loop then goes on to the next case.
         ASSERT_EQ(g->RowDefinitions().size(), 4u);
         EXPECT_TRUE(g->RowDefinitions()[0].Height.IsAuto());
         // This row has no Height in the markup, and the default is one star, not Auto.
         EXPECT_EQ(g->RowDefinitions()[1].Height, GridLength::Star());
         EXPECT_EQ(g->RowDefinitions()[2].Height, GridLength::Star(2));
         EXPECT_EQ(g->RowDefinitions()[3].Height, GridLength::Pixels(40));
         EXPECT_EQ(g->RowDefinitions()[3].MinHeight, 10);
         EXPECT_EQ(g->ColumnDefinitions().size(), 1u);
         auto text = std::dynamic_pointer_cast<TextBlock>(g->Children().GetAt(0));
         // Grid.Row is defined by Grid but its value sits on the text block, so it is read back
         // through Grid's static getter with the block as argument.
         EXPECT_EQ(Grid::GetRow(*text), 2);
         EXPECT_EQ(Grid::GetColumnSpan(*text), 3);
         // The source text has spaces at both ends and a line break with indentation in the
         // middle. The ends are trimmed and the inner run becomes one space.
         EXPECT_EQ(text->Text(), "Hello world");
       }},
      {"booleans, optional booleans, points and transforms",
       Doc("CheckBox", R"(IsChecked="True" IsEnabled="false" RenderTransformOrigin="0.5,1")",
           "<CheckBox.RenderTransform><CompositeTransform TranslateX=\"-3\" "
           "ScaleY=\"2\"/></CheckBox.RenderTransform>Sure?"),
       [](const std::any& v) {
         auto c = As<CheckBox>(v);
         // IsChecked is an optional because a check box has a third, undetermined state, which
         // must stay distinct from false.
         EXPECT_EQ(c->IsChecked(), std::optional<bool>(true));
         EXPECT_FALSE(c->IsEnabled());
         EXPECT_EQ(c->RenderTransformOrigin().X, 0.5);
         EXPECT_EQ(c->RenderTransformOrigin().Y, 1);
         auto transform = std::dynamic_pointer_cast<CompositeTransform>(c->RenderTransform());
         ASSERT_NE(transform, nullptr);
         EXPECT_EQ(transform->TranslateX(), -3);
         EXPECT_EQ(transform->ScaleY(), 2);
         // The bare text after the property element counts as the check box's content and arrives
         // there as a std::string.
         EXPECT_EQ(std::any_cast<std::string>(c->Content()), "Sure?");
       }},
      {"times, durations and repeats",
       Doc("Storyboard", R"(RepeatBehavior="Forever")",
           R"(<DoubleAnimation Duration="0:0:0.25" BeginTime="00:01:02" To="1" RepeatBehavior="3x" AutoReverse="True"/>)"),
       [](const std::any& v) {
         auto s = As<Storyboard>(v);
         EXPECT_TRUE(s->RepeatBehavior().Forever);
         auto a = std::dynamic_pointer_cast<DoubleAnimation>(s->Children().at(0));
         // Times read as hours, minutes and seconds with a fraction, so 0:0:0.25 is 250 ms. The
         // BeginTime of 00:01:02 is 60 + 2 = 62 seconds.
         EXPECT_EQ(a->Duration(), std::optional<TimeSpan>(250ms));
         EXPECT_EQ(a->BeginTime(), TimeSpan(62s));
         EXPECT_EQ(a->To(), std::optional<double>(1));
         // The x marks a number of runs, so 3x gives a Count of 3, whereas Forever on the
         // storyboard sets a flag.
         EXPECT_EQ(a->RepeatBehavior().Count, 3);
         EXPECT_TRUE(a->AutoReverse());
       }},
      {"escaped braces and x:Null",
       Doc("StackPanel", "",
           R"(<TextBlock Text="{}{literal}"/><ContentControl Content="{x:Null}" Tag="tag"/>)"),
       [](const std::any& v) {
         auto p = As<StackPanel>(v);
         // A value that starts with an opening brace would be read as a markup extension. The
         // empty pair of braces in front turns that off and is itself dropped.
         EXPECT_EQ(std::dynamic_pointer_cast<TextBlock>(p->Children().GetAt(0))->Text(), "{literal}");
         auto content = std::dynamic_pointer_cast<ContentControl>(p->Children().GetAt(1));
         // x:Null yields an empty std::any and not a null pointer stored inside one, so has_value
         // is the right question.
         EXPECT_FALSE(content->Content().has_value());
         EXPECT_EQ(std::any_cast<std::string>(content->Tag()), "tag");
       }},
      {"shapes and path markup",
       Doc("StackPanel", "",
           R"(<Rectangle Fill="Red" RadiusX="2"/><Ellipse Stroke="#0F0" StrokeThickness="2"/><Path Data="M0,0 L8,8 Z" Fill="Navy"/>)"),
       [](const std::any& v) {
         auto p = As<StackPanel>(v);
         auto rectangle = std::dynamic_pointer_cast<Rectangle>(p->Children().GetAt(0));
         ASSERT_TRUE(rectangle);
         // The braces fill Color in the order alpha, red, green, blue: the first 255 is the
         // opacity, the second is red.
         EXPECT_EQ(std::dynamic_pointer_cast<SolidColorBrush>(rectangle->Fill())->Color(), (Color{255, 255, 0, 0}));
         EXPECT_EQ(rectangle->RadiusX(), 2);
         auto ellipse = std::dynamic_pointer_cast<Ellipse>(p->Children().GetAt(1));
         ASSERT_TRUE(ellipse);
         EXPECT_EQ(ellipse->StrokeThickness(), 2);
         auto path = std::dynamic_pointer_cast<Path>(p->Children().GetAt(2));
         ASSERT_TRUE(path && path->Data());
         EXPECT_EQ(path->Data()->Data(), "M0,0 L8,8 Z");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::any value;
    // An exception ends the whole test here, since there would be no value to check.
    ASSERT_NO_THROW(value = XamlReader::Load(c.markup)) << c.markup;
    c.check(value);
  }
}

TEST_F(XamlReaderTest, BindingsFollowTheDataContextAndElementsAndUseConvertersAndFallbacks) {
  // The tree is loaded before it has a data context, so bindings that depend on one start with
  // nothing to read and have to fill in when it is set below.
  auto root = LoadAs<StackPanel>(Doc("StackPanel", "", R"(
      <StackPanel.Resources><t:Shout x:Key="shout"/></StackPanel.Resources>
      <TextBlock x:Name="plain" Text="{Binding Title}"/>
      <TextBlock x:Name="shouted" Text="{Binding Path=Title, Converter={StaticResource shout}, ConverterParameter='!'}"/>
      <TextBox x:Name="edit" Text="{Binding Title, Mode=TwoWay}"/>
      <TextBlock x:Name="fallback" Text="{Binding Nothing, FallbackValue=none}"/>
      <TextBlock x:Name="nullValue" Text="{Binding Missing, TargetNullValue=empty}"/>
      <TextBlock x:Name="mirror" Text="{Binding Text, ElementName=plain}"/>
      <TextBlock x:Name="self" Tag="tagged" Text="{Binding Tag, RelativeSource={RelativeSource Self}}"/>)"));
  auto model = std::make_shared<Model>();
  root->SetDataContext(std::any(model));
  auto text = [&](const char* name) {
    return std::dynamic_pointer_cast<TextBlock>(root->FindName(name))->Text();
  };
  EXPECT_EQ(text("plain"), "first");
  EXPECT_EQ(text("shouted"), "FIRST!");
  // Model has no member called Nothing, so the path fails and FallbackValue is used. Missing does
  // exist but yields an empty value, and that case takes TargetNullValue instead.
  EXPECT_EQ(text("fallback"), "none");
  EXPECT_EQ(text("nullValue"), "empty");
  EXPECT_EQ(text("mirror"), "first");
  EXPECT_EQ(text("self"), "tagged");
  model->SetTitle("second");
  EXPECT_EQ(text("plain"), "second");
  // mirror reads from plain and not from the model, so one change travels from model to plain to
  // mirror. It works only if a bound element reports the change of its own Text.
  EXPECT_EQ(text("mirror"), "second");
  // Editing the target drives the two-way binding backwards: the text goes into the model through
  // SetTitle, whose event then refreshes the other elements, shouted among them.
  std::dynamic_pointer_cast<TextBox>(root->FindName("edit"))->SetText("typed");
  EXPECT_EQ(model->Title(), "typed");
  EXPECT_EQ(text("shouted"), "TYPED!");
}

TEST_F(XamlReaderTest, ResourcesAreFoundInTheNearestScopeThenTheApplication) {
  // These entries have to be in place before the load, because a static resource is looked up
  // while the document is read, and a key that is not found makes Load throw.
  XamlResources::Application()->Insert("AppText", std::any(std::string("from the application")));
  XamlResources::Application()->Insert("Shadowed", std::any(std::string("application")));
  auto root = LoadAs<StackPanel>(Doc("StackPanel", "", R"(
      <StackPanel.Resources>
        <x:String x:Key="Shadowed">outer</x:String>
        <x:Double x:Key="Size">24</x:Double>
        <SolidColorBrush x:Key="Accent" Color="Red"/>
        <ResourceDictionary x:Key="unused"/>
      </StackPanel.Resources>
      <Border x:Name="inner">
        <Border.Resources><x:String x:Key="Shadowed">inner</x:String></Border.Resources>
        <TextBlock x:Name="a" Text="{StaticResource Shadowed}" FontSize="{StaticResource Size}"/>
      </Border>
      <TextBlock x:Name="b" Text="{ThemeResource Shadowed}" Foreground="{StaticResource Accent}"/>
      <TextBlock x:Name="c" Text="{StaticResource AppText}"/>)"));
  auto block = [&](const char* name) { return std::dynamic_pointer_cast<TextBlock>(root->FindName(name)); };
  // The search goes outwards from the element that asks. The border's own Shadowed is nearer than
  // the panel's, while Size is found one scope further out.
  EXPECT_EQ(block("a")->Text(), "inner");
  EXPECT_EQ(block("a")->FontSize(), 24);
  // This block lies outside the border, so it gets the panel's entry, which in turn hides the
  // application's entry under the same key.
  EXPECT_EQ(block("b")->Text(), "outer");
  EXPECT_EQ(std::dynamic_pointer_cast<SolidColorBrush>(block("b")->Foreground())->Color(),
            Color::FromArgb(255, 255, 0, 0));
  EXPECT_EQ(block("c")->Text(), "from the application");
  // The entries belong to the application and not to this tree, so dropping the tree would not
  // take them away.
  XamlResources::Application()->Remove("AppText");
  XamlResources::Application()->Remove("Shadowed");
}

TEST_F(XamlReaderTest, ImplicitAndBasedOnStylesApplyBelowLocalValues) {
  auto root = LoadAs<StackPanel>(Doc("StackPanel", "", R"(
      <StackPanel.Resources>
        <Style TargetType="TextBlock"><Setter Property="FontSize" Value="30"/><Setter Property="Text" Value="implicit"/></Style>
        <Style x:Key="Base" TargetType="TextBlock"><Setter Property="FontSize" Value="10"/><Setter Property="Text" Value="base"/></Style>
        <Style x:Key="Derived" TargetType="TextBlock" BasedOn="{StaticResource Base}">
          <Style.Setters><Setter Property="Text" Value="derived"/><Setter Property="Grid.Row" Value="3"/></Style.Setters>
        </Style>
      </StackPanel.Resources>
      <TextBlock x:Name="implicit"/>
      <TextBlock x:Name="derived" Style="{StaticResource Derived}"/>
      <TextBlock x:Name="local" Text="mine"/>)"));
  auto block = [&](const char* name) { return std::dynamic_pointer_cast<TextBlock>(root->FindName(name)); };
  // The first style has no key, so it applies to the text blocks here that name no style of their
  // own.
  EXPECT_EQ(block("implicit")->Text(), "implicit");
  EXPECT_EQ(block("implicit")->FontSize(), 30);
  EXPECT_EQ(block("derived")->Text(), "derived");
  // FontSize comes from Base through BasedOn. It is 10 and not 30 because an explicit style takes
  // the place of the implicit one and does not add to it.
  EXPECT_EQ(block("derived")->FontSize(), 10);
  // A setter may name an attached property; the value is stored on the block even though its
  // parent is not a Grid.
  EXPECT_EQ(Grid::GetRow(*block("derived")), 3);
  EXPECT_EQ(block("local")->Text(), "mine");
  // Precedence is settled property by property: the local Text hides the style's value, while
  // FontSize, not set locally, still comes from the style.
  EXPECT_EQ(block("local")->FontSize(), 30);
}

TEST_F(XamlReaderTest, TemplatesBuildAFreshTreeEachTimeWithTemplateBindingsAndParts) {
  auto root = LoadAs<StackPanel>(Doc("StackPanel", "", R"(
      <StackPanel.Resources>
        <Style TargetType="t:Card">
          <Setter Property="Padding" Value="7"/>
          <Setter Property="Template">
            <Setter.Value>
              <ControlTemplate TargetType="t:Card">
                <Border x:Name="Frame" Padding="{TemplateBinding Padding}">
                  <TextBlock x:Name="Caption" Text="{Binding Title, RelativeSource={RelativeSource TemplatedParent}}"/>
                </Border>
              </ControlTemplate>
            </Setter.Value>
          </Setter>
        </Style>
        <DataTemplate x:Key="Row"><TextBlock Text="{Binding}"/></DataTemplate>
      </StackPanel.Resources>
      <t:Card x:Name="one" Title="One"/>
      <t:Card x:Name="two" Title="Two" Padding="1"/>)"));
  auto one = std::dynamic_pointer_cast<Card>(root->FindName("one"));
  auto two = std::dynamic_pointer_cast<Card>(root->FindName("two"));
  // The tree is in no window and no layout runs, so the test applies the templates itself. This
  // has to come before the Part lookups, which search the tree that the template builds.
  ASSERT_TRUE(one->ApplyTemplate());
  ASSERT_TRUE(two->ApplyTemplate());
  auto frame1 = std::dynamic_pointer_cast<Border>(one->Part("Frame"));
  auto frame2 = std::dynamic_pointer_cast<Border>(two->Part("Frame"));
  ASSERT_NE(frame1, nullptr);
  ASSERT_NE(frame2, nullptr);
  EXPECT_NE(frame1, frame2);
  // The same template binding gives different results: card one takes 7 from the style, while card
  // two's local 1 wins over it. A single number fills all four sides.
  EXPECT_EQ(frame1->Padding(), Thickness(7));
  EXPECT_EQ(frame2->Padding(), Thickness(1));
  auto caption = std::dynamic_pointer_cast<TextBlock>(one->Part("Caption"));
  EXPECT_EQ(caption->Text(), "One");
  // Both links to the card, the template binding and the TemplatedParent binding, stay live after
  // the tree is built, so these changes must reach parts that already exist.
  one->Set(Card::TitleProperty(), std::string("Changed"));
  one->SetPadding(Thickness(9));
  EXPECT_EQ(caption->Text(), "Changed");
  EXPECT_EQ(frame1->Padding(), Thickness(9));

  auto row = root->Resources().LookupAs<DataTemplate>("Row");
  auto first = row->LoadContent();
  auto second = row->LoadContent();
  EXPECT_NE(first, second);
  // A Binding without a path takes the data context itself as its value, here a plain string.
  std::dynamic_pointer_cast<FrameworkElement>(first)->SetDataContext(std::any(std::string("item")));
  EXPECT_EQ(std::dynamic_pointer_cast<TextBlock>(first)->Text(), "item");
}

TEST_F(XamlReaderTest, AdaptiveVisualStatesFollowTheWindowWidth) {
  auto control = std::make_shared<UserControl>();
  // The raw string needs the delimiter X because the markup has a closing parenthesis right before
  // a quote, in the storyboard's target property, which would end a plain raw string early.
  XamlReader::LoadComponentFromText(*control, Doc("UserControl", "", R"X(
      <Grid x:Name="Root">
        <VisualStateManager.VisualStateGroups>
          <VisualStateGroup x:Name="Layouts">
            <VisualState x:Name="Narrow">
              <VisualState.StateTriggers><AdaptiveTrigger MinWindowWidth="0"/></VisualState.StateTriggers>
              <VisualState.Setters><Setter Target="Side.Visibility" Value="Collapsed"/><Setter Target="Main.(Grid.Column)" Value="0"/></VisualState.Setters>
            </VisualState>
            <VisualState x:Name="Wide">
              <VisualState.StateTriggers><AdaptiveTrigger MinWindowWidth="800"/></VisualState.StateTriggers>
              <Storyboard><DoubleAnimation Storyboard.TargetName="Main" Storyboard.TargetProperty="(UIElement.Opacity)" To="0.5" Duration="0:0:1"/></Storyboard>
            </VisualState>
          </VisualStateGroup>
        </VisualStateManager.VisualStateGroups>
        <TextBlock x:Name="Side" Text="side"/>
        <TextBlock x:Name="Main" Grid.Column="1" Text="main"/>
      </Grid>)X"));
  auto side = std::dynamic_pointer_cast<TextBlock>(control->FindName("Side"));
  auto main = std::dynamic_pointer_cast<TextBlock>(control->FindName("Main"));
  ui.window->SetSize({600, 400});
  ui.window->SetContent(control);
  ui.Pump();
  // At a width of 600 only Narrow qualifies, as Wide needs 800. Its setters override the markup:
  // Side is hidden and Main moves from column 1 to 0.
  EXPECT_EQ(side->Visibility(), Visibility::Collapsed);
  EXPECT_EQ(Grid::GetColumn(*main), 0);
  ui.window->SetSize({1000, 400});
  ui.Pump();
  // At 1000 both minimum widths are met and the larger one, 800, wins. Leaving Narrow withdraws
  // its setters, so the markup's own values return without Wide having to repeat them.
  EXPECT_EQ(side->Visibility(), Visibility::Visible);
  EXPECT_EQ(Grid::GetColumn(*main), 1);
  // The animation lasts one second, so advancing by exactly that much brings the opacity to its
  // end value.
  ui.Advance(1s);
  EXPECT_EQ(main->Opacity(), 0.5);
  ui.window->SetSize({700, 400});
  ui.Pump();
  EXPECT_EQ(side->Visibility(), Visibility::Collapsed);
  // The finished animation was still holding the opacity at 0.5. Going back to Narrow releases it,
  // and the default of 1 shows again.
  EXPECT_EQ(main->Opacity(), 1);
}

// Keeps the calls in the order they arrive, so that a test can check both the ids and the
// sequence.
class Connector : public IComponentConnector {
 public:
  void Connect(int id, const std::any& target) override { connected.emplace_back(id, target); }
  std::vector<std::pair<int, std::any>> connected;
};

TEST_F(XamlReaderTest, AComponentReceivesItsNamedElementsInDocumentOrder) {
  auto control = std::make_shared<UserControl>();
  Connector connector;
  XamlReader::LoadComponentFromText(*control, Doc("UserControl", R"(x:Class="Tests.Page" Tag="root")", R"(
      <StackPanel x:Name="first"><Button x:Name="second"/><TextBlock/></StackPanel>)"),
                                    &connector);
  // The root's attributes land on the control that was passed in: it is filled in place and not
  // created by the reader.
  EXPECT_EQ(std::any_cast<std::string>(control->Tag()), "root");
  // There are two calls because the TextBlock has no name. Ids start at 1 and follow the opening
  // tags, so the panel comes before the button inside it.
  ASSERT_EQ(connector.connected.size(), 2u);
  EXPECT_EQ(connector.connected[0].first, 1);
  EXPECT_NE(As<StackPanel>(connector.connected[0].second), nullptr);
  EXPECT_EQ(connector.connected[1].first, 2);
  EXPECT_EQ(As<Button>(connector.connected[1].second)->Name(), "second");
  // The connector received the very object that became the content, not a copy of it.
  EXPECT_EQ(control->Content(), As<StackPanel>(connector.connected[0].second));
}

TEST_F(XamlReaderTest, ARootOfAnotherTypeThanTheComponentIsRefused) {
  auto control = std::make_shared<UserControl>();
  // The component exists before the load and cannot change its class, so a root of another type is
  // reported as a parse error.
  EXPECT_THROW(XamlReader::LoadComponentFromText(*control, Doc("Grid", "", "")), XamlParseException);
}

struct BrokenCase {
  const char* name;
  std::string markup;
  int line;
  // Counted from 1, at the name of the element or attribute and not at the bracket before it. A 0
  // means that the column is not compared.
  int column;
  // A fragment that the message must contain, so its other wording can change without breaking the
  // case.
  const char* reason;
};

TEST_F(XamlReaderTest, BrokenMarkupNamesTheLineColumnAndFault) {
  // For the unknown type, two spaces and the bracket fill columns 1 to 3, so the name is at 4. In
  // a Border with a Width, the bracket and name fill columns 1 to 7 and a space follows, so the
  // attribute is at 9. For the Image, 9 is the name of the child, because the child is what gets
  // refused.
  std::vector<BrokenCase> cases = {
      {"unknown type", Doc("StackPanel", "", "\n  <Gird/>"), 2, 4, "\"Gird\" is not known"},
      {"unknown member", Doc("StackPanel", "", "\n<Border\n   Colour=\"Red\"/>"), 3, 4,
       "no member \"Colour\""},
      {"value that does not convert", Doc("StackPanel", "", "\n<Border Width=\"wide\"/>"), 2, 9, "\"wide\""},
      {"bad enumeration value", Doc("StackPanel", "", "\n<Border Visibility=\"Hidden\"/>"), 2, 9, "Hidden"},
      {"missing resource", Doc("StackPanel", "", "\n<TextBlock Text=\"{StaticResource Nope}\"/>"), 2, 12,
       "\"Nope\" was not found"},
      {"not well-formed", Doc("StackPanel", "", "\n<Border>"), 2, 0, "not well-formed"},
      {"undeclared prefix", Doc("StackPanel", "", "\n<q:Thing/>"), 2, 2, "\"q\" is not declared"},
      {"duplicate name", Doc("StackPanel", "", "<Border x:Name=\"a\"/>\n<Border x:Name=\"a\"/>"), 2, 9,
       "used twice"},
      {"template binding outside a template",
       Doc("Border", "", "\n<TextBlock Text=\"{TemplateBinding Tag}\"/>"), 2, 12,
       "inside a control template"},
      {"compiled binding", Doc("Border", "", "\n<TextBlock Text=\"{x:Bind Title}\"/>"), 2, 12,
       "not supported"},
      {"event handler attribute", Doc("StackPanel", "", "\n<Button Click=\"OnClick\"/>"), 2, 9,
       "no member \"Click\""},
      {"unbalanced extension", Doc("StackPanel", "", "\n<TextBlock Text=\"{Binding Title\"/>"), 2, 12,
       "enclosed"},
      {"style without target",
       Doc("StackPanel", "", "<StackPanel.Resources>\n<Style x:Key=\"s\"/></StackPanel.Resources>"), 2, 2,
       "needs a TargetType"},
      {"setter of an unknown property",
       Doc("StackPanel", "",
           "<StackPanel.Resources><Style TargetType=\"Border\">\n<Setter Property=\"Nope\" "
           "Value=\"1\"/></Style></StackPanel.Resources>"),
       2, 9, "no member \"Nope\""},
      {"resource without key",
       Doc("StackPanel", "", "<StackPanel.Resources>\n<SolidColorBrush/></StackPanel.Resources>"), 2, 2,
       "x:Key"},
      {"content where none is taken", Doc("StackPanel", "", "\n<Image><Border/></Image>"), 2, 9,
       "takes no content"},
      {"file outside the package",
       Doc("StackPanel", "",
           "<StackPanel.Resources>\n<ResourceDictionary x:Key=\"d\" "
           "Source=\"file:///etc/passwd\"/></StackPanel.Resources>"),
       2, 31, "package"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only XamlParseException is caught. An exception of an unrelated type ends the test, so a bad
    // value or a refused package address must also come out as a parse error with a position.
    try {
      XamlReader::Load(c.markup);
      ADD_FAILURE() << "no error for " << c.markup;
    } catch (const XamlParseException& e) {
      EXPECT_EQ(e.Line(), c.line) << e.what();
      // The line is compared in each case, also where the column is left open.
      if (c.column) {
        EXPECT_EQ(e.Column(), c.column) << e.what();
      }
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

TEST_F(XamlReaderTest, ATeaserLikeDictionaryGivesItsTemplateByKeyIgnoringCase) {
  auto loaded = XamlReader::Load(Doc("ResourceDictionary", "", R"(
      <Style x:Key="Caption" TargetType="TextBlock"><Setter Property="FontSize" Value="20"/></Style>
      <DataTemplate x:Key="teasertemplate">
        <StackPanel><TextBlock Style="{StaticResource Caption}" Text="{Binding Title}"/><Button Command="{Binding TapCommand}" Content="{Binding Body}"/></StackPanel>
      </DataTemplate>)"));
  // A dictionary comes back as a shared_ptr to its own type and not to DependencyObject, so As
  // would give null and the cast names the type directly.
  auto dictionary = std::any_cast<std::shared_ptr<ResourceDictionary>>(loaded);
  std::shared_ptr<DataTemplate> found;
  // The markup writes the key in lower case, so the entries are compared one by one without regard
  // to case. If several matched, the last one visited would be kept.
  for (const auto& [key, value] : dictionary->Items())
    if (EqualsIgnoringCase(key, "TeaserTemplate"))
      found = std::any_cast<std::shared_ptr<DataTemplate>>(value);
  ASSERT_NE(found, nullptr);
  // The content is built only now, after the load, and must still find the Caption style that sits
  // beside the template in the dictionary.
  auto panel = std::dynamic_pointer_cast<StackPanel>(found->LoadContent());
  ASSERT_NE(panel, nullptr);
  // Model offers neither TapCommand nor Body, so the button's bindings find no source value. That
  // must not keep the text block from showing Title.
  auto model = std::make_shared<Model>();
  panel->SetDataContext(std::any(model));
  auto title = std::dynamic_pointer_cast<TextBlock>(panel->Children().GetAt(0));
  EXPECT_EQ(title->Text(), "first");
  EXPECT_EQ(title->FontSize(), 20);
}

TEST_F(XamlReaderTest, PackageFilesLoadAndNothingOutsideThePackageIsRead) {
  auto package = testing::MakeScratchFolder("package");
  std::filesystem::create_directories(package / "Themes");
  testing::WriteFile(package / "Themes" / "Colors.xaml",
                     Doc("ResourceDictionary", "", R"(<SolidColorBrush x:Key="Accent" Color="Blue"/>)"));
  // The border's own dictionary holds no Accent. The key is found through the merged dictionary,
  // which is read from a second file of the package.
  testing::WriteFile(package / "Page.xaml", Doc("Border", "", R"(<Border.Resources><ResourceDictionary>
      <ResourceDictionary.MergedDictionaries><ResourceDictionary Source="ms-appx:///Themes/Colors.xaml"/></ResourceDictionary.MergedDictionaries>
    </ResourceDictionary></Border.Resources><TextBlock Foreground="{StaticResource Accent}"/>)"));
  // The variable names the folder that ms-appx addresses start from, so it must be set before
  // LoadFile. Emptying the cache keeps content read under another folder from being used again.
  setenv("TARVOLIN_PACKAGE", package.c_str(), 1);
  XamlReader::ClearCache();
  auto border = As<Border>(XamlReader::LoadFile("ms-appx:///Page.xaml"));
  ASSERT_NE(border, nullptr);
  auto text = std::dynamic_pointer_cast<TextBlock>(border->Child());
  EXPECT_EQ(std::dynamic_pointer_cast<SolidColorBrush>(text->Foreground())->Color(),
            Color::FromArgb(255, 0, 0, 255));
  // The four are a step up out of the package, another scheme, a bare absolute path and an address
  // with no file name. Each must be refused when the address is turned into a path, without a load
  // being tried.
  for (const char* uri : {"ms-appx:///../secret.xaml", "file:///etc/passwd", "/etc/passwd", "ms-appx:///"})
    EXPECT_THROW(XamlReader::PackagePath(uri), ArgumentException) << uri;
  // The folder setting and the cached files are both undone, so that later tests do not see
  // either.
  unsetenv("TARVOLIN_PACKAGE");
  XamlReader::ClearCache();
}

TEST_F(XamlReaderTest, MutatedAndTruncatedMarkupNeverCrashes) {
  // The seeds lead into different parts of the reader: styles with bindings, a keyed template, and
  // visual states with a storyboard. Starting from nearly valid markup lets some edited documents
  // get past the XML layer, which random characters alone would rarely do.
  const std::vector<std::string> seeds = {
      Doc("StackPanel", R"(Margin="1,2")",
          R"(<StackPanel.Resources><Style TargetType="TextBlock"><Setter Property="FontSize" Value="3"/></Style></StackPanel.Resources><TextBlock Text="{Binding A, Converter={StaticResource x}}" Grid.Row="1"/><Border Background="#FF00FF00"><Button Content="ok"/></Border>)"),
      Doc("ResourceDictionary", "",
          R"(<DataTemplate x:Key="TeaserTemplate"><Grid><Grid.RowDefinitions><RowDefinition Height="2*"/></Grid.RowDefinitions><TextBlock Text="{Binding Title}"/></Grid></DataTemplate>)"),
      Doc("Grid", "",
          R"(<VisualStateManager.VisualStateGroups><VisualStateGroup><VisualState x:Name="A"><Storyboard><DoubleAnimation Storyboard.TargetName="B" Storyboard.TargetProperty="Opacity" To="1"/></Storyboard></VisualState></VisualStateGroup></VisualStateManager.VisualStateGroups><Border x:Name="B"/>)"),
  };
  const std::string alphabet = "<>/=\"'{}.:,* xX#0123456789abcBindingStaticResource";
  // The standard fixes the sequence mt19937 gives for a seed, so a round that fails can be
  // repeated.
  std::mt19937 random(12345);
  int parsed = 0, refused = 0;
  for (int round = 0; round < 3000; ++round) {
    // The rounds take the three seeds in turn, 1000 times each.
    std::string text = seeds[round % seeds.size()];
    int edits = 1 + static_cast<int>(random() % 4);
    // An edit can leave the text empty, and the modulo by its size would then divide by zero.
    for (int e = 0; e < edits && !text.empty(); ++e) {
      auto at = random() % text.size();
      switch (random() % 4) {
        case 0:
          // Takes out 1 to 8 characters; erase stops at the end of the text when fewer are left.
          text.erase(at, 1 + random() % 8);
          break;
        case 1:
          text.insert(at, 1, alphabet[random() % alphabet.size()]);
          break;
        case 2:
          text[at] = alphabet[random() % alphabet.size()];
          break;
        default:
          // Cuts the text off here, as if the input had ended early. Position 0 leaves an empty
          // document, which is loaded as well.
          text.resize(at);
          break;
      }
    }
    try {
      auto value = XamlReader::Load(text);
      // A template's content is built by LoadContent and not by the load itself, so templates that
      // survived the edits are built here too. This stays inside the try because building may
      // throw as well.
      if (auto dictionary = std::any_cast<std::shared_ptr<ResourceDictionary>>(&value))
        for (const auto& [key, item] : (*dictionary)->Items())
          if (auto templ = std::any_cast<std::shared_ptr<DataTemplate>>(&item)) (*templ)->LoadContent();
      ++parsed;
    } catch (const XamlParseException&) {
      // The library's own exceptions count as an orderly refusal. An exception of an unrelated
      // type is not caught and fails the test.
      ++refused;
    } catch (const Exception&) {
      ++refused;
    }
  }
  // Both outcomes must occur. If the edits made every document fail, or none, one of the two paths
  // would go untested without notice.
  EXPECT_GT(parsed, 0);
  EXPECT_GT(refused, 0);
}

/// Weak references to `root` and every element below it, template-built parts included.
void WatchTree(const std::shared_ptr<DependencyObject>& root,
               std::vector<std::weak_ptr<DependencyObject>>& watched) {
  // A shared reference kept here would itself hold the element alive and spoil the count. The walk
  // follows the visual tree, so it has to run while the page is shown and its templates are
  // applied.
  watched.push_back(root);
  for (int i = 0; i < VisualTreeHelper::GetChildrenCount(root.get()); ++i)
    WatchTree(VisualTreeHelper::GetChild(root.get(), i), watched);
}

/// Weak references to the templates, styles and merged dictionaries `resources` holds.
void WatchResources(const ResourceDictionary& resources, std::vector<std::weak_ptr<void>>& watched) {
  // Each any_cast matches one exact type, so a value fits at most one of the three lines, and
  // entries such as strings and brushes are passed over.
  for (const auto& [key, value] : resources.Items()) {
    if (auto t = std::any_cast<std::shared_ptr<DataTemplate>>(&value)) watched.push_back(*t);
    if (auto t = std::any_cast<std::shared_ptr<ItemsPanelTemplate>>(&value)) watched.push_back(*t);
    if (auto s = std::any_cast<std::shared_ptr<Style>>(&value)) watched.push_back(*s);
  }
  // The cast serves only to call MergedDictionaries through a const reference; the list is read
  // and not changed. The recursion reaches dictionaries merged at deeper levels too.
  for (const auto& merged : const_cast<ResourceDictionary&>(resources).MergedDictionaries()) {
    watched.push_back(merged);
    WatchResources(*merged, watched);
  }
}

// One way of using a page that could leave something holding on to it. The step in use runs after
// the first layout and before the tree is recorded, so rows and parts it brings about are counted
// too.
struct PageLifetimeCase {
  const char* name;
  std::string body;  // the page's content
  // What the page goes through while shown; anything else it creates that must die with it goes to `watched`.
  std::function<void(Page&, testing::UiTestScope&, std::vector<std::weak_ptr<void>>& watched)> use;
};

// A page is built from markup on every navigation to it: once dropped, nothing of it may stay alive.
TEST_F(XamlReaderTest, APageBuiltFromMarkupIsFreedWhenDropped) {
  auto items = [] {
    return std::make_shared<ObservableCollection<std::string>>(std::vector<std::string>{"a", "b", "c"});
  };
  // The cast is to ItemsControl because the cases use both that class and ListView, which derives
  // from it.
  auto list = [](Page& page) { return std::dynamic_pointer_cast<ItemsControl>(page.FindName("List")); };
  const std::vector<PageLifetimeCase> cases = {
      {"item templates and styles in the page's resources", R"(
        <Page.Resources>
          <Style x:Key="Caption" TargetType="TextBlock"><Setter Property="FontSize" Value="20"/></Style>
          <DataTemplate x:Key="Row"><TextBlock Style="{StaticResource Caption}" Text="{Binding}"/></DataTemplate>
        </Page.Resources>
        <ListView x:Name="List" ItemTemplate="{StaticResource Row}"/>)",
       [&](Page& page, testing::UiTestScope&, auto&) { list(page)->SetItemsSource(items()); }},
      {"a merged dictionary whose template uses its own resources", R"(
        <Page.Resources><ResourceDictionary><ResourceDictionary.MergedDictionaries><ResourceDictionary>
          <x:String x:Key="Mark">*</x:String>
          <DataTemplate x:Key="Row"><TextBlock Text="{StaticResource Mark}"/></DataTemplate>
        </ResourceDictionary></ResourceDictionary.MergedDictionaries></ResourceDictionary></Page.Resources>
        <ItemsControl x:Name="List" ItemTemplate="{StaticResource Row}"/>)",
       [&](Page& page, testing::UiTestScope&, auto&) { list(page)->SetItemsSource(items()); }},
      {"a dictionary read on its own lending its template to the page", R"(<ListView x:Name="List"/>)",
       [&](Page& page, testing::UiTestScope&, auto& watched) {
         // The local reference to the dictionary ends with this lambda, while its template lives
         // on in the list and still needs the Caption style when rows are built later. If template
         // and dictionary owned each other, neither would be freed, and the watched entries would
         // show it.
         auto loaded = XamlReader::Load(Doc("ResourceDictionary", "", R"(
             <Style x:Key="Caption" TargetType="TextBlock"><Setter Property="FontSize" Value="20"/></Style>
             <DataTemplate x:Key="Row"><TextBlock Style="{StaticResource Caption}" Text="{Binding}"/></DataTemplate>)"));
         auto dictionary = std::any_cast<std::shared_ptr<ResourceDictionary>>(loaded);
         watched.push_back(dictionary);
         WatchResources(*dictionary, watched);
         list(page)->SetItemTemplate(dictionary->LookupAs<DataTemplate>("Row"));
         list(page)->SetItemsSource(items());
       }},
      {"a control template set by a style, and an items panel template", R"(
        <Page.Resources>
          <Style TargetType="t:Card"><Setter Property="Template"><Setter.Value>
            <ControlTemplate TargetType="t:Card"><Border x:Name="Frame" Padding="{TemplateBinding Padding}">
              <TextBlock Text="{Binding Title, RelativeSource={RelativeSource TemplatedParent}}"/></Border></ControlTemplate>
          </Setter.Value></Setter></Style>
        </Page.Resources>
        <StackPanel><t:Card Title="one"/>
          <ItemsControl x:Name="List"><ItemsControl.ItemsPanel><ItemsPanelTemplate><StackPanel Orientation="Horizontal"/></ItemsPanelTemplate></ItemsControl.ItemsPanel></ItemsControl>
        </StackPanel>)",
       [&](Page& page, testing::UiTestScope&, auto&) { list(page)->SetItemsSource(items()); }},
      {"visual states following the window, one with a storyboard still running", R"X(
        <Grid x:Name="Root">
          <VisualStateManager.VisualStateGroups><VisualStateGroup>
            <VisualState x:Name="Narrow"><VisualState.StateTriggers><AdaptiveTrigger MinWindowWidth="0"/></VisualState.StateTriggers>
              <VisualState.Setters><Setter Target="Side.Visibility" Value="Collapsed"/></VisualState.Setters></VisualState>
            <VisualState x:Name="Wide"><VisualState.StateTriggers><AdaptiveTrigger MinWindowWidth="800"/></VisualState.StateTriggers>
              <Storyboard><DoubleAnimation Storyboard.TargetName="Main" Storyboard.TargetProperty="(UIElement.Opacity)" To="0.5" Duration="0:0:10"/></Storyboard></VisualState>
          </VisualStateGroup></VisualStateManager.VisualStateGroups>
          <TextBlock x:Name="Side"/><TextBlock x:Name="Main"/>
        </Grid>)X",
       [](Page&, testing::UiTestScope& ui, auto&) {
         // A width of 1000 selects Wide, whose animation lasts 10 seconds. After 1 second it is
         // still running when the page is dropped, so a running animation that kept its target
         // alive would be caught.
         ui.window->SetSize({1000, 400});
         ui.Advance(1s);
       }},
      {"bindings to the data context and to other elements by name", R"(
        <StackPanel><TextBox x:Name="Edit" Text="{Binding Title, Mode=TwoWay}"/>
          <TextBlock Text="{Binding Text, ElementName=Edit}"/><TextBlock Tag="x" Text="{Binding Tag, RelativeSource={RelativeSource Self}}"/></StackPanel>)",
       [](Page& page, testing::UiTestScope&, auto& watched) {
         // The page holds the model as its data context, and the bindings listen to the model's
         // event. Watching the model shows whether that two-way link leaves either side behind.
         auto model = std::make_shared<Model>();
         watched.push_back(model);
         page.SetDataContext(std::any(model));
         model->SetTitle("second");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::weak_ptr<DependencyObject>> tree;
    std::vector<std::weak_ptr<void>> watched;
    {
      // The block ends the test's own shared reference to the page before the counts are taken.
      auto page = std::make_shared<Page>();
      XamlReader::LoadComponentFromText(*page, Doc("Page", "", c.body));
      ui.window->SetContent(page);
      ui.Pump();
      c.use(*page, ui, watched);
      // The step above may have added rows or changed the width. Layout and pump bring the tree up
      // to date, so that WatchTree records the parts built as a result.
      ui.window->UpdateLayout();
      ui.Pump();
      WatchTree(page, tree);
      WatchResources(page->Resources(), watched);
      // Guards against an empty result that proves nothing: at least three elements must have been
      // seen before a count of zero survivors means anything.
      ASSERT_GT(tree.size(), 2u);
      // The window holds its content, so the page has to be taken out of it. The pump then runs
      // work already queued, which could still refer to the page.
      ui.window->SetContent(nullptr);
      ui.Pump();
    }
    std::size_t alive = 0;
    // Survivors are counted, not checked singly, so a leak gives one message with its size and not
    // a failure for each element.
    for (auto& element : tree) alive += element.expired() ? 0 : 1;
    EXPECT_EQ(alive, 0u) << "of " << tree.size() << " elements";
    std::size_t kept = 0;
    for (auto& object : watched) kept += object.expired() ? 0 : 1;
    EXPECT_EQ(kept, 0u) << "of " << watched.size() << " resources and sources";
    // The visual state case leaves the window at 1000 by 400, and the width decides which state
    // applies, so each case ends by setting the same size.
    ui.window->SetSize({1280, 720});
    ui.Pump();
  }
}

TEST_F(XamlReaderTest, DeepOrHugeMarkupIsRefused) {
  std::string deep;
  // The 500 borders are known elements, each closed and with at most one child, so the depth is
  // the only ground for refusing them.
  for (int i = 0; i < 500; ++i) deep += "<Border>";
  for (int i = 0; i < 500; ++i) deep += "</Border>";
  EXPECT_THROW(XamlReader::Load(Doc("StackPanel", "", deep)), XamlParseException);
  // This makes 5,242,880 spaces, which in a small amount would be harmless white space inside the
  // panel, so the refusal comes from the size alone.
  std::string huge(5 * 1024 * 1024, ' ');
  EXPECT_THROW(XamlReader::Load(Doc("StackPanel", "", huge)), XamlParseException);
}

}  // namespace
}  // namespace tarvolin::platform::ui::markup
