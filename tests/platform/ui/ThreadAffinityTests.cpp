/*
 * Calls UI objects from a worker thread and checks which calls are passed on to the UI thread and
 * which fail. Property notifications and layout requests are accepted from the worker, but their
 * effect shows up only after the UI thread pumps. Writing an element or beginning a storyboard
 * throws on the worker instead, and the object keeps its former state.
 */
#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <thread>

#include "platform/core/Exceptions.h"
#include "platform/core/INotifyPropertyChanged.h"
#include "platform/ui/Binding.h"
#include "platform/ui/DoubleAnimation.h"
#include "platform/ui/Grid.h"
#include "platform/ui/PropertyAccessors.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextBlock.h"
#include "tests/support/UiTestSupport.h"

namespace tarvolin::platform::ui {
namespace {

// A binding source that does no thread switching of its own: its handlers are invoked on whichever
// thread sets the text.
class NotifyingCounter : public INotifyPropertyChanged {
 public:
  PropertyChangedEvent& PropertyChanged() override { return changed_; }
  std::string Text() const { return text_; }
  /// Called from a worker thread in these tests; the text is written before the announcement.
  void SetText(std::string value) {
    text_ = std::move(value);
    // std::any remembers the exact type stored in it, so the cast makes the sender an interface
    // pointer rather than a pointer to this class.
    changed_.Invoke(std::any(static_cast<INotifyPropertyChanged*>(this)), PropertyChangedEventArgs("Text"));
  }

 private:
  PropertyChangedEvent changed_;
  std::string text_;
};

/// Runs `work` on another thread and hands back what it threw.
std::exception_ptr OnAnotherThread(const std::function<void()>& work) {
  std::exception_ptr failure;
  // An exception that left the thread's function would end the process, so it is caught there and
  // carried over as a pointer. Joining before the return makes the result safe to read and means
  // the work has finished when the caller goes on.
  std::thread thread([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
  });
  thread.join();
  return failure;
}

class ThreadAffinityTest : public ::testing::Test {
 protected:
  testing::UiTestScope ui{{800, 600}};
};

TEST_F(ThreadAffinityTest, ASourceNotifyingFromAWorkerUpdatesTheTargetOnTheUiThread) {
  // The static initializer runs once per process, so repeating the test does not register the
  // accessor again.
  static bool registered = [] {
    PropertyAccessors::Register<NotifyingCounter, std::string>("Text", [](NotifyingCounter& c) { return c.Text(); });
    return true;
  }();
  (void)registered;
  auto model = std::make_shared<NotifyingCounter>();
  auto text = std::make_shared<TextBlock>();
  text->SetDataContext(model);
  text->SetBinding(TextBlock::TextProperty(), Binding("Text"));
  auto failure = OnAnotherThread([&] { model->SetText("from the pool"); });
  EXPECT_FALSE(failure);
  EXPECT_EQ(text->Text(), "");  // nothing was written off the UI thread
  // The pump runs the update that the worker's notification left waiting for the UI thread.
  ui.Pump();
  EXPECT_EQ(text->Text(), "from the pool");
}

TEST_F(ThreadAffinityTest, WritingAnElementFromAnotherThreadFailsLoudly) {
  auto text = std::make_shared<TextBlock>("mine");
  auto failure = OnAnotherThread([&] { text->SetText("theirs"); });
  ASSERT_TRUE(failure);
  // Rethrowing on the test's thread lets the usual assertion check the type of an exception that
  // was thrown on the worker.
  EXPECT_THROW(std::rethrow_exception(failure), InvalidOperationException);
  EXPECT_EQ(text->Text(), "mine");
  EXPECT_TRUE(text->CheckAccess());
  EXPECT_EQ(text->OwnerDispatcher(), ui.dispatcher);
}

TEST_F(ThreadAffinityTest, ALayoutRequestFromAnotherThreadRunsAPassOnTheUiThread) {
  auto root = std::make_shared<Grid>();
  ui.window->SetContent(root);
  // This uses up the pass caused by setting the content, so that the counter sees just the one
  // requested below.
  ui.Pump();
  int passes = 0;
  root->LayoutUpdated.Add([&](const std::any&, const EventArgs&) { ++passes; });
  EXPECT_FALSE(OnAnotherThread([&] { ui.window->InvalidateLayout(); }));
  // The request returns without running layout on the worker; the count changes with the pump.
  EXPECT_EQ(passes, 0);
  ui.Pump();
  EXPECT_EQ(passes, 1);
}

TEST_F(ThreadAffinityTest, AStoryboardBegunOffTheUiThreadFailsInsteadOfTickingOnTheTimer) {
  auto target = std::make_shared<Grid>();
  auto animation = std::make_shared<DoubleAnimation>();
  animation->SetTo(0.5);
  Storyboard::SetTarget(*animation, target);
  Storyboard::SetTargetProperty(*animation, UIElement::OpacityProperty());
  auto storyboard = std::make_shared<Storyboard>();
  storyboard->Children().push_back(animation);
  auto failure = OnAnotherThread([&] { storyboard->Begin(); });
  ASSERT_TRUE(failure);
  EXPECT_THROW(std::rethrow_exception(failure), InvalidOperationException);
  // The failure comes before any state change, so no half-started storyboard is left behind.
  EXPECT_EQ(storyboard->GetCurrentState(), ClockState::Stopped);
}

}  // namespace
}  // namespace tarvolin::platform::ui
