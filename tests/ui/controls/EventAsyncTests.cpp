/*
 * Checks that EventAsync turns one occurrence of an event into a task. A wait subscribes, runs an
 * optional begin action, and on the first occurrence unsubscribes and completes with that event's
 * arguments. The fixture supplies a plain event with counted removals; the last test does the same
 * with a control's Loaded event.
 */
#include "ui/controls/EventAsync.h"

#include <gtest/gtest.h>

#include "platform/ui/Border.h"
#include "platform/ui/Grid.h"
#include "tests/support/UiTestSupport.h"

namespace tarvolin::ui {
namespace {

class ValueArgs : public platform::EventArgs {
 public:
  ValueArgs() = default;
  explicit ValueArgs(int value) : Value(value) {}
  int Value = 0;
};

class EventAsyncTest : public ::testing::Test {
 protected:
  // The callbacks use the fixture's event and counter through this, so a wait must not outlive the
  // fixture.
  platform::async::Task<ValueArgs> Wait(std::function<void()> begin = {}) {
    return EventAsync::FromEvent<ValueArgs>(
        [this](EventAsync::Handler<ValueArgs> handler) { return event.Add(handler); },
        [this](platform::EventToken token) {
          // Counted apart from HandlerCount, which would read 0 after a second, needless removal
          // too.
          ++removals;
          event.Remove(token);
        },
        std::move(begin));
  }
  void Raise(int value) { event.Invoke(std::any(), ValueArgs(value)); }

  testing::UiTestScope ui;
  platform::Event<const std::any&, const ValueArgs&> event;
  int removals = 0;
};

TEST_F(EventAsyncTest, CompletesWithTheFirstOccurrenceAndUnsubscribesFirst) {
  auto next = Wait();
  EXPECT_EQ(event.HandlerCount(), 1u);
  EXPECT_FALSE(next.IsCompleted());
  Raise(4);
  // Finds no handler any more, so the result stays 4.
  Raise(5);
  ASSERT_TRUE(next.IsCompleted());
  EXPECT_EQ(next.Get().Value, 4);
  EXPECT_EQ(event.HandlerCount(), 0u);
  EXPECT_EQ(removals, 1);
}

TEST_F(EventAsyncTest, AnEventRaisedByTheBeginActionIsNotMissed) {
  // The event is raised while Wait is still running. This works because the handler is added
  // before the begin action; the other way round, 7 would reach nobody and the task would stay
  // open.
  auto next = Wait([this] { Raise(7); });
  ASSERT_TRUE(next.IsCompleted());
  EXPECT_EQ(next.Get().Value, 7);
  EXPECT_EQ(event.HandlerCount(), 0u);
}

TEST_F(EventAsyncTest, MissingSubscriptionCallbacksAreArgumentErrors) {
  try {
    (void)EventAsync::FromEvent<ValueArgs>(nullptr, [](platform::EventToken) {});
    // Reached if nothing was thrown. The error must come from the call itself, as the task is
    // dropped unread.
    FAIL();
  } catch (const platform::ArgumentNullException& e) {
    EXPECT_EQ(e.ParamName(), "addEventHandler");
  }
  try {
    (void)EventAsync::FromEvent<ValueArgs>([](EventAsync::Handler<ValueArgs>) { return platform::EventToken(1); }, nullptr);
    FAIL();
  } catch (const platform::ArgumentNullException& e) {
    EXPECT_EQ(e.ParamName(), "removeEventHandler");
  }
}

TEST_F(EventAsyncTest, RoutedEventsSuchAsLoadedCanBeAwaited) {
  auto root = std::make_shared<platform::ui::Grid>();
  auto child = std::make_shared<platform::ui::Border>();
  auto loaded = EventAsync::FromRoutedEvent(
      [child](EventAsync::Handler<platform::ui::RoutedEventArgs> handler) { return child->Loaded.Add(handler); },
      [child](platform::EventToken token) { child->Loaded.Remove(token); },
      [this, root, child] {
        // Joins the tree after the Loaded handler is in place; the event itself arrives with the
        // pump below.
        root->Children().Append(child);
        ui.window->SetContent(root);
      });
  EXPECT_FALSE(loaded.IsCompleted());
  ui.Pump();
  ASSERT_TRUE(loaded.IsCompleted());
  EXPECT_EQ(loaded.Get().OriginalSource, child.get());
  EXPECT_FALSE(child->Loaded.HasHandlers());
}

}  // namespace
}  // namespace tarvolin::ui
