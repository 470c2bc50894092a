/*
 * Checks a notification dialog that hosts itself in a popup inside the first panel of the window's
 * content and completes its task once the user confirms and the closing transition has ended. Time
 * is moved by hand: a pump lets queued work run, and an advance plays a transition, so tests can
 * stop halfway through a closing. The fixture's helpers read the dialog from outside, through the
 * visual tree, the state groups and the event handler lists. Most tests follow one path: show and
 * open, confirm or close, play the closing, then check that what the show had attached is gone
 * again.
 */
#include "ui/dialogs/NotificationDialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "platform/core/Exceptions.h"
#include "platform/ui/Border.h"
#include "platform/ui/Grid.h"
#include "platform/ui/VisualStateManager.h"
#include "tests/support/UiTestSupport.h"
#include "ui/controls/VisualTreeHelperExtensions.h"
#include "ui/dialogs/detail/DialogLook.h"

namespace tarvolin::ui {
namespace {

using namespace std::chrono_literals;
using namespace platform::ui;
using platform::async::Task;

// The default look's transitions.
constexpr auto kOpening = std::chrono::duration_cast<std::chrono::milliseconds>(detail::DialogTransitionTime);
// The tests rely on closing lasting exactly as long as opening; a look with different times would
// need its own value here.
constexpr auto kClosing = kOpening;

// Turns a task's outcome into text so one comparison covers it. A task that did not fail, or that
// failed with another exception type, gives a bracketed text that matches none of the expected
// messages and names the real outcome in the test output.
std::string InvalidOperationMessage(const Task<>& task) {
  if (!task.IsFaulted()) return "(task did not fail)";
  try {
    std::rethrow_exception(task.Exception());
  } catch (const platform::InvalidOperationException& error) {
    return error.Message();
  } catch (const std::exception& error) {
    return std::string("(other failure) ") + error.what();
  }
  return {};
}

// A page as the application shows one: the window's content is a border whose first panel hosts the
// dialog's popup, a little smaller than the window.
class NotificationDialogTest : public ::testing::Test {
 public:
  NotificationDialogTest() {
    // Takes 10 off each side, so in the 800 by 600 window the host panel gets 780 by 580. This
    // tells the panel's size apart from the window's in the size checks.
    page->SetPadding(Thickness(10));
    page->SetChild(host);
    ui.window->SetContent(page);
    ui.Pump();
  }

  // Leaves the dialog fully open and the task pending. The pump must come first, so the opening
  // has started before the clock moves by its length.
  Task<> ShowAndOpen(const std::string& title = "Output folder", const std::string& message = "Choose a folder.",
                     const std::string& button = "OK") {
    auto shown = dialog->ShowAsync(title, message, button);
    ui.Pump();
    ui.Advance(kOpening);
    return shown;
  }

  std::shared_ptr<Button> ConfirmButton() { return VisualTreeHelperExtensions::GetFirstDescendantOfType<Button>(dialog); }
  // Finds a text of the dialog's template by its name, or null when there is none.
  std::shared_ptr<TextBlock> Part(const std::string& name) {
    for (auto& text : VisualTreeHelperExtensions::GetDescendantsOfType<TextBlock>(dialog).ToVector())
      if (text->Name() == name) return text;
    return nullptr;
  }
  std::shared_ptr<Grid> LayoutRoot() { return std::dynamic_pointer_cast<Grid>(dialog->TemplateRoot()); }
  // Looks for the popup among the host's own children; null means no popup is hosted, which is how
  // the closed state is recognised.
  std::shared_ptr<Popup> HostedPopup() {
    for (std::size_t i = 0; i < host->Children().Size(); ++i)
      if (auto popup = std::dynamic_pointer_cast<Popup>(host->VisualChild(i))) return popup;
    return nullptr;
  }
  // The name of the popup group's current state, or an empty text when the group is missing or has
  // not entered a state yet. The template root must exist.
  std::string PopupState() {
    auto& groups = VisualStateManager::GetVisualStateGroups(*LayoutRoot());
    for (auto& group : groups)
      if (group->Name() == "PopupStates" && group->CurrentState()) return group->CurrentState()->Name();
    return {};
  }

  // What a finished closing must have undone: the popup is out of the panel, the dialog has no
  // parent, the handlers on page and host are removed and the texts are cleared. The handler
  // checks ask for none at all, which holds because no test adds its own to these two events.
  void ExpectClosed() {
    EXPECT_FALSE(dialog->IsShowing());
    EXPECT_EQ(dialog->Visibility(), Visibility::Collapsed);
    EXPECT_EQ(HostedPopup(), nullptr);
    EXPECT_EQ(dialog->VisualParent(), nullptr);
    EXPECT_FALSE(page->KeyUp.HasHandlers());
    EXPECT_FALSE(host->SizeChanged.HasHandlers());
    // The button and texts are still found here, since the search starts at the dialog and does
    // not need the window.
    EXPECT_EQ(ConfirmButton()->ContentText(), "");
    EXPECT_EQ(Part("TitleTextBlock")->Text(), "");
    EXPECT_EQ(Part("MessageTextBlock")->Text(), "");
  }

