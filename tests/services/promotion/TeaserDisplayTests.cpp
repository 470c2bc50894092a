// Teasers on screen: the control that turns a server template into a popup over the window, and the
// queue that shows them one at a time.
#include <gtest/gtest.h>

#include <random>

#include "platform/async/Tasks.h"
#include "platform/ui/Button.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Popup.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/UserControl.h"
#include "platform/ui/input/InputLayer.h"
#include "services/promotion/display/TeaserLimits.h"
#include "services/promotion/display/TeaserService.h"
#include "tests/support/UiTestSupport.h"
#include "ui/controls/VisualTreeHelperExtensions.h"

namespace tarvolin::services::promotion::display {
namespace {

using namespace platform::ui;
using models::ShowType;

// Leaves the ResourceDictionary element open, so whatever is appended has to close it.
constexpr const char* kDictionaryStart =
    R"(<ResourceDictionary xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation" xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml">)";

/// A template with a tap button passing "open", a tap button without parameter and a close button.
std::string Template(const std::string& key = "TeaserTemplate") {
  // The title must stay in the first TextBlock: tests take the first one found in the shown
  // control and compare it with the title. The key is a parameter so that a test can change its
  // spelling.
  return std::string(kDictionaryStart) + R"(<DataTemplate x:Key=")" + key + R"("><StackPanel>
      <TextBlock Text="{Binding Title}"/><TextBlock Text="{Binding Body}"/>
      <Button Content="Go" Command="{Binding TapCommand}" CommandParameter="open"/>
      <Button Content="Plain" Command="{Binding TapCommand}"/>
      <Button Content="Close" Command="{Binding CloseCommand}"/>
    </StackPanel></DataTemplate></ResourceDictionary>)";
}

/// A template of `elements` elements in all whose innermost ones are nested `depth` deep (the
/// dictionary is the first level, at least 4), with one text of `textLength` characters, the title,
/// the close button, `bodyBindings` texts showing the body, and a comment of `padding` bytes.
std::string SizedTemplate(std::size_t elements, std::size_t depth, std::size_t textLength, std::size_t bodyBindings,
                          std::size_t padding = 0) {
  // The padding sits in an XML comment, so it adds bytes without adding an element, a level or any
  // shown text.
  std::string text = std::string(kDictionaryStart) + "<!--" + std::string(padding, ' ') +
                     "--><DataTemplate x:Key=\"TeaserTemplate\">";
  // Dictionary, DataTemplate, StackPanel and the panel's children already make four levels, and
  // each Border around the panel adds one: a depth of 6 gives two Borders, a depth of 4 none. The
  // second loop over the same range closes them.
  for (std::size_t i = 4; i < depth; ++i) text += "<Border>";
  text += R"(<StackPanel><TextBlock Text="{Binding Title}" TextWrapping="Wrap"/>)"
          R"(<Button Content="Close" Command="{Binding CloseCommand}"/><TextBlock TextWrapping="Wrap" Text=")" +
          std::string(textLength, 'w') + "\"/>";
  for (std::size_t i = 0; i < bodyBindings; ++i) text += R"(<TextBlock Text="{Binding Body}" TextWrapping="Wrap"/>)";
  // Six elements are fixed (dictionary, template, panel, title, button, long text) and the
  // wrapping Borders number depth - 4, so depth + 2 + bodyBindings exist already. For 8 elements
  // at depth 4 without body bindings that is 6, and two empty Borders follow. They are siblings on
  // the deepest level, so they leave the depth alone.
  for (std::size_t made = depth + 2 + bodyBindings; made < elements; ++made) text += "<Border/>";
  text += "</StackPanel>";
  for (std::size_t i = 4; i < depth; ++i) text += "</Border>";
  return text + "</DataTemplate></ResourceDictionary>";
}

/// Characters that take two bytes each.
std::string Accented(std::size_t characters) {
  // With two bytes to a character, a text of the greatest allowed length passes only if the limit
  // counts characters and not bytes.
  std::string text;
  for (std::size_t i = 0; i < characters; ++i) text += "\u00e9";
  return text;
}

