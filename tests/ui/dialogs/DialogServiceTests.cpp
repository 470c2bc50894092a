/*
 * Drives the queue behind DialogService with a scripted presenter in the user's place and checks
 * order, retries and failures. A test queues dialogs, pumps the dispatcher so that waiting work
 * runs, answers the dialog on screen with Choose or Dismiss, and pumps again before it looks at
 * the tasks. The fixture requires the queue to be idle at the end, so a test has to see its
 * dialogs answered or failed.
 */
#include "ui/dialogs/DialogService.h"

#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"
#include "tests/support/UiTestSupport.h"

namespace tarvolin::ui {
namespace {

using platform::ui::IUICommand;
using platform::ui::MessageDialog;
using platform::ui::MessageDialogAnswer;
using platform::ui::UICommand;

// The order of the labels fixes the command indices, which is what Choose, the default and the
// cancel index refer to: with {"A", "B"}, Choose(1) picks "B".
std::shared_ptr<MessageDialog> MakeDialog(const std::string& content, std::initializer_list<const char*> labels) {
  auto dialog = std::make_shared<MessageDialog>(content, "Title");
  for (auto label : labels) dialog->Commands().push_back(std::make_shared<UICommand>(label));
  return dialog;
}

// Passes dialogs on to the scripted user, except those whose text says "broken": their show fails.
class FailingPresenter : public platform::ui::IMessageDialogPresenter {
 public:
  explicit FailingPresenter(std::shared_ptr<testing::ScriptedDialogPresenter> user) : user_(std::move(user)) {}
  platform::async::Task<MessageDialogAnswer> ShowAsync(const MessageDialog& dialog) override {
    // Thrown from the call itself, before there is a task, so the queue must cope with a show that
    // fails at once and not only with a faulted task.
    if (dialog.Content() == "broken") throw platform::IOException("The presenter lost its terminal.");
    return user_->ShowAsync(dialog);
  }

 private:
  std::shared_ptr<testing::ScriptedDialogPresenter> user_;
};

class DialogServiceTest : public ::testing::Test {
 protected:
  // The destructor body runs before the members are destroyed, so the test scope is still alive
  // for this check.
  ~DialogServiceTest() override { EXPECT_FALSE(DialogService::IsDisplaying()) << "the queue was left running"; }