  testing::UiTestScope ui{{800, 600}};
  std::shared_ptr<Border> page = std::make_shared<Border>();
  std::shared_ptr<Grid> host = std::make_shared<Grid>();
  std::shared_ptr<NotificationDialog> dialog = std::make_shared<NotificationDialog>();
};

TEST_F(NotificationDialogTest, ShowsInAPopupOfTheFirstPanelCoveringItAndWaitsForTheUser) {
  EXPECT_EQ(dialog->Visibility(), Visibility::Collapsed);
  auto shown = ShowAndOpen("Output folder", "Choose a folder first.", "OK");

  auto popup = HostedPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->IsOpen());
  EXPECT_EQ(popup->Child(), dialog);
  EXPECT_TRUE(dialog->IsShowing());
  EXPECT_EQ(dialog->Visibility(), Visibility::Visible);
  EXPECT_EQ(PopupState(), "OpenPopupState");
  EXPECT_EQ(LayoutRoot()->Opacity(), 1);
  EXPECT_EQ(Part("TitleTextBlock")->Text(), "Output folder");
  EXPECT_EQ(Part("MessageTextBlock")->Text(), "Choose a folder first.");
  EXPECT_EQ(ConfirmButton()->ContentText(), "OK");
  EXPECT_EQ(ui.window->FocusedElement(), ConfirmButton());
  // 800 less twice the padding of 10 is 780, and 600 less 20 is 580: the dialog covers the panel
  // and not the whole window.
  EXPECT_EQ(LayoutRoot()->Width(), 780);
  EXPECT_EQ(LayoutRoot()->Height(), 580);
  EXPECT_EQ(LayoutRoot()->ActualWidth(), 780);

  // Far longer than the transition, to show that the dialog does not close by itself.
  ui.Advance(10s);
  EXPECT_FALSE(shown.IsCompleted());
}

TEST_F(NotificationDialogTest, EachWayOfConfirmingCompletesAfterTheClosingTransition) {
  struct Case {
    const char* name;
    // Takes the fixture as an argument, so the button and page are looked up when the step runs
    // and not when the table is built.
    std::function<void(NotificationDialogTest&)> confirm;
  };
  const std::vector<Case> cases{
      {"confirm button", [](NotificationDialogTest& t) { t.ConfirmButton()->PerformClick(); }},
      {"Enter on the focused button", [](NotificationDialogTest& t) { t.ui.window->RaiseKeyPress(VirtualKey::Enter); }},
      {"Enter reaching the page", [](NotificationDialogTest& t) { t.page->RaiseKeyPress(VirtualKey::Enter); }},
      {"SetResult", [](NotificationDialogTest& t) { t.dialog->SetResult(); }},
  };
  // The same dialog goes through each round, so a round also depends on the one before having
  // cleaned up.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto shown = ShowAndOpen();
    c.confirm(*this);
    ui.Pump();
    EXPECT_EQ(PopupState(), "ClosedPopupState");
    EXPECT_TRUE(dialog->IsShowing());
    // Stops one millisecond short of the end, then takes that last step: the task must complete
    // with the end of the transition, not with the confirmation.
    ui.Advance(kClosing - 1ms);
    EXPECT_FALSE(shown.IsCompleted());
    ui.Advance(1ms);
    EXPECT_TRUE(shown.IsCompletedSuccessfully());
    ExpectClosed();
  }
}

TEST_F(NotificationDialogTest, EnterTwiceQuicklyCompletesOnceAndClosesOnce) {
  auto shown = ShowAndOpen();
  auto popup = HostedPopup();
  int closedCount = 0;
  // Counts closings on the popup itself, taken while it is still hosted; after closing, the helper
  // would no longer find it.
  popup->Closed.Add([&](const std::any&, const platform::EventArgs&) { ++closedCount; });
  int completions = 0;
  shown.State()->OnCompleted([&] { ++completions; });

  ui.window->RaiseKeyPress(VirtualKey::Enter);
  ui.window->RaiseKeyPress(VirtualKey::Enter);
  ui.Pump();
  ui.Advance(kClosing / 2);
  // And once more while the closing transition plays.
  page->RaiseKeyPress(VirtualKey::Enter);
  // Half the transition has passed already, so a full length more is enough to end it, unless the
  // third Enter had started it afresh and closed twice.
  ui.Advance(kClosing);

  EXPECT_TRUE(shown.IsCompletedSuccessfully());
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(closedCount, 1);
  ExpectClosed();
}

