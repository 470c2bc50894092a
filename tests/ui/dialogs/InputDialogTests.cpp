/*
 * Runs the input dialog in a test window whose clock moves only when told to, and checks input,
 * buttons, focus, layout and its place in the visual tree. The usual path is Show, which starts
 * the dialog and passes the opening transition, then the user's action, then Finish, which passes
 * the closing transition and returns the label. The typed text is not part of that result and is
 * read from InputText. While shown, the dialog sits in a popup hosted by a panel, and on closing
 * it goes back to where it was. Later suites cover window widths, layout states and creation
 * through the factory.
 */
#include "ui/dialogs/InputDialog.h"

#include "foundation/injection/Factory.h"

#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"
#include "platform/ui/ApplicationView.h"
#include "platform/ui/ContentControl.h"
#include "platform/ui/Grid.h"
#include "ui/controls/VisualTreeHelperExtensions.h"
#include "tests/ui/dialogs/DialogTestTiming.h"
#include "ui/dialogs/detail/DialogLook.h"
#include "workflow/resources/PackingPageResources.h"
#include "tests/support/UiTestSupport.h"

namespace tarvolin::ui {
namespace {

using namespace platform::ui;
using platform::async::Task;

// A page (a grid filling the window, inside a frame-like border) that holds the dialog, as the page
// markup places it.
class InputDialogTest : public ::testing::Test {
 protected:
  explicit InputDialogTest(Size windowSize = {1280, 720}) : ui(windowSize) {
    page->Children().Append(std::make_shared<TextBlock>("page"));
    // Appended after the text block, so its place is index 1, which the tests look for once it has
    // closed.
    page->Children().Append(dialog);
    // The window's content is a border and not a panel, so the dialog has to search deeper to find
    // the grid that can host it.
    frame->SetChild(page);
    ui.window->SetContent(frame);
    dialog->SetAcceptButton("OK");
    dialog->SetCancelButton("Cancel");
    ui.Pump();
  }

  // Pumps first so that the show gets under way, then moves the clock past the transition. The
  // returned task is still pending: it completes when a button or a dismissal closes the dialog.
  Task<std::string> Show(std::vector<std::string> labels = {"OK", "Cancel"}) {
    auto shown = dialog->ShowAsync("Password", "Enter the archive's password.", std::move(labels));
    ui.Pump();
    ui.Advance(DialogTransitionDone);
    return shown;
  }
  // The closing transition must be passed before the wait, because by default the task completes
  // only after it.
  std::string Finish(const Task<std::string>& shown) {
    ui.Pump();
    ui.Advance(DialogTransitionDone);
    return ui.dispatcher->RunUntil(shown);
  }
  std::shared_ptr<PasswordBox> Box() const {
    return VisualTreeHelperExtensions::GetFirstDescendantOfType<PasswordBox>(dialog);
  }
  // Finds a text block of the dialog's template by name, or nullptr if none bears it.
  std::shared_ptr<TextBlock> Block(const std::string& name) const {
    for (auto& block : VisualTreeHelperExtensions::GetDescendantsOfType<TextBlock>(dialog))
      if (block->Name() == name) return block;
    return nullptr;
  }
  std::shared_ptr<Grid> LayoutRoot() const { return std::dynamic_pointer_cast<Grid>(dialog->TemplateRoot()); }
  void Press(VirtualKey key) { ui.window->RaiseKeyPress(key); }