  testing::UiTestScope ui;
};

TEST_F(DialogServiceTest, ShowsOneDialogAtATimeAndAnswersEachRequesterInOrder) {
  auto first = MakeDialog("first", {"A", "B"});
  auto second = MakeDialog("second", {"C", "D"});
  auto firstAnswer = DialogService::DisplayAsync(first);
  auto secondAnswer = DialogService::DisplayAsync(second);
  ui.Pump();
  ASSERT_EQ(ui.presenter->ShownDialogs().size(), 1u);
  EXPECT_EQ(ui.presenter->ShownDialogs()[0].Content, "first");

  ui.presenter->Choose(1);
  ui.Pump();
  ASSERT_TRUE(firstAnswer.IsCompleted());
  // Compares pointers: the requester gets the very command object of its own dialog, not one with
  // an equal label.
  EXPECT_EQ(firstAnswer.Get(), first->Commands()[1]);
  ASSERT_EQ(ui.presenter->ShownDialogs().size(), 2u);
  EXPECT_EQ(ui.presenter->ShownDialogs()[1].Content, "second");
  EXPECT_FALSE(secondAnswer.IsCompleted());

  ui.presenter->Dismiss();
  // No cancel command was set on this dialog, so a dismissal answers with null.
  EXPECT_EQ(ui.dispatcher->RunUntil(secondAnswer), nullptr);
}

TEST_F(DialogServiceTest, ARequestMadeWhileAnAnswerIsHandedOnIsShownToo) {
  auto first = DialogService::DisplayAsync(MakeDialog("first", {"A"}));
  platform::async::Task<std::shared_ptr<IUICommand>> second;
  // Queues the second dialog from inside the completion of the first, when the queue may have
  // nothing left to show. The request must still be picked up. The task is declared outside
  // because the callback fills it in by reference.
  first.State()->OnCompleted([&] { second = DialogService::DisplayAsync(MakeDialog("second", {"B"})); });
  ui.Pump();
  ui.presenter->Choose(0);
  ui.Pump();
  ASSERT_EQ(ui.presenter->ShownDialogs().size(), 2u);
  ui.presenter->Choose(0);
  ui.dispatcher->RunUntil(second);
}

TEST_F(DialogServiceTest, ARefusedDialogIsRetriedEveryTwoSecondsWithItsDefaultAndCancelCommands) {
  // A message dialog the queue does not manage is on screen: ours is refused until it closes.
  auto outside = std::make_shared<MessageDialog>("outside");
  auto outsideShown = outside->ShowAsync();

  auto dialog = MakeDialog("queued", {"Yes", "No", "Cancel"});
  dialog->SetDefaultCommandIndex(1);
  dialog->SetCancelCommandIndex(2);
  auto answer = DialogService::DisplayAsync(dialog);
  ui.Pump();
  EXPECT_EQ(ui.presenter->ShownDialogs().size(), 1u);
  // Each round moves 1999 ms and then 1 ms, crossing the two-second mark exactly. While the
  // outside dialog stays open the request remains pending, and the presenter still counts one
  // dialog.
  for (int attempt = 0; attempt < 3; ++attempt) {
    ui.Advance(std::chrono::milliseconds(1999));
    EXPECT_EQ(ui.presenter->ShownDialogs().size(), 1u);
    ui.Advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(answer.IsCompleted());
  }

  ui.presenter->Choose(0);  // the outside dialog closes
  ui.dispatcher->RunUntil(outsideShown);
  // Closing the outside dialog does not show the queued one by itself; the clock has to reach the
  // next attempt.
  ui.Advance(DialogService::WaitPeriod);
  ASSERT_EQ(ui.presenter->ShownDialogs().size(), 2u);
  const auto& retried = ui.presenter->ShownDialogs()[1];
  EXPECT_EQ(retried.Content, "queued");
  EXPECT_EQ(retried.Labels, (std::vector<std::string>{"Yes", "No", "Cancel"}));
  EXPECT_EQ(retried.DefaultCommandIndex, 1u);
  EXPECT_EQ(retried.CancelCommandIndex, 2u);

  ui.presenter->Dismiss();
  // The cancel command answers a dismissal, on the copy as on the original.
  EXPECT_EQ(ui.dispatcher->RunUntil(answer), dialog->Commands()[2]);
}

TEST_F(DialogServiceTest, AFailingDialogFailsItsRequesterAndTheQueueGoesOn) {
  // Wraps the scripted presenter instead of replacing it, so ShownDialogs still records the
  // dialogs that are passed on.
  platform::ui::MessageDialog::SetPresenter(std::make_shared<FailingPresenter>(ui.presenter));
  auto first = DialogService::DisplayAsync(MakeDialog("first", {"A"}));
  auto broken = DialogService::DisplayAsync(MakeDialog("broken", {"B"}));
  auto third = DialogService::DisplayAsync(MakeDialog("third", {"C"}));
  ui.Pump();
  ui.presenter->Choose(0);
  ui.Pump();

  ASSERT_TRUE(broken.IsCompleted());
  EXPECT_THROW(broken.Get(), platform::IOException);
  // Two and not three: the broken dialog threw before it reached the scripted presenter. The same
  // pump carried the queue past it to the third.
  ASSERT_EQ(ui.presenter->ShownDialogs().size(), 2u);
  EXPECT_EQ(ui.presenter->ShownDialogs()[1].Content, "third");
  ui.presenter->Choose(0);
  ui.dispatcher->RunUntil(third);
  EXPECT_TRUE(first.IsCompleted());
}

TEST_F(DialogServiceTest, ACommandHandlerThatFailsFailsOnlyItsOwnRequest) {
  auto dialog = std::make_shared<MessageDialog>("first");
  // The handler throws once its command is chosen. The exception has to surface from the first
  // task, while the second dialog is still shown and answered.
  dialog->Commands().push_back(std::make_shared<UICommand>(
      "A", [](const std::shared_ptr<IUICommand>&) { throw platform::InvalidOperationException("handler failed"); }));
  auto first = DialogService::DisplayAsync(dialog);
  auto second = DialogService::DisplayAsync(MakeDialog("second", {"B"}));
  ui.Pump();
  ui.presenter->Choose(0);
  ui.Pump();
  ASSERT_TRUE(first.IsCompleted());
  EXPECT_THROW(first.Get(), platform::InvalidOperationException);
  ui.presenter->Choose(0);
  EXPECT_EQ(ui.dispatcher->RunUntil(second)->Label(), "B");
}

}  // namespace
}  // namespace tarvolin::ui