TEST_F(NotificationDialogTest, KeysReachingTheWindowWhileShownAreSwallowedAndOnlyEnterConfirms) {
  auto shown = ShowAndOpen();
  // (Space would press the focused button itself.)
  for (auto key : {VirtualKey::Escape, VirtualKey::Tab, VirtualKey::Down}) {
    // The key is raised on the button with arguments the test keeps, so it can read afterwards
    // whether the dialog marked the key as handled on its way up.
    KeyRoutedEventArgs args(ConfirmButton().get(), key);
    ConfirmButton()->RaiseKeyUp(args);
    EXPECT_TRUE(args.Handled) << static_cast<int>(key);
  }
  ui.window->RaiseKeyPress(VirtualKey::Escape);
  ui.Advance(1s);
  // Escape is swallowed like the other keys but is no answer: even a second later the dialog is
  // still open.
  EXPECT_FALSE(shown.IsCompleted());
  EXPECT_TRUE(dialog->IsShowing());
  EXPECT_EQ(PopupState(), "OpenPopupState");

  dialog->SetResult();
  ui.Pump();
  ui.Advance(1s);
  ASSERT_TRUE(shown.IsCompletedSuccessfully());
  // Closed, the dialog no longer takes the page's keys.
  KeyRoutedEventArgs after(page.get(), VirtualKey::Escape);
  page->RaiseKeyUp(after);
  EXPECT_FALSE(after.Handled);
}

TEST_F(NotificationDialogTest, WhileClosingItTakesNoKeysAndItsButtonCannotBeFocusedAgain) {
  auto shown = ShowAndOpen();
  ASSERT_EQ(ui.window->FocusedElement(), ConfirmButton());
  dialog->SetResult();
  ui.Pump();
  ui.Advance(kClosing / 2);
  ASSERT_TRUE(dialog->IsShowing());  // still closing
  // The closing dialog gives up the focus and refuses it, so a further Enter cannot press the
  // button again.
  EXPECT_EQ(ui.window->FocusedElement(), nullptr);
  EXPECT_FALSE(ConfirmButton()->Focus(FocusState::Keyboard));
  KeyRoutedEventArgs key(page.get(), VirtualKey::Down);
  page->RaiseKeyUp(key);
  EXPECT_FALSE(key.Handled);  // left to the page
  ui.Advance(kClosing);
  ASSERT_TRUE(shown.IsCompletedSuccessfully());

  // The block on focus must end with the closing: a new show has to focus the button again and
  // accept Enter.
  auto again = ShowAndOpen();
  EXPECT_EQ(ui.window->FocusedElement(), ConfirmButton());
  ui.window->RaiseKeyPress(VirtualKey::Enter);
  ui.Pump();
  ui.Advance(kClosing);
  EXPECT_TRUE(again.IsCompletedSuccessfully());
}

TEST_F(NotificationDialogTest, CanBeShownAgainAfterItClosed) {
  auto first = ShowAndOpen("First", "one", "OK");
  dialog->SetResult();
  ui.Pump();
  ui.Advance(kClosing);
  ASSERT_TRUE(first.IsCompletedSuccessfully());

  auto second = ShowAndOpen("Second", "two", "Fine");
  EXPECT_TRUE(dialog->IsShowing());
  EXPECT_EQ(PopupState(), "OpenPopupState");
  EXPECT_EQ(LayoutRoot()->Opacity(), 1);
  EXPECT_EQ(Part("TitleTextBlock")->Text(), "Second");
  EXPECT_EQ(ConfirmButton()->ContentText(), "Fine");
  // One handler and not two: the first show's handler was removed, so a key is not handled twice.
  EXPECT_EQ(page->KeyUp.HandlerCount(), 1u);
  ui.window->RaiseKeyPress(VirtualKey::Enter);
  ui.Pump();
  ui.Advance(kClosing);
  EXPECT_TRUE(second.IsCompletedSuccessfully());
  ExpectClosed();
}

