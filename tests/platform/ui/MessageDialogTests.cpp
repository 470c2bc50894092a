/*
 * Shows dialogs through the scope's presenter, which records their titles and labels and lets a
 * test choose, dismiss or script an answer. ShowAsync returns an operation, and the dispatcher is
 * run until that operation yields the chosen command or null. Whether a dialog is showing is asked
 * of MessageDialog itself and not of one object, so a test has to answer one dialog before it can
 * show the next.
 */
#include "platform/ui/MessageDialog.h"

#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"
#include "tests/support/UiTestSupport.h"

namespace tarvolin::platform::ui {
namespace {

class MessageDialogTest : public ::testing::Test {
 protected:
  // Every handler captures its own copy of the label, so it stays valid after the loop, and
  // appends it to the fixture's list.
  std::shared_ptr<MessageDialog> Dialog(std::vector<std::string> labels) {
    auto dialog = std::make_shared<MessageDialog>("Text", "Title");
    for (auto& label : labels)
      dialog->Commands().push_back(std::make_shared<UICommand>(label, [this, label](const std::shared_ptr<IUICommand>&) {
        invoked.push_back(label);
      }));
    return dialog;
  }
  testing::UiTestScope ui;
  std::vector<std::string> invoked;
};

TEST_F(MessageDialogTest, TheChosenCommandRunsItsHandlerAndIsTheResult) {
  auto dialog = Dialog({"Yes", "No"});
  auto shown = dialog->ShowAsync();
  ASSERT_EQ(ui.presenter->PendingCount(), 1u);
  EXPECT_EQ(ui.presenter->ShownDialogs()[0].Labels, (std::vector<std::string>{"Yes", "No"}));
  EXPECT_EQ(ui.presenter->ShownDialogs()[0].Title, "Title");
  ui.presenter->Choose(1);
  auto command = ui.dispatcher->RunUntil(shown);
  // Index 1 is the second label. The result is the very command object in the dialog's list, not a
  // copy.
  EXPECT_EQ(command, dialog->Commands()[1]);
  EXPECT_EQ(invoked, (std::vector<std::string>{"No"}));
}

TEST_F(MessageDialogTest, ASecondDialogIsRefusedWithAccessDeniedWhileOneIsShown) {
  auto first = Dialog({"Ok"})->ShowAsync();
  auto second = Dialog({"Ok"})->ShowAsync();
  // The refusal travels in the returned operation, which is already faulted; ShowAsync itself does
  // not throw, and Get rethrows the typed exception.
  ASSERT_TRUE(second.IsFaulted());
  EXPECT_EQ(HResultOf(second.Exception()), hresult::AccessDenied);
  EXPECT_THROW(second.Get(), UnauthorizedAccessException);
  EXPECT_TRUE(MessageDialog::IsShowing());
  ui.presenter->Choose(0);
  EXPECT_FALSE(MessageDialog::IsShowing());
  auto third = Dialog({"Ok"})->ShowAsync();
  // Still pending means it was accepted: answering the first dialog freed the slot even though its
  // result was not collected.
  EXPECT_FALSE(third.IsCompleted());
  ui.presenter->Dismiss();
  EXPECT_EQ(ui.dispatcher->RunUntil(third), nullptr);
}

TEST_F(MessageDialogTest, ADismissalPicksTheCancelCommandOrNothing) {
  struct Case {
    std::uint32_t cancelIndex;
    const char* expected;
  };
  // Index 1 selects "No" and runs its handler. NoCommandIndex gives null, and so does 5, which
  // lies beyond the two commands.
  for (auto c : {Case{1, "No"}, Case{MessageDialog::NoCommandIndex, nullptr}, Case{5, nullptr}}) {
    invoked.clear();
    auto dialog = Dialog({"Yes", "No"});
    dialog->SetCancelCommandIndex(c.cancelIndex);
    // The answer has to be queued before ShowAsync, since nothing here calls Choose or Dismiss
    // afterwards.
    ui.presenter->Script(MessageDialogAnswer::Dismiss());
    auto command = ui.dispatcher->RunUntil(dialog->ShowAsync());
    if (c.expected) {
      ASSERT_NE(command, nullptr);
      EXPECT_EQ(command->Label(), c.expected);
      EXPECT_EQ(invoked, (std::vector<std::string>{c.expected}));
    } else {
      EXPECT_EQ(command, nullptr);
      EXPECT_TRUE(invoked.empty());
    }
  }
}

TEST_F(MessageDialogTest, ADialogWithoutCommandsShowsItsOwnCloseCommand) {
  auto dialog = Dialog({});
  ui.presenter->Script(MessageDialogAnswer::Command(0));
  auto command = ui.dispatcher->RunUntil(dialog->ShowAsync());
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->Label(), "Close");
  // The close command is shown and returned, but it is not added to the caller's list.
  EXPECT_TRUE(dialog->Commands().empty());
  EXPECT_EQ(ui.presenter->ShownDialogs()[0].Labels, (std::vector<std::string>{"Close"}));
}

TEST_F(MessageDialogTest, WithoutAPresenterShowingFailsClearly) {
  MessageDialog::SetPresenter(nullptr);
  auto shown = Dialog({"Ok"})->ShowAsync();
  EXPECT_THROW(shown.Get(), InvalidOperationException);
  // A failed show must not leave the showing flag set, or later dialogs would be refused.
  EXPECT_FALSE(MessageDialog::IsShowing());
}

}  // namespace
}  // namespace tarvolin::platform::ui
