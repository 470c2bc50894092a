/*
 * Checks the password dialog on two levels: its static rule check alone, fed from a table of
 * password pairs, and the whole dialog in a test window, driven by typing, clicks, keys and a
 * resize. The table needs no window, while the fixture keeps one dialog in a grid and reuses it
 * for every show within a test. A test starts a show and holds its pending task, acts on the boxes
 * or buttons, and then lets the closing transition play out to read the label that answered. The
 * rule check decides whether a click on the accept button ends the show or leaves it open with a
 * reason.
 */
#include "ui/dialogs/InputPasswordDialog.h"

#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"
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
using workflow::PackingPageResources;

// One row of the rule table. Error points to the function that gives the text, so the resource is
// read when the case runs and not while the table is built.
struct PasswordCase {
  const char* Name;
  std::string Password;
  std::string Confirmation;
  std::string (*Error)();  // null: accepted
};

// Lets GoogleTest print a failing case by its name; without it the parameter would show up as raw
// bytes.
std::ostream& operator<<(std::ostream& out, const PasswordCase& c) { return out << c.Name; }

class PasswordRulesTest : public ::testing::TestWithParam<PasswordCase> {};

TEST_P(PasswordRulesTest, TheFirstFailingRuleDecides) {
  // A marker value: an accepted password must leave the caller's text untouched, and a refused one
  // must overwrite it.
  std::string error = "unchanged";
  bool accepted = InputPasswordDialog::CheckPassword(GetParam().Password, GetParam().Confirmation, error);
  if (GetParam().Error == nullptr) {
    EXPECT_TRUE(accepted);
    EXPECT_EQ(error, "unchanged");
  } else {
    EXPECT_FALSE(accepted);
    EXPECT_EQ(error, GetParam().Error());
  }
}

// The rows fix the order of the rules: empty, then different, then length, then symbols. "ab" with
// "abd" is both different and too short, and reports the difference; three blanks pass the length
// rule and fail on symbols. Accepted lengths run from 3 to 15 characters, both ends included. The
// names become part of the test names, so they must stay unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Passwords, PasswordRulesTest,
    ::testing::Values(
        PasswordCase{"BothEmpty", "", "", &PackingPageResources::PasswordIsEmptyText},
        PasswordCase{"ConfirmationEmpty", "abc", "", &PackingPageResources::PasswordIsEmptyText},
        PasswordCase{"FirstEmpty", "", "abc", &PackingPageResources::PasswordIsEmptyText},
        PasswordCase{"MismatchBeforeLength", "ab", "abd", &PackingPageResources::PasswordDontMatchText},
        PasswordCase{"CaseMatters", "abc", "ABC", &PackingPageResources::PasswordDontMatchText},
        PasswordCase{"TwoCharacters", "ab", "ab", &PackingPageResources::PasswordIsShortText},
        PasswordCase{"ThreeCharacters", "abc", "abc", nullptr},
        PasswordCase{"FifteenCharacters", "abcdefghijklmno", "abcdefghijklmno", nullptr},
        PasswordCase{"SixteenCharacters", "abcdefghijklmnop", "abcdefghijklmnop", &PackingPageResources::PasswordIsLongText},
        PasswordCase{"Blank", "ab c", "ab c", &PackingPageResources::PasswordHasBadSymbolsText},
        PasswordCase{"ThreeBlanks", "   ", "   ", &PackingPageResources::PasswordHasBadSymbolsText},
        PasswordCase{"QuoteMark", "ab\"c", "ab\"c", &PackingPageResources::PasswordHasBadSymbolsText},
        PasswordCase{"LetterOutsideAscii", "abcé", "abcé", &PackingPageResources::PasswordHasBadSymbolsText},
        PasswordCase{"NewlineAtTheEnd", "abc\n", "abc\n", &PackingPageResources::PasswordHasBadSymbolsText},
        PasswordCase{"ThreeNumeroSigns", "№№№", "№№№", nullptr},
        PasswordCase{"LettersAndNumeroSign", "abc№", "abc№", nullptr},
        // "№" is three bytes but one character: fifteen of them are not too long.
        PasswordCase{"FifteenNumeroSigns", "№№№№№№№№№№№№№№№", "№№№№№№№№№№№№№№№", nullptr},
        PasswordCase{"TwoNumeroSigns", "№№", "№№", &PackingPageResources::PasswordIsShortText},
        PasswordCase{"Backslash", "a\\b", "a\\b", nullptr},
        PasswordCase{"EverySymbol", "_!@#;$%&^*()+-=", "_!@#;$%&^*()+-=", nullptr},
        PasswordCase{"MoreSymbols", ":.,?<>\\[]{}", ":.,?<>\\[]{}", nullptr},
        PasswordCase{"MalformedUtf8", "ab\xE2\x84", "ab\xE2\x84", &PackingPageResources::PasswordHasBadSymbolsText}),
    [](const ::testing::TestParamInfo<PasswordCase>& info) { return std::string(info.param.Name); });