models::TeaserResponse Teaser(int id, ShowType type = ShowType::Instant, std::optional<std::string> xaml = Template()) {
  auto teaser = std::make_shared<models::Teaser>();
  teaser->Id = id;
  teaser->Title = "Title " + std::to_string(id);
  teaser->Content = "Body " + std::to_string(id);
  teaser->ShowSettings = models::ShowSettings{type, std::nullopt};
  return {teaser, std::move(xaml)};
}

// Each test gets its own window, but TeaserService is reached through static functions and its
// queue outlives the fixture. Tests therefore rely on the destructor to empty the display, and
// remove the handlers they add to the service's events themselves.
class TeaserDisplayTest : public ::testing::Test {
 protected:
  TeaserDisplayTest() {
    // Tests count the errors collected here. The lambda holds `this`, so the destructor has to
    // take the handler out again before the members go.
    platform::async::SetUnhandledErrorHandler([this](std::exception_ptr error) { unhandled.push_back(error); });
    // The window's content as the shell has it: a control whose layout grid has two rows.
    auto root = std::make_shared<UserControl>();
    host = std::make_shared<Grid>();
    host->RowDefinitions().push_back(RowDefinition{GridLength::Auto()});
    host->RowDefinitions().push_back(RowDefinition{GridLength::Star(1)});
    auto title = std::make_shared<TextBlock>("Title bar");
    host->Children().Append(title);
    page = std::make_shared<Button>();
    Grid::SetRow(*page, 1);
    host->Children().Append(page);
    root->SetContent(host);
    // Key events bubble up from the focused element, so a key recorded here is one that nothing
    // below the host has marked as handled.
    host->KeyDown.Add([this](const std::any&, KeyRoutedEventArgs& e) {
      if (!e.Handled) unhandledKeys.push_back(e.Key);
    });
    ui.window->SetContent(root);
    ui.Pump();
  }
  ~TeaserDisplayTest() override {
    // Hiding one teaser lets the queue bring up the next during the pump, so this repeats until
    // nothing is shown. A teaser left behind would still occupy the queue when the next test
    // starts.
    while (auto shown = TeaserService::DisplayingTeaserControl()) {
      shown->Hide();
      ui.Pump();
    }
    platform::async::SetUnhandledErrorHandler(nullptr);
  }

  // Looks at the direct children of the grid, where the control places its popup. A popup opened
  // elsewhere, such as the dialog in a later test, is not found.
  static std::shared_ptr<Popup> OpenPopup(Grid& grid) {
    for (std::size_t i = 0; i < grid.Children().Size(); ++i)
      if (auto popup = std::dynamic_pointer_cast<Popup>(grid.Children().GetAt(i)); popup && popup->IsOpen()) return popup;
    return nullptr;
  }
  std::shared_ptr<TeaserControl> Shown() {
    auto popup = OpenPopup(*host);
    return popup ? std::dynamic_pointer_cast<TeaserControl>(popup->Child()) : nullptr;
  }
  std::shared_ptr<Button> ButtonOf(TeaserControl& control, const std::string& content) {
    // Content is a std::any. The pointer form of any_cast gives null instead of throwing when it
    // holds something other than a string, so such buttons are passed over.
    for (auto& button : ui::VisualTreeHelperExtensions::GetDescendantsOfType<Button>(control.SharedFromThis()).ToVector())
      if (auto text = button->Content(); std::any_cast<std::string>(&text) && std::any_cast<std::string>(text) == content)
        return button;
    // ASSERT macros need a function returning void, so the failure is recorded and null is
    // returned instead.
    ADD_FAILURE() << "no button " << content;
    return nullptr;
  }
  std::string ShownTitle() {
    auto shown = Shown();
    return shown ? shown->Title() : std::string("(none)");
  }

