/*
 * Exercises a frame's navigation through the events it raises and the pages it creates. The
 * fixture registers two page types under string names; the pages write their arrivals and
 * departures to a journal that outlives them, while the fixture lists what the Navigated event
 * carries. The tests drive the frame forward and back, then compare both logs with its stacks and
 * current page. Refused, failed and nested navigations must leave the current page in place.
 */
#include "platform/ui/Frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Exceptions.h"
#include "tests/support/UiTestSupport.h"

namespace tarvolin::platform::ui {
namespace {

// A function-local static, so one journal serves all the pages and survives from test to test;
// SetUp has to clear it before each one.
std::vector<std::string>& Journal() {
  static std::vector<std::string> journal;
  return journal;
}

class JournalPage : public Page {
 public:
  explicit JournalPage(std::string name, ui::NavigationCacheMode mode = ui::NavigationCacheMode::Disabled) : name_(std::move(name)) {
    SetNavigationCacheMode(mode);
  }
  bool refuseToLeave = false;

 protected:
  void OnNavigatedTo(const NavigationEventArgs& e) override {
    // Logs the mode as its number: the first test sees 0 for a new navigation, 1 for going back
    // and 2 for going forward.
    Journal().push_back(name_ + " to " + std::to_string(static_cast<int>(e.NavigationMode)));
  }
  void OnNavigatingFrom(NavigatingCancelEventArgs& e) override {
    if (refuseToLeave) e.Cancel = true;
  }
  void OnNavigatedFrom(const NavigationEventArgs&) override { Journal().push_back(name_ + " from"); }

 private:
  std::string name_;
};

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Journal().clear();
    Frame::RegisterPageType("Test.Main", [] { return std::make_shared<JournalPage>("main", NavigationCacheMode::Required); });
    Frame::RegisterPageType("Test.Other", [] { return std::make_shared<JournalPage>("other"); });
    frame->Navigated.Add([this](const std::any&, const NavigationEventArgs& e) {
      // A trailing plus marks a navigation that carried a parameter, which shows that going
      // forward delivers the stored one again.
      navigated.push_back(e.SourcePageType + (e.Parameter.has_value() ? "+" : ""));
    });
  }
  testing::UiTestScope ui;
  std::shared_ptr<Frame> frame = std::make_shared<Frame>();
  std::vector<std::string> navigated;
};

TEST_F(FrameTest, NavigationKeepsBackAndForwardStacksAndReusesCachedPages) {
  EXPECT_TRUE(frame->Navigate("Test.Main"));
  auto main = frame->CurrentPage();
  EXPECT_TRUE(frame->Navigate("Test.Other", std::string("p")));
  EXPECT_EQ(frame->BackStackDepth(), 1u);
  EXPECT_EQ(frame->ContentElement(), frame->CurrentPage());
  EXPECT_EQ(frame->CurrentPage()->Frame(), frame.get());
  frame->GoBack();
  EXPECT_EQ(frame->CurrentPage(), main);  // kept: its cache mode is Required
  EXPECT_TRUE(frame->CanGoForward());
  EXPECT_EQ(std::any_cast<std::string>(frame->ForwardStack().back().Parameter), "p");
  frame->GoForward();
  EXPECT_TRUE(frame->ForwardStack().empty());
  EXPECT_EQ(frame->CurrentSourcePageType(), "Test.Other");
  EXPECT_EQ(navigated, (std::vector<std::string>{"Test.Main", "Test.Other+", "Test.Main", "Test.Other+"}));
  // The page being left logs its departure before the new page logs its arrival.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"main to 0", "main from", "other to 0", "other from", "main to 1",
                                                 "main from", "other to 2"}));
}

TEST_F(FrameTest, ACancelledNavigationChangesNothingAndIsReportedAsStopped) {
  frame->Navigate("Test.Main");
  int stopped = 0;
  frame->NavigationStopped.Add([&](const std::any&, const NavigationEventArgs&) { ++stopped; });
  auto token = frame->Navigating.Add([](const std::any&, NavigatingCancelEventArgs& e) { e.Cancel = true; });
  EXPECT_FALSE(frame->Navigate("Test.Other"));
  // With the handler gone, the second refusal can come only from the page's own OnNavigatingFrom,
  // so stopped reaches 2 by two separate routes.
  frame->Navigating.Remove(token);
  std::static_pointer_cast<JournalPage>(frame->CurrentPage())->refuseToLeave = true;
  EXPECT_FALSE(frame->Navigate("Test.Other"));
  EXPECT_EQ(stopped, 2);
  EXPECT_EQ(frame->CurrentSourcePageType(), "Test.Main");
  EXPECT_EQ(frame->BackStackDepth(), 0u);
}

TEST_F(FrameTest, AnUnknownPageTypeFailsTheNavigationUnlessTheFailureIsHandled) {
  frame->Navigate("Test.Main");
  EXPECT_THROW(frame->Navigate("Test.Nowhere"), ArgumentException);
  frame->NavigationFailed.Add([](const std::any&, NavigationFailedEventArgs& e) { e.Handled = true; });
  EXPECT_FALSE(frame->Navigate("Test.Nowhere"));
  EXPECT_EQ(frame->CurrentSourcePageType(), "Test.Main");
}

TEST_F(FrameTest, NavigatingFromInsideANavigationHandlerIsIgnored) {
  // Starts true so that the final false proves the nested call really ran and was refused.
  bool inner = true;
  frame->Navigated.Add([&](const std::any&, const NavigationEventArgs&) { inner = frame->Navigate("Test.Other"); });
  EXPECT_TRUE(frame->Navigate("Test.Main"));
  EXPECT_FALSE(inner);
  EXPECT_EQ(frame->CurrentSourcePageType(), "Test.Main");
}

}  // namespace
}  // namespace tarvolin::platform::ui