class InputPasswordDialogTest : public ::testing::Test {
 protected:
  InputPasswordDialogTest() {
    page->Children().Append(dialog);
    ui.window->SetContent(page);
    dialog->SetAcceptButton("Create");
    dialog->SetCancelButton("Cancel");
    ui.Pump();
  }

  // Returns the task still pending, with the opening transition already played, so a test can act
  // on an open dialog at once.
  Task<std::string> Show() {
    auto shown = dialog->ShowAsync("New password", "Type it twice.", "Create", "Cancel");
    ui.Pump();
    ui.Advance(DialogTransitionDone);
    return shown;
  }
  // Ends a show that a click or key has already answered: the pump lets the closing begin, the
  // advance plays it out, and the task then yields the label of the answer. Calling it before an
  // answer was given would leave the task with nothing to complete it.
  std::string Finish(const Task<std::string>& shown) {
    ui.Pump();
    ui.Advance(DialogTransitionDone);
    return ui.dispatcher->RunUntil(shown);
  }
  // Counts through the password boxes below the dialog in tree order: 0 is the password, 1 its
  // confirmation. An index past the last gives null, and the callers use the result unchecked.
  std::shared_ptr<PasswordBox> Box(std::size_t index) const {
    auto boxes = VisualTreeHelperExtensions::GetDescendantsOfType<PasswordBox>(dialog);
    std::size_t i = 0;
    for (auto& box : boxes)
      if (i++ == index) return box;
    return nullptr;
  }
  void Type(const std::string& first, const std::string& second) {
    Box(0)->SetPassword(first);
    Box(1)->SetPassword(second);
  }

  // Declared first, so the test environment exists before the grid and the dialog are made and
  // goes away after them.
  testing::UiTestScope ui;
  std::shared_ptr<Grid> page = std::make_shared<Grid>();
  std::shared_ptr<InputPasswordDialog> dialog = std::make_shared<InputPasswordDialog>();
};

TEST_F(InputPasswordDialogTest, ARefusedPasswordShowsTheReasonAndACorrectedOneIsAccepted) {
  auto shown = Show();
  // Fatal on a mismatch, because the lines below index into the buttons.
  ASSERT_EQ(dialog->Buttons().size(), 2u);
  EXPECT_EQ(ui.window->FocusedElement(), Box(0));
  EXPECT_DOUBLE_EQ(dialog->Buttons()[0]->MaxWidth(), 190);

  Type("abc", "abd");
  dialog->Buttons()[0]->PerformClick();
  ui.Pump();
  EXPECT_FALSE(shown.IsCompleted());
  EXPECT_EQ(dialog->ErrorDetailsText(), PackingPageResources::PasswordDontMatchText());
  EXPECT_EQ(Box(0)->Password(), "abc");  // both boxes keep what was typed
  EXPECT_EQ(Box(1)->Password(), "abd");
  // The refused text must not leak out: the result stays empty until a pair is accepted.
  EXPECT_EQ(dialog->InputText(), "");

  Type("abc№", "abc№");
  dialog->Buttons()[0]->PerformClick();
  EXPECT_EQ(Finish(shown), "Create");
  EXPECT_EQ(dialog->InputText(), "abc№");
}