  testing::UiTestScope ui{Size{80, 24}};
  std::shared_ptr<Grid> host;
  std::shared_ptr<Button> page;
  std::vector<VirtualKey> unhandledKeys;
  std::vector<std::exception_ptr> unhandled;
};

// ---- The control ----

TEST_F(TeaserDisplayTest, TemplatesThatGiveNothingCompleteAtOnceWithoutAPopup) {
  // As many end tags as start tags: the text is well formed, so it cannot be turned down for its
  // syntax.
  std::string deep;
  for (int i = 0; i < 10000; ++i) deep += "<Grid>";
  for (int i = 0; i < 10000; ++i) deep += "</Grid>";
  // The fixed seed gives the same 4096 bytes in each run, so that a failure can be repeated.
  std::mt19937 random(7);
  std::string noise;
  for (int i = 0; i < 4096; ++i) noise += static_cast<char>(random() % 256);
  // The rows fail at different stages: no text, broken XML, a root that is no dictionary, an entry
  // that is no DataTemplate or has another key, and a template whose content cannot be created or
  // is nested too deep.
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"blank", "  \n"},
      {"malformed", std::string(kDictionaryStart) + "<DataTemplate x:Key=\"TeaserTemplate\">"},
      {"not a dictionary", R"(<Grid xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"/>)"},
      {"a style under the key", std::string(kDictionaryStart) +
                                    R"(<Style x:Key="TeaserTemplate" TargetType="Button"/></ResourceDictionary>)"},
      {"another key", Template("Other")},
      {"an unregistered type", std::string(kDictionaryStart) +
                                   R"(<DataTemplate x:Key="TeaserTemplate"><Evil xmlns="using:Nowhere"/></DataTemplate></ResourceDictionary>)"},
      {"nested 10000 deep", std::string(kDictionaryStart) + R"(<DataTemplate x:Key="TeaserTemplate">)" + deep +
                                "</DataTemplate></ResourceDictionary>"},
      {"random bytes", noise},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    auto control = std::make_shared<TeaserControl>();
    // Nobody taps, closes or hides these controls, so the task has to end by itself; otherwise
    // whoever awaits it would wait for good.
    auto showing = control->ShowAsync(text, [] {}, [] {});
    ui.Pump();
    EXPECT_TRUE(showing.IsCompleted());
    EXPECT_EQ(OpenPopup(*host), nullptr);
  }
}

