#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Border.h"
#include "platform/ui/Button.h"
#include "platform/ui/Grid.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/TextBox.h"
#include "tests/support/UiTestSupport.h"

namespace tarvolin::platform::ui {
namespace {

class RoutedEventTest : public ::testing::Test {
 protected:
  void SetUp() override {
    outer->SetName("outer");
    inner->SetName("inner");
    leaf->SetName("leaf");
    outer->Children().Append(inner);
    inner->Children().Append(leaf);
    ui.window->SetContent(outer);
    ui.Pump();
  }
  void Record(FrameworkElement& element, bool handle = false, bool handledToo = false) {
    element.Tapped.Add(
        [this, &element, handle](const std::any& sender, TappedRoutedEventArgs& e) {
          auto source = dynamic_cast<FrameworkElement*>(e.OriginalSource);
          log.push_back(SenderAs<FrameworkElement>(sender)->Name() + "<" + (source ? source->Name() : "?") +
                        (e.Handled ? " (handled)" : ""));
          if (handle) e.Handled = true;
        },
        handledToo);
  }

  testing::UiTestScope ui;
  std::shared_ptr<Grid> outer = std::make_shared<Grid>();
  std::shared_ptr<StackPanel> inner = std::make_shared<StackPanel>();
  std::shared_ptr<Border> leaf = std::make_shared<Border>();
  std::vector<std::string> log;
};

TEST_F(RoutedEventTest, TapsBubbleFromTheOriginalSourceToTheRoot) {
  Record(*outer);
  Record(*inner);
  Record(*leaf);
  leaf->RaiseTapped();
  EXPECT_EQ(log, (std::vector<std::string>{"leaf<leaf", "inner<leaf", "outer<leaf"}));
}

TEST_F(RoutedEventTest, HandledStopsOrdinaryHandlersButNotThoseThatAskForHandledEvents) {
  Record(*leaf);
  Record(*inner, true);
  Record(*inner);  // a second handler on the same element is skipped too
  Record(*outer);
  Record(*outer, false, true);
  leaf->RaiseTapped();
  EXPECT_EQ(log, (std::vector<std::string>{"leaf<leaf", "inner<leaf", "outer<leaf (handled)"}));
}

TEST_F(RoutedEventTest, RemovedHandlersNoLongerRun) {
  int calls = 0;
  auto token = outer->Tapped.Add([&](const std::any&, TappedRoutedEventArgs&) { ++calls; });
  leaf->RaiseTapped();
  outer->Tapped.Remove(token);
  leaf->RaiseTapped();
  EXPECT_EQ(calls, 1);
}

TEST_F(RoutedEventTest, ButtonsClickOnTapEnterAndSpaceButNotWhenDisabled) {
  auto button = std::make_shared<Button>("Ok");
  inner->Children().Append(button);
  ui.Pump();
  int clicks = 0;
  button->Click.Add([&](const std::any& sender, const RoutedEventArgs& e) {
    EXPECT_EQ(SenderAs<Button>(sender), button.get());
    EXPECT_EQ(e.OriginalSource, button.get());
    ++clicks;
  });
  std::vector<VirtualKey> keysSeenByParent;
  inner->KeyDown.Add([&](const std::any&, KeyRoutedEventArgs& e) { keysSeenByParent.push_back(e.Key); });
  button->RaiseTapped();
  button->RaiseKeyPress(VirtualKey::Enter);
  button->RaiseKeyPress(VirtualKey::Space);
  button->RaiseKeyPress(VirtualKey::A);
  EXPECT_EQ(clicks, 3);
  // Enter was handled by the button on key down; the others reached the panel.
  EXPECT_EQ(keysSeenByParent, (std::vector<VirtualKey>{VirtualKey::Space, VirtualKey::A}));
  button->SetIsEnabled(false);
  button->RaiseTapped();
  button->PerformClick();
  EXPECT_EQ(clicks, 3);
}

TEST_F(RoutedEventTest, FocusMovesBetweenFocusableLiveControlsAndKeysGoToTheFocusedOne) {
  auto box = std::make_shared<TextBox>();
  auto button = std::make_shared<Button>("Go");
  auto detached = std::make_shared<Button>("Away");
  inner->Children().Append(box);
  inner->Children().Append(button);
  std::vector<std::string> focusLog;
  inner->GotFocus.Add([&](const std::any&, RoutedEventArgs& e) {
    focusLog.push_back(e.OriginalSource == box.get() ? "got box" : "got button");
  });
  inner->LostFocus.Add([&](const std::any&, RoutedEventArgs& e) {
    focusLog.push_back(e.OriginalSource == box.get() ? "lost box" : "lost button");
  });
  EXPECT_FALSE(detached->Focus(FocusState::Programmatic));
  EXPECT_FALSE(leaf->Focus(FocusState::Programmatic));
  EXPECT_TRUE(box->Focus(FocusState::Programmatic));
  EXPECT_EQ(box->FocusState(), FocusState::Programmatic);
  ui.window->RaiseKeyPress(VirtualKey::Back);
  EXPECT_TRUE(button->Focus(FocusState::Keyboard));
  EXPECT_EQ(box->FocusState(), FocusState::Unfocused);
  EXPECT_EQ(ui.window->FocusedElement(), button);
  inner->Children().Remove(button.get());
  EXPECT_EQ(ui.window->FocusedElement(), nullptr);
  EXPECT_EQ(focusLog, (std::vector<std::string>{"got box", "lost box", "got button"}));
}

TEST_F(RoutedEventTest, TextBoxesTakeTypedTextWithinTheirLimit) {
  auto box = std::make_shared<TextBox>();
  std::vector<std::string> changes;
  box->TextChanged.Add([&](const std::any&, const RoutedEventArgs&) { changes.push_back(box->Text()); });
  box->SetMaxLength(4);
  box->InsertText("ab");
  box->InsertText("cdef");
  box->RaiseKeyPress(VirtualKey::Back);
  box->SetIsReadOnly(true);
  box->InsertText("x");
  EXPECT_EQ(changes, (std::vector<std::string>{"ab", "abcd", "abc"}));
}

}  // namespace
}  // namespace tarvolin::platform::ui
