/*
 * Exercises templates, content hosting, commands and password entry on live controls. Card and
 * CardStyle form a minimal templated control: the style is registered under the key Card asks for,
 * its template builds the frame and presenter, and OnApplyTemplate then picks the parts up by
 * name. NeedsParameter does the same job for commands, letting a test switch availability and
 * announce it in two separate steps. Tests that need layout place their control in the fixture's
 * window and pump it.
 */
#include "platform/ui/Control.h"

#include <gtest/gtest.h>

#include "platform/ui/Border.h"
#include "platform/ui/Button.h"
#include "platform/ui/ContentPresenter.h"
#include "platform/ui/Grid.h"
#include "platform/ui/PasswordBox.h"
#include "platform/ui/Style.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/UserControl.h"
#include "tests/support/UiTestSupport.h"

namespace tarvolin::platform::ui {
namespace {

class Card : public ContentControl {
 public:
  // The key must match the name given to RegisterDefaultStyle, which the tests call before they
  // create a Card.
  Card() { SetDefaultStyleKey("Test.Card"); }
  std::shared_ptr<Border> Frame;
  std::shared_ptr<TextBlock> Caption;
  int applied = 0;

 protected:
  void OnApplyTemplate() override {
    ++applied;
    Frame = std::dynamic_pointer_cast<Border>(GetTemplateChild("Frame"));
    // Looks up the same Border as the line above, so the lookup succeeds and it is the cast that
    // yields null.
    Caption = std::dynamic_pointer_cast<TextBlock>(GetTemplateChild("Frame"));  // wrong type: stays empty
  }
};

std::shared_ptr<Style> CardStyle() {
  auto style = std::make_shared<Style>("Card");
  // The template is a function run for the owning control, so the frame and presenter are created
  // when it is applied, not when the style is built.
  style->Add(Control::TemplateProperty(),
             std::make_shared<ControlTemplate>([](Control& owner) -> std::shared_ptr<UIElement> {
               auto frame = std::make_shared<Border>();
               frame->SetName("Frame");
               frame->SetPadding(Thickness(4));
               auto presenter = std::make_shared<ContentPresenter>();
               // Ties the presenter's content to the owner's, so a later SetContent on the card
               // shows up without applying the template again.
               owner.TemplateBind(*presenter, ContentPresenter::ContentProperty(), ContentControl::ContentProperty());
               frame->SetChild(presenter);
               return frame;
             }));
  style->Add(Control::FontSizeProperty(), 20.0);
  return style;
}

class ControlTest : public ::testing::Test {
 protected:
  testing::UiTestScope ui{{800, 600}};
};

// A command that runs only with a parameter, counting its runs.
class NeedsParameter : public ICommand {
 public:
  bool CanExecute(const std::any& parameter) override { return parameter.has_value() && !blocked; }
  void Execute(const std::any&) override { ++runs; }
  CommandEvent& CanExecuteChanged() override { return changed; }
  // Changing blocked raises nothing by itself, so a test has to call this before a button can
  // notice. The cast makes the any hold an ICommand* rather than a NeedsParameter*.
  void Announce() { changed.Invoke(std::any(static_cast<ICommand*>(this)), EventArgs::Empty()); }
  bool blocked = false;
  int runs = 0;
  CommandEvent changed;
};

TEST_F(ControlTest, AButtonIsDisabledWhileItsCommandCantRunWithItsParameter) {
  auto command = std::make_shared<NeedsParameter>();
  auto button = std::make_shared<Button>("Share");
  auto root = std::make_shared<Grid>();
  root->Children().Append(button);
  ui.window->SetContent(root);
  button->SetCommand(command);
  ui.Pump();
  EXPECT_FALSE(button->IsEnabled()) << "no parameter: nothing to share";
  EXPECT_FALSE(button->IsFocusable());
  button->PerformClick();
  EXPECT_EQ(command->runs, 0);

  // Supplying the parameter is enough to have CanExecute asked again; no announcement from the
  // command is needed.
  button->SetCommandParameter(std::string("archive.zip"));  // a selection
  EXPECT_TRUE(button->IsEnabled());
  ASSERT_TRUE(button->Focus(FocusState::Keyboard));
  button->PerformClick();
  EXPECT_EQ(command->runs, 1);

  command->blocked = true;
  command->Announce();
  EXPECT_FALSE(button->IsEnabled()) << "the command's announcement is followed";
  EXPECT_EQ(button->FocusState(), FocusState::Unfocused) << "a disabled button gives up the focus";
  command->blocked = false;
  command->Announce();
  EXPECT_TRUE(button->IsEnabled());

  // The button is enabled only when both its own setting and the command allow it; here the
  // command does, so the local false decides.
  button->SetIsEnabled(false);
  EXPECT_FALSE(button->IsEnabled()) << "its own setting still counts";
  button->SetIsEnabled(true);
  // The command is removed before it is blocked and announces, so a subscription left behind would
  // disable the button again.
  button->SetCommand(nullptr);
  command->blocked = true;
  command->Announce();
  EXPECT_TRUE(button->IsEnabled()) << "a command it no longer has says nothing";
}

TEST_F(ControlTest, TheDefaultStyleSuppliesTheTemplateWhosePartsAreLookedUpOnce) {
  Style::RegisterDefaultStyle("Test.Card", CardStyle());
  auto card = std::make_shared<Card>();
  // The style's plain values are in effect as soon as the card exists, before its template has
  // been applied.
  EXPECT_EQ(card->FontSize(), 20.0);
  card->SetContent("hello");
  EXPECT_TRUE(card->ApplyTemplate());
  // The result tells whether a template was applied by this call, so the second call returns false
  // and OnApplyTemplate is not run again.
  EXPECT_FALSE(card->ApplyTemplate());
  EXPECT_EQ(card->applied, 1);
  ASSERT_NE(card->Frame, nullptr);
  EXPECT_EQ(card->Caption, nullptr);
  EXPECT_EQ(card->TemplateRoot(), card->Frame);
  // The template's presenter shows the content and follows it.
  auto presenter = std::dynamic_pointer_cast<ContentPresenter>(card->Frame->Child());
  ASSERT_NE(presenter, nullptr);
  auto text = std::dynamic_pointer_cast<TextBlock>(presenter->VisualChild(0));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Text(), "hello");
  card->SetContent("bye");
  // The child is fetched again instead of reusing text, so the check holds whether the presenter
  // updates its TextBlock or replaces it.
  EXPECT_EQ(std::dynamic_pointer_cast<TextBlock>(presenter->VisualChild(0))->Text(), "bye");
}

TEST_F(ControlTest, TemplatesApplyOnTheFirstLayoutPass) {
  Style::RegisterDefaultStyle("Test.Card", CardStyle());
  auto card = std::make_shared<Card>();
  // Left and Top keep the card at its desired size instead of stretching it across the window.
  // Four characters of 8 plus padding of 4 on both sides give a width of 40, and one line of 16
  // plus the same padding gives a height of 24.
  card->SetHorizontalAlignment(HorizontalAlignment::Left);
  card->SetVerticalAlignment(VerticalAlignment::Top);
  card->SetContent("abcd");
  ui.window->SetContent(card);
  EXPECT_EQ(card->applied, 0);
  ui.Pump();
  EXPECT_EQ(card->applied, 1);
  EXPECT_EQ(card->ActualWidth(), 4 * 8 + 8);
  EXPECT_EQ(card->ActualHeight(), 16 + 8);
}

TEST_F(ControlTest, ContentControlsShowElementsThemselvesAndGiveThemBackWhenContentChanges) {
  auto host = std::make_shared<ContentControl>();
  auto element = std::make_shared<Border>();
  host->SetContent(std::static_pointer_cast<UIElement>(element));
  // An element used as content becomes a direct visual child of the host, with no presenter
  // between them. Clearing the content has to detach it, because it is then added to another
  // panel.
  EXPECT_EQ(element->VisualParent(), host.get());
  EXPECT_EQ(host->ContentElement(), element);
  host->SetContent(std::any());
  EXPECT_EQ(element->VisualParent(), nullptr);
  EXPECT_EQ(host->VisualChildrenCount(), 0u);
  auto panel = std::make_shared<Grid>();
  panel->Children().Append(element);  // free to move elsewhere now
  EXPECT_EQ(element->VisualParent(), panel.get());
}

TEST_F(ControlTest, UserControlsHostTheirContentAndFindNamedElements) {
  auto control = std::make_shared<UserControl>();
  auto grid = std::make_shared<Grid>();
  auto label = std::make_shared<TextBlock>("x");
  label->SetName("ContentTextBlock");
  grid->Children().Append(label);
  control->SetContent(grid);
  EXPECT_EQ(control->FindName("ContentTextBlock"), label);
  // A name that is not found gives null rather than an exception.
  EXPECT_EQ(control->FindName("Missing"), nullptr);
}

TEST_F(ControlTest, PasswordBoxesMaskWhatIsTypedAndReportEveryChange) {
  auto box = std::make_shared<PasswordBox>();
  int changes = 0;
  box->PasswordChanged.Add([&](const std::any&, const RoutedEventArgs&) { ++changes; });
  box->InsertText("ab\xE2\x84\x96");  // two letters and the numero sign
  EXPECT_EQ(box->MaskedText(), "\u25CF\u25CF\u25CF");
  // The numero sign is three UTF-8 bytes but one character: it is masked by one dot, and one Back
  // removes all its bytes.
  box->RaiseKeyPress(VirtualKey::Back);
  EXPECT_EQ(box->Password(), "ab");
  box->SetPassword("ab");
  // One change comes from the insertion, however many characters it adds, and one from Back.
  // Setting the password it already has adds none.
  EXPECT_EQ(changes, 2);
}

TEST_F(ControlTest, CtrlAInAPasswordBoxSelectsItAllSoTypingOrDeletingReplacesIt) {
  auto box = std::make_shared<PasswordBox>();
  // Builds the event arguments by hand so that modifiers can be set, and returns Handled to show
  // whether the box consumed the key or left it for others.
  auto press = [&box](VirtualKey key, VirtualKeyModifiers modifiers) {
    KeyRoutedEventArgs args(box.get(), key);
    args.Modifiers = modifiers;
    box->RaiseKeyDown(args);
    return args.Handled;
  };
  box->InsertText("secret");
  EXPECT_TRUE(press(VirtualKey::A, VirtualKeyModifiers::Control)) << "the page's Ctrl+A does not run too";
  EXPECT_EQ(box->SelectionStart(), 0);
  EXPECT_EQ(box->SelectionLength(), 6);
  box->InsertText("new");
  EXPECT_EQ(box->Password(), "new");
  // The caret is after "new", so Shift+Left selects only the "w". Back would then leave "ne"; the
  // empty result below shows that Ctrl+A widened the selection first.
  press(VirtualKey::Left, VirtualKeyModifiers::Shift);
  EXPECT_EQ(box->SelectionLength(), 1);
  press(VirtualKey::A, VirtualKeyModifiers::Control);
  press(VirtualKey::Back, VirtualKeyModifiers::None);
  EXPECT_EQ(box->Password(), "");
  EXPECT_FALSE(press(VirtualKey::Q, VirtualKeyModifiers::Control)) << "other shortcuts are left to the page";
}

}  // namespace
}  // namespace tarvolin::platform::ui