TEST_F(TeaserDisplayTest, ATeaserBeyondAnyLimitShowsNothingAndOneAtAllTheLimitsIsShown) {
  using Limits = TeaserLimits;
  const std::string title = Accented(Limits::MaxTitleLength), body = Accented(Limits::MaxTextLength);
  // Every limit reached at once: elements, depth, a text, the title, the body, and (16 texts bound to
  // the body besides the title and the close command) very nearly the text it may show.
  const std::size_t E = Limits::MaxElements, D = Limits::MaxDepth, T = Limits::MaxTextLength;
  {
    auto text = SizedTemplate(E, D, T, 16);
    // Asserted first, because the rows below that go one step beyond this template prove something
    // only if the template itself is accepted.
    ASSERT_EQ(Limits::Refusal(title, body, text), std::nullopt);
    auto control = std::make_shared<TeaserControl>();
    control->SetTitle(title);
    control->SetBody(body);
    auto showing = control->ShowAsync(text, [] {}, [] {});
    ui.Pump();
    ASSERT_EQ(Shown(), control);
    auto texts = ui::VisualTreeHelperExtensions::GetDescendantsOfType<TextBlock>(control->SharedFromThis()).ToVector();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front()->Text(), title);
    control->Hide();
    ui.Pump();
    EXPECT_TRUE(showing.IsCompleted());
  }
  struct Case {
    const char* name;
    std::string title, body, text;
  };
  // "more bytes" pads by the whole byte limit, so the rest of the template takes it over. With 17
  // body texts instead of 16 the filler Borders shrink by one: the element count stays at E and
  // only the total of shown text grows. In the same way "one level deeper" trades a filler Border
  // for a wrapping one.
  const Case cases[] = {
      {"one element more", title, body, SizedTemplate(E + 1, D, T, 16)},
      {"one level deeper", title, body, SizedTemplate(E, D + 1, T, 16)},
      {"a text one character longer", title, body, SizedTemplate(E, D, T + 1, 16)},
      {"a title one character longer", title + "x", body, SizedTemplate(E, D, T, 16)},
      {"a body one character longer", title, body + "x", SizedTemplate(E, D, T, 16)},
      {"more bytes", "Title", "Body", SizedTemplate(8, 4, 10, 0, Limits::MaxTemplateBytes)},
      {"one more text showing the body", title, body, SizedTemplate(E, D, T, 17)},
      {"199,000 empty elements", "Title", "Body", SizedTemplate(199000, 4, 10, 0)},
      {"a 200,000-character title", std::string(200000, 'T'), "Body", SizedTemplate(8, 4, 10, 0)},
  };
  for (const auto& [name, caseTitle, caseBody, text] : cases) {
    SCOPED_TRACE(name);
    EXPECT_NE(Limits::Refusal(caseTitle, caseBody, text), std::nullopt);
    auto control = std::make_shared<TeaserControl>();
    control->SetTitle(caseTitle);
    control->SetBody(caseBody);
    int actions = 0;
    // One counter serves both actions, so zero means that neither ran: a refused teaser is not
    // reported as tapped or closed.
    auto showing = control->ShowAsync<std::string>(text, [&](std::string) { ++actions; }, [&] { ++actions; });
    ui.Pump();
    EXPECT_TRUE(showing.IsCompleted());
    EXPECT_EQ(OpenPopup(*host), nullptr);
    EXPECT_EQ(actions, 0);
  }
}

TEST_F(TeaserDisplayTest, KeysTypedWhileATeaserIsBuiltReachThePageBeforeItTakesTheKeyboard) {
  platform::ui::input::InputLayer input(ui.window);
  std::vector<VirtualKey> pageKeys;
  page->KeyDown.Add([&](const std::any&, KeyRoutedEventArgs& e) { pageKeys.push_back(e.Key); });
  page->Focus(FocusState::Programmatic);
  ui.Pump();
  // The presenter queues a key read while the UI thread is busy building the teaser behind that work.
  ui.dispatcher->Post([&] { input.KeyPress(VirtualKey::F1); });
  // The key is already posted but not yet delivered when ShowAsync is called, so F1 arrives during
  // the pump. Had the control taken the focus within the call itself, the page would miss the key
  // and the list below would be empty.
  auto control = std::make_shared<TeaserControl>();
  auto showing = control->ShowAsync(Template(), [] {}, [] {});
  ui.Pump();
  EXPECT_EQ(pageKeys, std::vector<VirtualKey>{VirtualKey::F1});
  ASSERT_EQ(Shown(), control);
  EXPECT_EQ(ui.window->FocusedElement(), control);
  input.KeyPress(VirtualKey::F5);
  EXPECT_EQ(pageKeys, std::vector<VirtualKey>{VirtualKey::F1}) << "once up, the teaser has the keyboard";
  control->Hide();
  ui.Pump();

  // Closed or hidden in that turn (a page teaser that came meanwhile closes it): it never comes up,
  // and only a close runs the close action, once.
  for (bool hide : {false, true}) {
    int closes = 0;
    auto early = std::make_shared<TeaserControl>();
    auto closing = early->ShowAsync(Template(), [] {}, [&] { ++closes; });
    // Whichever comes first settles the showing. After Hide both Close calls find it over and
    // `closes` stays 0; without Hide the first Close runs the action and the second does nothing,
    // which gives 1.
    if (hide) early->Hide();
    early->Close();
    early->Close();
    ui.Pump();
    EXPECT_TRUE(closing.IsCompleted());
    EXPECT_EQ(OpenPopup(*host), nullptr);
    EXPECT_EQ(closes, hide ? 0 : 1);
  }
}

