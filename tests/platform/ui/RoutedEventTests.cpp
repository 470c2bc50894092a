/*
 * Raises taps, key presses and focus changes on a small tree of a grid, a panel and a border, and
 * checks which handlers run and in what order. Events start at the element that raises them and
 * bubble through the panel to the grid, carrying one argument object whose handled flag decides
 * who still hears them. Later tests add buttons and text boxes to the panel, so the panel's
 * handlers show what those controls let through. The tree is put into the window and pumped first,
 * because focus depends on elements being live.
 */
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
  // Logs a tap as sender<source, so "inner<leaf" means the panel heard a tap that began at the
  // leaf. The flag is logged before this handler may set it, so "(handled)" tells what earlier
  // handlers did. With handledToo the handler is registered to run for handled events as well.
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
  // The leaf runs first, then this handler sets the flag. That skips the panel's second handler
  // and the grid's ordinary one, while the grid's last handler still runs and sees the event as
  // handled.
  Record(*inner, true);
  Record(*inner);  // a second handler on the same element is skipped too
  Record(*outer);
  Record(*outer, false, true);
  leaf->RaiseTapped();
  EXPECT_EQ(log, (std::vector<std::string>{"leaf<leaf", "inner<leaf", "outer<leaf (handled)"}));
}

TEST_F(RoutedEventTest, RemovedHandlersNoLongerRun) {
  int calls = 0;
  // The handler sits on the grid while the taps start at the leaf, so the one call counted also
  // depends on bubbling. The token from Add is what Remove needs to find it.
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
  // The tap, Enter and Space give one click apiece and the A key gives none, which makes three.
  button->RaiseTapped();
  button->RaiseKeyPress(VirtualKey::Enter);
  button->RaiseKeyPress(VirtualKey::Space);
  button->RaiseKeyPress(VirtualKey::A);
  EXPECT_EQ(clicks, 3);
  // Enter was handled by the button on key down; the others reached the panel.
  EXPECT_EQ(keysSeenByParent, (std::vector<VirtualKey>{VirtualKey::Space, VirtualKey::A}));
  button->SetIsEnabled(false);
  button->RaiseTapped();
  // Disabling blocks the direct call as well as the tap, so the count stays at three.
  button->PerformClick();
  EXPECT_EQ(clicks, 3);
}

TEST_F(RoutedEventTest, FocusMovesBetweenFocusableLiveControlsAndKeysGoToTheFocusedOne) {
  auto box = std::make_shared<TextBox>();
  auto button = std::make_shared<Button>("Go");
  // This button is never added to the tree, so it cannot take focus. The leaf fails for another
  // reason: it is live, but a border is not focusable.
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
  // Moving the focus first takes it from the box, so "lost box" is logged before "got button".
  EXPECT_TRUE(button->Focus(FocusState::Keyboard));
  EXPECT_EQ(box->FocusState(), FocusState::Unfocused);
  EXPECT_EQ(ui.window->FocusedElement(), button);
  // Removing the focused button leaves the window without a focused element, yet the panel hears
  // no loss: the log ends with "got button".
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
  // The box holds two of its four characters, so only "cd" of the new text fits; the insertion is
  // cut short rather than refused.
  box->InsertText("cdef");
  box->RaiseKeyPress(VirtualKey::Back);
  box->SetIsReadOnly(true);
  // A read-only box ignores the text and raises no change, so the log keeps three entries.
  box->InsertText("x");
  EXPECT_EQ(changes, (std::vector<std::string>{"ab", "abcd", "abc"}));
}

// A selection runs between an anchor, which stays where the caret stood when Shift was first used,
// and the caret, which moves. The start is the smaller of the two, so it equals the caret when
// selecting backwards and the anchor when selecting forwards. Typing afterwards checks that the
// selected range is what gets replaced.
TEST_F(RoutedEventTest, ShiftWithTheCaretKeysExtendsATextBoxSelectionAndCtrlASelectsAll) {
  using M = VirtualKeyModifiers;
  struct Key {
    VirtualKey key;
    M modifiers;
  };
  struct Case {
    const char* name;
    int caret;  // where the caret stands first
    std::vector<Key> keys;
    std::string selected;
    int start, caretAfter;
    std::string typed;  // the text after typing "X" over the selection
  };
  // In the first row the caret goes from 4 to 2, selecting "ch", and typing leaves "ar" + "X" +
  // "ive". In the third row it goes 3, 4, 3, 2 around the anchor at 3, which leaves the "c"
  // between 2 and 3.
  const std::vector<Case> cases = {
      {"Shift+Left twice selects backwards", 4, {{VirtualKey::Left, M::Shift}, {VirtualKey::Left, M::Shift}}, "ch", 2, 2, "arXive"},
      {"Shift+Right from the start", 0, {{VirtualKey::Right, M::Shift}}, "a", 0, 1, "Xrchive"},
      {"back over the anchor turns the selection round", 3,
       {{VirtualKey::Right, M::Shift}, {VirtualKey::Left, M::Shift}, {VirtualKey::Left, M::Shift}}, "c", 2, 2, "arXhive"},
      {"Shift+Home", 3, {{VirtualKey::Home, M::Shift}}, "arc", 0, 0, "Xhive"},
      {"Shift+End", 3, {{VirtualKey::End, M::Shift}}, "hive", 3, 7, "arcX"},
      {"Ctrl+A", 2, {{VirtualKey::A, M::Control}}, "archive", 0, 7, "X"},
      {"Left ends a selection at its start", 4, {{VirtualKey::Left, M::Shift}, {VirtualKey::Left, M::Shift}, {VirtualKey::Left, M::None}}, "", 2, 2, "arXchive"},
      {"Shift+Left at the start selects nothing", 0, {{VirtualKey::Left, M::Shift}}, "", 0, 0, "Xarchive"},
  };
  auto box = std::make_shared<TextBox>();
  inner->Children().Append(box);
  ui.Pump();
  // The page's own keys (its Ctrl+A selects its list) come after the box's: keys the box used are handled.
  std::vector<VirtualKey> reachedPage;
  inner->KeyDown.Add([&](const std::any&, KeyRoutedEventArgs& e) {
    if (!e.Handled) reachedPage.push_back(e.Key);
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one box, so both text and caret are reset. The text goes first because the
    // caret position refers to it.
    box->SetText("archive");
    box->Select(c.caret, 0);
    for (const auto& k : c.keys) {
      // The arguments are built by hand so that the modifiers are set before the key goes down.
      KeyRoutedEventArgs args(box.get(), k.key);
      args.Modifiers = k.modifiers;
      box->RaiseKeyDown(args);
    }
    EXPECT_EQ(box->SelectedText(), c.selected);
    EXPECT_EQ(box->SelectionStart(), c.start);
    EXPECT_EQ(box->CaretIndex(), c.caretAfter);
    box->InsertText("X");
    EXPECT_EQ(box->Text(), c.typed);
  }
  // Even Shift+Left at position 0, which changes nothing, must count as used by the box.
  EXPECT_TRUE(reachedPage.empty());
}

}  // namespace
}  // namespace tarvolin::platform::ui