  // Declared first, so the window exists before the controls are made and, with members destroyed
  // in reverse, outlives the fixture's own pointers to them.
  testing::UiTestScope ui;
  std::shared_ptr<Border> frame = std::make_shared<Border>();
  std::shared_ptr<Grid> page = std::make_shared<Grid>();
  std::shared_ptr<InputDialog> dialog = std::make_shared<InputDialog>();
};

TEST_F(InputDialogTest, AcceptingHandsBackTheLabelAndTheTypedTextAndPutsTheDialogBack) {
  EXPECT_EQ(dialog->Visibility(), Visibility::Collapsed);
  auto shown = Show();
  EXPECT_TRUE(dialog->IsShown());
  EXPECT_EQ(dialog->Visibility(), Visibility::Visible);
  EXPECT_EQ(Block("TitleTextBlock")->Text(), "Password");
  EXPECT_EQ(Block("TextTextBlock")->Text(), "Enter the archive's password.");
  ASSERT_EQ(dialog->Buttons().size(), 2u);
  EXPECT_EQ(ui.window->FocusedElement(), Box());
  // The layout root covers the whole page, which makes it the backdrop that catches taps beside
  // the card.
  EXPECT_EQ(LayoutRoot()->Width(), page->ActualWidth());
  EXPECT_EQ(LayoutRoot()->Height(), page->ActualHeight());

  Box()->InsertText("s3cret");
  EXPECT_EQ(dialog->InputText(), "s3cret");
  dialog->Buttons()[0]->PerformClick();
  EXPECT_EQ(Finish(shown), "OK");

  EXPECT_FALSE(dialog->IsShown());
  EXPECT_EQ(dialog->Visibility(), Visibility::Collapsed);
  // The text survives the close, since a caller reads it only after the label has arrived. The
  // buttons do not: they are built anew for each show.
  EXPECT_EQ(dialog->InputText(), "s3cret");
  ASSERT_EQ(page->Children().Size(), 2u);
  EXPECT_EQ(page->Children().GetAt(1), dialog);  // back in the page, as its last child
  EXPECT_TRUE(dialog->Buttons().empty());
}

TEST_F(InputDialogTest, AcceptingAnEmptyOrBlankBoxWarnsAndStaysOpenWhileOtherButtonsClose) {
  auto shown = Show();
  // Unicode's spaces count as blank too: no-break, em, ideographic, with tabs and line breaks.
  for (const char* typed : {"", "   ", "\u00A0", "\u2003\u3000", "\t\n \u202F"}) {
    // Replaces the whole content, so no round inherits the blanks of the one before.
    Box()->SetPassword(typed);
    dialog->Buttons()[0]->PerformClick();
    ui.Pump();
    EXPECT_FALSE(shown.IsCompleted()) << '"' << typed << '"';
    // The warning takes the place of the message in the same text block.
    EXPECT_EQ(Block("TextTextBlock")->Text(), workflow::PackingPageResources::PasswordIsEmptyText());
  }
  // The box is still blank here: only the accept button insists on text.
  dialog->Buttons()[1]->PerformClick();
  EXPECT_EQ(Finish(shown), "Cancel");
}

TEST_F(InputDialogTest, EnterInTheBoxOnlyMovesTheFocusToTheAcceptButtonWhichEnterThenPresses) {
  auto shown = Show();
  Box()->InsertText("pw");
  Press(VirtualKey::Enter);
  ui.Pump();
  EXPECT_FALSE(shown.IsCompleted());
  EXPECT_EQ(ui.window->FocusedElement(), dialog->Buttons()[0]);
  // The same key now reaches the focused button and presses it. Enter takes two strokes from the
  // box, so the first cannot submit by accident.
  Press(VirtualKey::Enter);
  EXPECT_EQ(Finish(shown), "OK");
}

TEST_F(InputDialogTest, EscapeCancelsWhereverTheFocusIsAndNeverSubmitsWhatWasTyped) {
  struct Case {
    const char* name;
    std::string cancelLabel;  // the dialog's CancelButton ("" = not set)
    std::vector<std::string> labels;
    int focusedButton;  // -1: the box keeps the focus
    std::string result;
  };
  const Case cases[] = {
      {"in the box", "Cancel", {"OK", "Later", "Cancel"}, -1, "Cancel"},
      {"on the accept button", "Cancel", {"OK", "Cancel"}, 0, "Cancel"},
      // The view models name no cancel label: the last button is the one that cancels.
      {"in the box, no cancel label", "", {"OK", "Cancel"}, -1, "Cancel"},
      {"on a button, no cancel label", "", {"OK", "Cancel"}, 1, "Cancel"},
  };
  // One dialog serves all cases, so each round has to close it completely before the next can show
  // it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialog->SetCancelButton(c.cancelLabel);
    auto shown = Show(c.labels);
    Box()->InsertText("typed");
    // Moves the focus away after the typing; -1 skips this and leaves it in the box.
    if (c.focusedButton >= 0) dialog->Buttons()[static_cast<std::size_t>(c.focusedButton)]->Focus(FocusState::Keyboard);
    Press(VirtualKey::Escape);
    EXPECT_EQ(Finish(shown), c.result);
  }
}

TEST_F(InputDialogTest, WithASingleButtonEscapeCompletesNothingAndOnlyFocusesIt) {
  // With no cancel label the last button would cancel, but here that is also the accept button.
  // Escape must not press it, or it would submit the typed text.
  dialog->SetCancelButton("");
  auto shown = Show({"OK"});
  Box()->InsertText("pw");
  Press(VirtualKey::Escape);
  ui.Pump();
  EXPECT_FALSE(shown.IsCompleted());
  EXPECT_EQ(ui.window->FocusedElement(), dialog->Buttons()[0]);
  dialog->Buttons()[0]->PerformClick();
  EXPECT_EQ(Finish(shown), "OK");
}

TEST_F(InputDialogTest, ATapOnTheBackdropDismissesOnlyWhenLightDismissIsOn) {
  auto shown = Show();
  TappedRoutedEventArgs tap;
  // Names the backdrop itself as the origin, as opposed to a tap that bubbled up from something
  // inside it.
  tap.OriginalSource = LayoutRoot().get();
  LayoutRoot()->RaiseTapped(tap);
  ui.Pump();
  EXPECT_FALSE(shown.IsCompleted());
  EXPECT_TRUE(tap.Handled);  // the dialog is modal: nothing behind it hears the tap
  // Off until set, as the first tap showed. A light dismissal then gives the cancel label, like
  // Escape.
  dialog->SetIsLightDismissEnabled(true);
  LayoutRoot()->RaiseTapped();
  EXPECT_EQ(Finish(shown), "Cancel");
}

TEST_F(InputDialogTest, AClickOnTheBackdropOrBesideTheDialogLeavesTheFocusInTheBox) {
  auto shown = Show();
  ASSERT_EQ(ui.window->FocusedElement(), Box());
  // Two opposite corners of the 1280 by 720 window, both outside the card. DispatchTap sends the
  // tap through the window, so its own focus handling takes part, unlike RaiseTapped on one
  // element.
  for (Point point : {Point{5, 5}, Point{1270, 710}}) {
    ui.window->DispatchTap(point);
    EXPECT_EQ(ui.window->FocusedElement(), Box()) << point.X;
  }
  // What is typed next still goes into the box.
  TextInputRoutedEventArgs typed(Box().get(), "pw");
  // Sent to whatever has the focus and not to the box directly; otherwise the check would pass
  // even with the focus lost.
  ui.window->FocusedElement()->RaiseTextInput(typed);
  EXPECT_EQ(Box()->Password(), "pw");
  dialog->PressCancelButton();
  EXPECT_EQ(Finish(shown), "Cancel");
}

TEST_F(InputDialogTest, ATapOnTheCardFocusesTheAcceptButton) {
  // The labels are reversed so that the accept button is at index 1: it is found by its label, not
  // by being first.
  auto shown = Show({"Cancel", "OK"});
  auto card = VisualTreeHelperExtensions::GetFirstDescendantOfType<Border>(dialog);
  card->RaiseTapped();
  EXPECT_EQ(ui.window->FocusedElement(), dialog->Buttons()[1]);
  dialog->PressCancelButton();
  EXPECT_EQ(Finish(shown), "Cancel");
}

TEST_F(InputDialogTest, ShowingWhileShownFailsAndLeavesTheOpenDialogAlone) {
  auto shown = Show();
  // The refusal comes back as a faulted task, not as an exception from the call, so it shows only
  // when the task is examined or awaited.
  auto again = dialog->ShowAsync("Other", "Other", {"A"});
  ASSERT_TRUE(again.IsFaulted());
  try {
    again.Get();
  } catch (const platform::InvalidOperationException& e) {
    EXPECT_STREQ(e.what(), "The dialog is already shown.");
  }
  EXPECT_EQ(Block("TitleTextBlock")->Text(), "Password");
  EXPECT_EQ(dialog->Buttons().size(), 2u);
  dialog->PressCancelButton();
  EXPECT_EQ(Finish(shown), "Cancel");
}

TEST_F(InputDialogTest, CanBeShownAgainAfterItClosed) {
  EXPECT_NO_FATAL_FAILURE(dialog->PressCancelButton());  // before any show: nothing to complete
  auto first = Show();
  dialog->PressCancelButton();
  EXPECT_EQ(Finish(first), "Cancel");
  dialog->PressCancelButton();  // after completion: nothing changes

  // Neither label equals the accept or cancel label, yet a click still returns the label of the
  // button pressed.
  auto second = Show({"Retry", "Give up"});
  ASSERT_EQ(dialog->Buttons().size(), 2u);
  EXPECT_EQ(dialog->Buttons()[0]->ContentText(), "Retry");
  Box()->InsertText("x");
  dialog->Buttons()[0]->PerformClick();
  EXPECT_EQ(Finish(second), "Retry");
  // After two rounds the page holds the same two children: no popup stays behind and the dialog is
  // not added twice.
  EXPECT_EQ(page->Children().Size(), 2u);
}

TEST_F(InputDialogTest, WithoutAwaitingTheCloseTransitionTheLabelComesFirst) {
  // Separates the two ends of a dialog: the task completes on the next pump, while IsShown stays
  // true until the clock has passed the transition. Finish is not used here because it would move
  // the clock and hide the gap.
  dialog->SetAwaitsCloseTransition(false);
  auto shown = Show();
  dialog->PressCancelButton();
  ui.Pump();
  ASSERT_TRUE(shown.IsCompleted());
  EXPECT_EQ(shown.Get(), "Cancel");
  EXPECT_TRUE(dialog->IsShown());  // still closing
  ui.Advance(DialogTransitionDone);
  EXPECT_FALSE(dialog->IsShown());
}

TEST_F(InputDialogTest, EscapeDuringTheClosingAnimationIsLeftToThePage) {
  auto pageButton = std::make_shared<Button>();
  page->Children().Append(pageButton);
  dialog->SetAwaitsCloseTransition(false);
  auto shown = Show();
  dialog->PressCancelButton();
  ui.Pump();
  ASSERT_TRUE(shown.IsCompleted());
  ASSERT_TRUE(dialog->IsShown());  // still closing
  pageButton->Focus(FocusState::Programmatic);
  Press(VirtualKey::Escape);
  // A dialog that has already answered must leave the key alone; while open, it might have pulled
  // the focus to one of its buttons.
  EXPECT_EQ(ui.window->FocusedElement(), pageButton);
  ui.Advance(DialogTransitionDone);
  EXPECT_FALSE(dialog->IsShown());
}

TEST_F(InputDialogTest, DuringTheClosingAnimationTheDialogTakesNoFocusNorInputAndOpenItTakesThemAgain) {
  auto pageButton = std::make_shared<Button>();
  page->Children().Append(pageButton);
  dialog->SetAwaitsCloseTransition(false);
  auto shown = Show();
  ASSERT_EQ(ui.window->FocusedElement(), Box());
  Box()->InsertText("typed");
  dialog->PressCancelButton();
  ui.Pump();
  ASSERT_TRUE(dialog->IsShown());  // still closing
  // The box gave the focus up, so typing goes nowhere near it; Tab goes to the page, and nothing of
  // the dialog can be focused or pressed again.
  EXPECT_EQ(ui.window->FocusedElement(), nullptr);
  // With nothing focused, moving forward lands on the page's button, although the dialog's
  // controls are still in the tree.
  EXPECT_TRUE(ui.window->MoveFocus(true));
  EXPECT_EQ(ui.window->FocusedElement(), pageButton);
  EXPECT_FALSE(Box()->Focus(FocusState::Keyboard));
  for (auto& button : dialog->Buttons()) EXPECT_FALSE(button->Focus(FocusState::Keyboard));
  // Giving up the focus does not clear the text, so a caller can still read it during the
  // transition.
  EXPECT_EQ(dialog->InputText(), "typed");
  ui.Advance(DialogTransitionDone);
  EXPECT_FALSE(dialog->IsShown());

  // What closing switched off has to be switched on again by the next show, or the box could not
  // take the focus.
  auto again = Show();
  EXPECT_EQ(ui.window->FocusedElement(), Box());
  Press(VirtualKey::Escape);
  // The second Escape arrives after the dialog was already cancelled and must not complete the
  // task again or change its label.
  Press(VirtualKey::Escape);
  EXPECT_EQ(Finish(again), "Cancel");
}

TEST_F(InputDialogTest, ButtonsShareTheBoxWidthAndTheOuterOnesLeanTowardsTheMiddle) {
  auto shown = Show({"A", "B", "C"});
  ASSERT_EQ(dialog->Buttons().size(), 3u);
  // The box's 400 less 20 is shared among three buttons: 380 / 3, about 126.7 each.
  for (auto& button : dialog->Buttons()) EXPECT_DOUBLE_EQ(button->MaxWidth(), (400.0 - 20) / 3);
  EXPECT_EQ(dialog->Buttons()[0]->Margin(), Thickness(0, 0, 10, 0));
  EXPECT_EQ(dialog->Buttons()[1]->Margin(), Thickness(0));
  EXPECT_EQ(dialog->Buttons()[2]->Margin(), Thickness(10, 0, 0, 0));
  dialog->PressCancelButton();
  EXPECT_EQ(Finish(shown), "Cancel");
}

TEST_F(InputDialogTest, FollowsTheOnScreenKeyboard) {
  auto shown = Show();
  ui.window->InputPane().NotifyShowing(Rect{0, 400, 1280, 320});
  EXPECT_EQ(dialog->VerticalAlignment(), VerticalAlignment::Top);
  // The keyboard covers the lowest 320 of the window's 720. The dialog is aligned to the top with
  // a top margin equal to the keyboard's height, and hiding undoes both.
  EXPECT_EQ(dialog->Margin(), Thickness(0, 320, 0, 0));
  ui.window->InputPane().NotifyHiding();
  EXPECT_EQ(dialog->VerticalAlignment(), VerticalAlignment::Center);
  EXPECT_EQ(dialog->Margin(), Thickness(0));
  dialog->PressCancelButton();
  EXPECT_EQ(Finish(shown), "Cancel");
}

TEST_F(InputDialogTest, WithNoPanelToHoldItShowingFailsAndChangesNothing) {
  auto lone = std::make_shared<InputDialog>();
  auto border = std::make_shared<Border>();
  border->SetChild(std::make_shared<TextBlock>("no panel here"));
  // Replaces the fixture's page, so the window holds only a border and a text block, neither of
  // them a panel that could take the popup.
  ui.window->SetContent(border);
  ui.Pump();
  auto shown = lone->ShowAsync("T", "M", {"OK"});
  ASSERT_TRUE(shown.IsFaulted());
  EXPECT_THROW(shown.Get(), platform::InvalidOperationException);
  EXPECT_FALSE(lone->IsShown());
  EXPECT_EQ(lone->Visibility(), Visibility::Collapsed);
  EXPECT_EQ(lone->VisualParent(), nullptr);
}

TEST_F(InputDialogTest, ADialogOutsideThePageIsHostedByTheFirstPanelOfTheWindow) {
  auto lone = std::make_shared<InputDialog>();
  lone->SetCancelButton("Cancel");
  // No button carries the cancel label here. PressCancelButton still completes the task with
  // "Cancel", so the result need not be one of the labels passed in.
  auto shown = lone->ShowAsync("T", "M", {"OK"});
  ui.Pump();
  ui.Advance(DialogTransitionDone);
  EXPECT_EQ(page->Children().Size(), 3u);  // the popup joined the page's grid
  lone->PressCancelButton();
  EXPECT_EQ(Finish(shown), "Cancel");
  // This dialog had no parent before, so closing removes it altogether; only the text block and
  // the fixture's own dialog remain.
  EXPECT_EQ(page->Children().Size(), 2u);
  EXPECT_EQ(lone->VisualParent(), nullptr);
}

TEST_F(InputDialogTest, ADialogInsideAContentControlIsGivenBackToIt) {
  auto holder = std::make_shared<ContentControl>();
  auto held = std::make_shared<InputDialog>();
  held->SetCancelButton("Cancel");
  holder->SetContent(std::static_pointer_cast<UIElement>(held));
  page->Children().Append(holder);
  ui.Pump();
  auto shown = held->ShowAsync("T", "M", {"OK", "Cancel"});
  ui.Pump();
  ui.Advance(DialogTransitionDone);
  EXPECT_NE(holder->ContentElement(), held);  // the popup stands in its place
  held->PressCancelButton();
  EXPECT_EQ(Finish(shown), "Cancel");
  // The control gets back the same dialog object, not a copy or an empty slot.
  EXPECT_EQ(holder->ContentElement(), held);
}

// A window width with the widths expected for the box and for each of two buttons.
struct SizeCase {
  double WindowWidth;
  double BoxWidth;
  double ButtonWidth;
};

class InputDialogSizeTest : public InputDialogTest, public ::testing::WithParamInterface<SizeCase> {
 protected:
  // Only the width varies. The window starts 700 high, and the test then resizes it to 720 while
  // the dialog is open, so the sizes are checked after a resize as well.
  InputDialogSizeTest() : InputDialogTest({GetParam().WindowWidth, 700}) {}
};

TEST_P(InputDialogSizeTest, TheBoxAndButtonsFollowTheWindowWidth) {
  auto shown = Show();
  ui.window->SetSize({GetParam().WindowWidth, 720});
  ui.Pump();
  EXPECT_DOUBLE_EQ(Box()->Width(), GetParam().BoxWidth);
  for (auto& button : dialog->Buttons()) EXPECT_DOUBLE_EQ(button->Width(), GetParam().ButtonWidth);
  dialog->PressCancelButton();
  EXPECT_EQ(Finish(shown), "Cancel");
}

// The figures fit a box 60 narrower than the window but at most 400: 450 gives 390, while 480
// would give 420 and is held at 400. The buttons are half the box plus 4, so 195 + 4 = 199 and 200
// + 4 = 204.
INSTANTIATE_TEST_SUITE_P(WindowWidths, InputDialogSizeTest,
                         ::testing::Values(SizeCase{450, 390, 199}, SizeCase{480, 400, 204}, SizeCase{800, 400, 204}));

struct StateCase {
  Size Window;
  bool FullScreen;
  const char* State;
};

class DetermineStateTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(DetermineStateTest, NamesTheLayoutStateOfTheWindow) {
  // The state is read through a static call without any dialog, so a window of the right size is
  // all it needs.
  testing::UiTestScope ui(GetParam().Window);
  if (GetParam().FullScreen) ui.window->View().TryEnterFullScreenMode();
  EXPECT_EQ(InputDialogBase::DetermineState(), GetParam().State);
}

// The cases sit on both sides of the limits: 500 is snapped and 501 is not, 1200 is portrait and
// 1201 may be landscape. Above 1200 the shape counts only in full screen: 1201 by 1400 is portrait
// there, but landscape as an ordinary window.
INSTANTIATE_TEST_SUITE_P(
    WindowSizes, DetermineStateTest,
    ::testing::Values(StateCase{{500, 700}, false, "Snapped"}, StateCase{{501, 700}, false, "FullScreenPortrait"},
                      StateCase{{1200, 700}, false, "FullScreenPortrait"},
                      StateCase{{1201, 700}, true, "FullScreenLandscape"},
                      StateCase{{1201, 1400}, true, "FullScreenPortrait"},
                      StateCase{{1201, 1400}, false, "FullScreenLandscape"}));

}  // namespace
}  // namespace tarvolin::ui