TEST_F(TeaserDisplayTest, AKeyDifferingInLetterCaseIsFoundAndTheTemplateBindsTheTeaser) {
  auto control = std::make_shared<TeaserControl>();
  control->SetTitle("Hello");
  std::vector<std::string> taps;
  int closes = 0;
  auto showing = control->ShowAsync<std::string>(
      Template("teasertemplate"), [&](std::string key) { taps.push_back(key); }, [&] { ++closes; });
  ui.Pump();
  ASSERT_EQ(Shown(), control);
  EXPECT_EQ(ui.window->FocusedElement(), control) << "the teaser takes the focus";
  auto texts = ui::VisualTreeHelperExtensions::GetDescendantsOfType<TextBlock>(control->SharedFromThis()).ToVector();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front()->Text(), "Hello");
  EXPECT_EQ(Grid::GetRowSpan(*OpenPopup(*host)), 2) << "over both rows";

  // The click runs the command and the tap action before it returns, hence the check without a
  // pump. The task completes only when the dispatcher turns, so code awaiting it does not run in
  // the middle of the button's click.
  ButtonOf(*control, "Go")->PerformClick();
  EXPECT_EQ(taps, (std::vector<std::string>{"open"}));
  EXPECT_FALSE(showing.IsCompleted()) << "the caller resumes later, not inside the tap";
  ui.Pump();
  EXPECT_TRUE(showing.IsCompleted());
  EXPECT_EQ(OpenPopup(*host), nullptr);
  EXPECT_EQ(closes, 0);

  auto second = std::make_shared<TeaserControl>();
  auto again = second->ShowAsync<std::string>(Template(), [&](std::string key) { taps.push_back(key); }, [&] { ++closes; });
  ui.Pump();
  ButtonOf(*second, "Plain")->PerformClick();
  ui.Pump();
  EXPECT_EQ(taps, (std::vector<std::string>{"open", ""})) << "no parameter: an empty key";
  EXPECT_TRUE(again.IsCompleted());
}

TEST_F(TeaserDisplayTest, EscapeAndGamepadBDismissWithoutActionsAndGoNoFurther) {
  for (auto key : {VirtualKey::Escape, VirtualKey::GamepadB}) {
    auto control = std::make_shared<TeaserControl>();
    int actions = 0;
    auto showing = control->ShowAsync<std::string>(Template(), [&](std::string) { ++actions; }, [&] { ++actions; });
    ui.Pump();
    ASSERT_NE(Shown(), nullptr);
    // Raised on the window and not handed to the control, so the test also covers that the key
    // finds its way to the teaser.
    ui.window->RaiseKeyPress(key);
    ui.Pump();
    EXPECT_TRUE(showing.IsCompleted());
    EXPECT_EQ(actions, 0);
    EXPECT_EQ(OpenPopup(*host), nullptr);
  }
  EXPECT_TRUE(unhandledKeys.empty()) << "the page beneath never sees the dismissing key";
}

TEST_F(TeaserDisplayTest, EscapeForADialogOverTheTeaserLeavesTheTeaser) {
  auto control = std::make_shared<TeaserControl>();
  auto showing = control->ShowAsync(Template(), [] {}, [] {});
  ui.Pump();
  // Opened after the teaser, so it lies above it and Escape is no longer the teaser's. Once it is
  // closed, the same key must dismiss the teaser again.
  auto dialog = std::make_shared<Popup>();  // a message box over the whole window
  dialog->SetChild(std::make_shared<Button>());
  dialog->SetIsOpen(true);
  ui.Pump();
  ui.window->RaiseKeyPress(VirtualKey::Escape);
  ui.Pump();
  EXPECT_FALSE(showing.IsCompleted());
  dialog->SetIsOpen(false);
  ui.Pump();
  ui.window->RaiseKeyPress(VirtualKey::Escape);
  ui.Pump();
  EXPECT_TRUE(showing.IsCompleted());
}