TEST_F(NotificationDialogTest, ShowingWhileShownAndClosingWhileClosedFail) {
  // Not shown yet, so the task has failed by the time the call returns; no pump is needed.
  auto closedAtFirst = dialog->CloseAsync();
  EXPECT_EQ(InvalidOperationMessage(closedAtFirst), "The dialog isn't shown, so it can't be closed.");

  auto shown = ShowAndOpen("Title", "Message", "OK");
  auto again = dialog->ShowAsync("Other", "Other", "Other");
  ui.Pump();
  EXPECT_EQ(InvalidOperationMessage(again), "The dialog is already shown.");
  // The open dialog goes on as it was.
  EXPECT_EQ(Part("TitleTextBlock")->Text(), "Title");
  // Still a single child, the first popup: the refused show must fail before it adds another or
  // hooks the page a second time.
  EXPECT_EQ(host->Children().Size(), 1u);
  EXPECT_EQ(page->KeyUp.HandlerCount(), 1u);
  EXPECT_FALSE(shown.IsCompleted());

  dialog->SetResult();
  ui.Pump();
  ui.Advance(kClosing);
  EXPECT_TRUE(shown.IsCompletedSuccessfully());
  auto closedAfterwards = dialog->CloseAsync();
  EXPECT_EQ(InvalidOperationMessage(closedAfterwards), "The dialog isn't shown, so it can't be closed.");
}

TEST_F(NotificationDialogTest, WithoutAPanelToHostItShowingFailsAndChangesNothing) {
  struct Case {
    const char* name;
    std::shared_ptr<UIElement> content;
  };
  auto textOnly = std::make_shared<Border>();
  // A border around a plain text gives the window content, yet no panel in it that could hold a
  // popup.
  textOnly->SetChild(std::make_shared<TextBlock>("no panel here"));
  const std::vector<Case> cases{{"no content", nullptr}, {"content without a panel", textOnly}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui.window->SetContent(c.content);
    ui.Pump();
    auto shown = dialog->ShowAsync("Title", "Message", "OK");
    ui.Pump();
    EXPECT_EQ(InvalidOperationMessage(shown),
              "The dialog cannot be shown: the window has no panel to hold it.");
    EXPECT_FALSE(dialog->IsShowing());
    EXPECT_EQ(dialog->Visibility(), Visibility::Collapsed);
    EXPECT_EQ(dialog->VisualParent(), nullptr);
    // With no content there is no element whose handlers could be checked.
    if (c.content) {
      EXPECT_FALSE(c.content->KeyUp.HasHandlers());
    }
  }
  // Nothing was left half-shown: with a panel back, the dialog shows normally.
  ui.window->SetContent(page);
  ui.Pump();
  auto shown = ShowAndOpen();
  EXPECT_TRUE(dialog->IsShowing());
  EXPECT_NE(HostedPopup(), nullptr);
}

TEST_F(NotificationDialogTest, TheLayoutRootFollowsTheHostPanelsSize) {
  auto shown = ShowAndOpen();
  struct Case {
    Size window;
    double width, height;
  };
  // Each expected size is the window's less 20 both ways: 1000 by 700 gives 980 by 680. The
  // repeated last size shows that setting the same size again disturbs nothing.
  for (const Case& c : {Case{{1000, 700}, 980, 680}, Case{{400, 300}, 380, 280}, Case{{400, 300}, 380, 280}}) {
    ui.window->SetSize(c.window);
    ui.Pump();
    EXPECT_EQ(LayoutRoot()->Width(), c.width);
    EXPECT_EQ(LayoutRoot()->Height(), c.height);
    // The width above is what the dialog asks for; the actual size shows that layout really
    // applied it.
    EXPECT_EQ(LayoutRoot()->ActualWidth(), c.width);
    EXPECT_EQ(LayoutRoot()->ActualHeight(), c.height);
  }
  dialog->SetResult();
  ui.Pump();
  ui.Advance(kClosing);
  EXPECT_TRUE(shown.IsCompletedSuccessfully());
  EXPECT_FALSE(host->SizeChanged.HasHandlers());
}

TEST_F(NotificationDialogTest, ClosingFromOutsideEndsTheWaitAndClosesOnlyOnce) {
  auto shown = ShowAndOpen();
  int closedCount = 0;
  HostedPopup()->Closed.Add([&](const std::any&, const platform::EventArgs&) { ++closedCount; });

  auto first = dialog->CloseAsync();
  ui.Advance(kClosing / 2);
  auto second = dialog->CloseAsync();  // while the transition plays: joins the first
  // An answer given while already closing must neither start a second closing nor upset the one
  // under way.
  dialog->SetResult();
  ui.Pump();
  // Both close tasks and the original show are waiting on the same transition, so its end
  // completes all three.
  ui.Advance(kClosing);

  EXPECT_TRUE(first.IsCompletedSuccessfully());
  EXPECT_TRUE(second.IsCompletedSuccessfully());
  EXPECT_TRUE(shown.IsCompletedSuccessfully());
  EXPECT_EQ(closedCount, 1);
  ExpectClosed();
}

}  // namespace
}  // namespace tarvolin::ui