namespace tarvolin::ui {
namespace {

// How a view model reaches the dialog: through the workflow's interface, bound in the factory so that
// each request gets a new dialog, shown over the window's first panel without a place in the page.
TEST(InputDialogFactoryTest, AViewModelGetsANewDialogPerRequestAndUsesItThroughItsInterface) {
  testing::UiTestScope ui;
  auto frame = std::make_shared<platform::ui::Border>();
  auto page = std::make_shared<platform::ui::Grid>();
  frame->SetChild(page);
  ui.window->SetContent(frame);
  ui.Pump();
  auto factory = std::make_shared<foundation::Factory>();
  factory->Bind<workflow::IInputDialog, InputDialog>(foundation::LifetimeMode::PerRequest);
  auto dialog = factory->GetInstance<workflow::IInputDialog>();
  // The factory makes another instance for this comparison; with a shared one, two requests would
  // compete for a single dialog.
  EXPECT_NE(dialog, factory->GetInstance<workflow::IInputDialog>());

  auto shown = dialog->ShowAsync("Password", "Enter it.", {"OK", "Cancel"});
  ui.Pump();
  ui.Advance(DialogTransitionDone);
  // The interface is enough to use the dialog, but IsShown and the search of the visual tree need
  // the control behind it.
  auto control = std::dynamic_pointer_cast<InputDialog>(dialog);
  // Checked before the rest so that a failed show reports its own exception message rather than
  // just a missing control.
  ASSERT_FALSE(shown.IsFaulted()) << platform::MessageOf(shown.Exception());
  ASSERT_TRUE(control && control->IsShown());
  auto box = VisualTreeHelperExtensions::GetFirstDescendantOfType<platform::ui::PasswordBox>(control);
  ASSERT_NE(box, nullptr);
  box->InsertText("s3cret");
  // This test sets no cancel label, so the answer is the last label passed to ShowAsync.
  dialog->PressCancelButton();
  ui.Pump();
  ui.Advance(DialogTransitionDone);
  // A dismissal: the cancel button's label, never the accept label.
  EXPECT_EQ(ui.dispatcher->RunUntil(shown), "Cancel");
  EXPECT_EQ(dialog->InputText(), "s3cret");
}

}  // namespace
}  // namespace tarvolin::ui