TEST_F(TeaserDisplayTest, TheTeaserCoversTheHostThroughResizes) {
  auto control = std::make_shared<TeaserControl>();
  auto showing = control->ShowAsync(Template(), [] {}, [] {});
  ui.Pump();
  // The test sets no size on the control, so the numbers come from the window: 80 by 24 from the
  // fixture, 100 by 30 after the resize. A size taken just once on opening would fail the second
  // pair.
  EXPECT_EQ(control->ActualWidth(), 80);
  EXPECT_EQ(control->ActualHeight(), 24);
  ui.window->SetSize({100, 30});
  ui.Pump();
  ui.Pump();
  EXPECT_EQ(control->ActualWidth(), 100);
  EXPECT_EQ(control->ActualHeight(), 30);
  control->Hide();
  ui.Pump();
  EXPECT_TRUE(showing.IsCompleted());
}

TEST_F(TeaserDisplayTest, CloseRunsTheCloseActionOnceAndNeverReachesTheNextTeaser) {
  std::vector<std::string> events;
  auto first = Teaser(1);
  auto second = Teaser(2);
  auto showingFirst = TeaserService::ShowTeaserAsync<std::string>(first, [&](std::string) { events.push_back("tap 1"); },
                                                                  [&] { events.push_back("close 1"); });
  auto showingSecond = TeaserService::ShowTeaserAsync<std::string>(second, [&](std::string) { events.push_back("tap 2"); },
                                                                   [&] { events.push_back("close 2"); });
  ui.Pump();
  ASSERT_EQ(ShownTitle(), "Title 1");
  // The same pump ends the first teaser and brings up the second. A dismissal applied to whatever
  // is on screen by then would leave "close 2" in the events.
  TeaserService::DisplayingTeaserControl()->Close();
  ui.Pump();
  EXPECT_EQ(events, (std::vector<std::string>{"close 1"}));
  EXPECT_TRUE(showingFirst.IsCompleted());
  EXPECT_EQ(ShownTitle(), "Title 2") << "the second dismissal did not reach the next popup";
  auto control = std::make_shared<TeaserControl>();
  control->Close();  // never shown, no close command: nothing happens
  ButtonOf(*Shown(), "Close")->PerformClick();
  ui.Pump();
  EXPECT_EQ(events, (std::vector<std::string>{"close 1", "close 2"}));
  EXPECT_TRUE(showingSecond.IsCompleted());
}