TEST_F(InputPasswordDialogTest, TheSecondButtonClosesWithoutAnyCheck) {
  auto shown = Show();
  // This pair breaks both the match and the length rule, so a check on this path would keep the
  // dialog open.
  Type("a", "b");
  dialog->Buttons()[1]->PerformClick();
  EXPECT_EQ(Finish(shown), "Cancel");
  EXPECT_EQ(dialog->InputText(), "");
}

TEST_F(InputPasswordDialogTest, ANewShowStartsWithoutTheLastRefusal) {
  auto first = Show();
  Type("ab", "ab");
  dialog->Buttons()[0]->PerformClick();
  // Read straight after the click without a pump: the refusal is set while the click is being
  // handled.
  EXPECT_EQ(dialog->ErrorDetailsText(), PackingPageResources::PasswordIsShortText());
  dialog->PressCancelButton();
  EXPECT_EQ(Finish(first), "Cancel");

  auto second = Show();
  EXPECT_EQ(dialog->ErrorDetailsText(), "");
  dialog->PressCancelButton();
  EXPECT_EQ(Finish(second), "Cancel");
}

TEST_F(InputPasswordDialogTest, EnterInABoxFocusesTheAcceptButtonAndEscapeOnAButtonDismisses) {
  auto shown = Show();
  Box(1)->Focus(FocusState::Programmatic);
  // Enter in a box just moves the focus on. The boxes are still empty, so a submit would have
  // shown a refusal instead.
  ui.window->RaiseKeyPress(VirtualKey::Enter);
  EXPECT_EQ(ui.window->FocusedElement(), dialog->Buttons()[0]);
  EXPECT_FALSE(shown.IsCompleted());
  ui.window->RaiseKeyPress(VirtualKey::Escape);
  EXPECT_EQ(Finish(shown), "Cancel");
}

TEST_F(InputPasswordDialogTest, EscapeInEitherBoxCancelsWithoutACancelLabelAndKeepsNoPassword) {
  // As the packing page shows it: no cancel label of its own, the second button cancels.
  dialog->SetCancelButton("");
  // Both rounds use the same dialog, so the second also shows that the first left it ready for
  // another show.
  for (std::size_t box : {0u, 1u}) {
    SCOPED_TRACE(box);
    auto shown = Show();
    // A pair that would be accepted, so an empty result can come from the cancelling alone.
    Type("abc", "abc");
    Box(box)->Focus(FocusState::Keyboard);
    ui.window->RaiseKeyPress(VirtualKey::Escape);
    EXPECT_EQ(Finish(shown), "Cancel");
    EXPECT_EQ(dialog->InputText(), "");
  }
}

TEST_F(InputPasswordDialogTest, ShowingWhileShownFails) {
  auto shown = Show();
  auto again = dialog->ShowAsync("T", "M", "A", "B");
  // The refusal arrives through the task, already failed on return, and not as an exception from
  // the call itself.
  ASSERT_TRUE(again.IsFaulted());
  EXPECT_THROW(again.Get(), platform::InvalidOperationException);
  // The refused call's labels must not replace those of the open dialog.
  EXPECT_EQ(dialog->Buttons()[0]->ContentText(), "Create");
  dialog->PressCancelButton();
  EXPECT_EQ(Finish(shown), "Cancel");
}

TEST_F(InputPasswordDialogTest, BothBoxesFollowTheWindowWidth) {
  auto shown = Show();
  // At a window width of 450 each box is 390 wide, 60 less than the window; the pump lets the new
  // size reach the layout.
  ui.window->SetSize({450, 720});
  ui.Pump();
  EXPECT_DOUBLE_EQ(Box(0)->Width(), 390);
  EXPECT_DOUBLE_EQ(Box(1)->Width(), 390);
  for (auto& button : dialog->Buttons()) EXPECT_DOUBLE_EQ(button->Width(), 199);
  dialog->PressCancelButton();
  EXPECT_EQ(Finish(shown), "Cancel");
}

}  // namespace
}  // namespace tarvolin::ui