TEST_F(TeaserDisplayTest, AShowingRunsItsTapOrItsCloseActionOnceNeverBoth) {
  // A server template whose elements fire the tap command as they load, several times over.
  std::string triggers;
  for (int i = 0; i < 5; ++i)
    triggers += R"(<core:EventTriggerBehavior EventName="Loaded"><core:InvokeCommandAction Command="{Binding TapCommand}" CommandParameter="open"/></core:EventTriggerBehavior>)";
  // Spells out its own root element because it needs two namespace prefixes that kDictionaryStart
  // does not declare, one for the behaviors and one for the trigger with its action.
  const std::string loadedTaps =
      R"(<ResourceDictionary xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation" xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml")"
      R"( xmlns:i="using:PromotionService.Behaviors.Core.Interactivity" xmlns:core="using:PromotionService.Behaviors.Core.Interactions">)"
      R"(<DataTemplate x:Key="TeaserTemplate"><StackPanel><i:Interaction.Behaviors>)" +
      triggers + R"(</i:Interaction.Behaviors><Button Content="Close" Command="{Binding CloseCommand}"/></StackPanel></DataTemplate></ResourceDictionary>)";
  std::vector<std::string> events;
  auto showing = TeaserService::ShowTeaserAsync<std::string>(Teaser(1, ShowType::Instant, loadedTaps),
                                                             [&](std::string key) { events.push_back("tap " + key); },
                                                             [&] { events.push_back("close 1"); });
  ui.Pump();
  ui.Pump();
  EXPECT_EQ(events, (std::vector<std::string>{"tap open"})) << "five triggers, one showing, one tap";
  EXPECT_TRUE(showing.IsCompleted());

  // Tapped while a page teaser arrives before the tapped one has left the queue: no close on top.
  events.clear();
  // A page teaser normally closes the one on screen and runs its close action. Here the tap comes
  // first, and no pump runs between it and the steps after it, so the tapped control is still
  // there. Neither the page teaser, the Close button nor Close() may then add "close 2".
  auto tapped = TeaserService::ShowTeaserAsync<std::string>(Teaser(2), [&](std::string) { events.push_back("tap 2"); },
                                                            [&] { events.push_back("close 2"); });
  ui.Pump();
  auto control = TeaserService::DisplayingTeaserControl();
  ASSERT_NE(control, nullptr);
  ButtonOf(*control, "Go")->PerformClick();
  // This local is the third teaser's task and hides the fixture's button of the same name.
  auto page = TeaserService::ShowTeaserAsync<std::string>(Teaser(3, ShowType::Page), [&](std::string) { events.push_back("tap 3"); },
                                                          [&] { events.push_back("close 3"); });
  ButtonOf(*control, "Close")->PerformClick();
  control->Close();
  ui.Pump();
  EXPECT_EQ(events, (std::vector<std::string>{"tap 2"}));
  EXPECT_TRUE(tapped.IsCompleted());
  EXPECT_EQ(ShownTitle(), "Title 3");

  // Dismissed by Escape: neither action, also when a page teaser follows before the queue moves on.
  events.clear();
  // Kept in a local, as the service may no longer give this control once Escape is handled.
  // Close() follows without a pump and must not run "close 3".
  auto pageControl = TeaserService::DisplayingTeaserControl();
  ui.window->RaiseKeyPress(VirtualKey::Escape);
  pageControl->Close();
  ui.Pump();
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(page.IsCompleted());
}

TEST_F(TeaserDisplayTest, FailingActionsAreReportedAndTheQueueGoesOn) {
  auto showing = TeaserService::ShowTeaserAsync<std::string>(Teaser(1), [](std::string) { throw std::runtime_error("tap"); },
                                                             [] {});
  auto next = TeaserService::ShowTeaserAsync<std::string>(Teaser(2), [](std::string) {}, [] {});
  ui.Pump();
  ButtonOf(*Shown(), "Go")->PerformClick();
  ui.Pump();
  // The exception from the tap action is reported once and goes no further: the showing still
  // completes, and teaser 2 would not come up if it did not.
  EXPECT_EQ(unhandled.size(), 1u);
  EXPECT_TRUE(showing.IsCompleted());
  EXPECT_EQ(ShownTitle(), "Title 2");
}

// ---- The queue ----

TEST_F(TeaserDisplayTest, TheQueueShowsOneAtATimeDropsDuplicatesAndPutsPageTeasersNext) {
  std::vector<std::string> events;
  // The sender is a std::any holding a const pointer. any_cast must name exactly that type, const
  // included, or it throws std::bad_any_cast inside the handler.
  auto opening = TeaserService::TeaserOpening().Add([&](const std::any& sender, const platform::EventArgs&) {
    events.push_back("open " + std::to_string(std::any_cast<const models::TeaserResponse*>(sender)->Teaser->Id));
  });
  auto closing = TeaserService::TeaserClosing().Add([&](const std::any& sender, const platform::EventArgs&) {
    events.push_back("closed " + std::to_string(std::any_cast<const models::TeaserResponse*>(sender)->Teaser->Id));
  });
  // The Id is captured by value because the actions run after this lambda has returned; `events`
  // is captured by reference and has to outlive the showings.
  auto show = [&](models::TeaserResponse teaser) {
    auto id = std::to_string(teaser.Teaser->Id);
    return TeaserService::ShowTeaserAsync<std::string>(
        teaser, [&events, id](std::string) { events.push_back("tap " + id); }, [&events, id] { events.push_back("close " + id); });
  };
  auto one = show(Teaser(1));
  auto two = show(Teaser(2));
  auto three = show(Teaser(3));
  auto again = show(Teaser(1));
  EXPECT_TRUE(again.IsCompleted()) << "an Id already queued is dropped at once";
  ui.Pump();
  // Counts the teaser on screen too: 1 is shown, 2 and 3 wait, and the dropped duplicate is
  // missing.
  EXPECT_EQ(TeaserService::QueuedCount(), 3u);
  // Does not wait for a dismissal: it closes teaser 1, whose close action runs, and goes ahead of
  // 2 and 3. The order on screen becomes 1, 4, 2, 3.
  auto page = show(Teaser(4, ShowType::Page));
  ui.Pump();
  EXPECT_TRUE(one.IsCompleted());
  EXPECT_EQ(ShownTitle(), "Title 4") << "the page teaser comes next";
  ButtonOf(*Shown(), "Close")->PerformClick();
  ui.Pump();
  EXPECT_EQ(ShownTitle(), "Title 2");
  EXPECT_FALSE(three.IsCompleted());
  ButtonOf(*Shown(), "Go")->PerformClick();
  ui.Pump();
  EXPECT_FALSE(three.IsCompleted()) << "the third waits for its own dismissal";
  ui.window->RaiseKeyPress(VirtualKey::Escape);
  ui.Pump();
  EXPECT_TRUE(three.IsCompleted());
  // Each showing is framed by its opening and closing events, with the action in between. Teaser 3
  // has no action because Escape dismissed it.
  EXPECT_EQ(events, (std::vector<std::string>{"open 1", "close 1", "closed 1", "open 4", "close 4", "closed 4", "open 2",
                                              "tap 2", "closed 2", "open 3", "closed 3"}));
  // The events belong to the static service while the handlers refer to locals of this test, so
  // they must go before it ends.
  TeaserService::TeaserOpening().Remove(opening);
  TeaserService::TeaserClosing().Remove(closing);

  // A page teaser on an empty queue is simply shown.
  auto alone = show(Teaser(5, ShowType::Page));
  ui.Pump();
  EXPECT_EQ(ShownTitle(), "Title 5");
  // Teaser 5 is still up when the test ends. The fixture then hides it, and Hide runs neither
  // action, so the lambdas that refer to `events` are not called after it is gone.
  EXPECT_EQ(events.back(), "closed 3");
}

TEST_F(TeaserDisplayTest, TeasersWithoutATemplateAndFailingHandlersLeaveAndTheRestIsShown) {
  int opened = 0;
  auto failing = TeaserService::TeaserOpening().Add([&](const std::any& sender, const platform::EventArgs&) {
    ++opened;
    if (std::any_cast<const models::TeaserResponse*>(sender)->Teaser->Id == 2) throw std::runtime_error("handler");
  });
  auto none = TeaserService::ShowTeaserAsync<std::string>(Teaser(1, ShowType::Instant, std::nullopt), [](std::string) {}, [] {});
  auto broken = TeaserService::ShowTeaserAsync<std::string>(Teaser(2), [](std::string) {}, [] {});
  auto shown = TeaserService::ShowTeaserAsync<std::string>(Teaser(3), [](std::string) {}, [] {});
  ui.Pump();
  // A missing template and a throwing handler both end their showing, but just the handler counts
  // as an error: one is reported, not two.
  EXPECT_TRUE(none.IsCompleted());
  EXPECT_TRUE(broken.IsCompleted());
  EXPECT_EQ(unhandled.size(), 1u);
  EXPECT_EQ(ShownTitle(), "Title 3");
  // The opening event is raised even for the teaser without a template, so by itself it does not
  // mean that something came on screen.
  EXPECT_EQ(opened, 3);
  TeaserService::TeaserOpening().Remove(failing);
}

}  // namespace
}  // namespace tarvolin::services::promotion::display
