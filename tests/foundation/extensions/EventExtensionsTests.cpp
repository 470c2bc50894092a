/*
 * Checks that SafeInvoke tolerates a handler or event with nothing attached, calls a present
 * handler once, and lets its exception through. The handlers are lambdas that record what they
 * receive in locals captured by reference, which the test inspects after the call. With typed
 * arguments the result also tells whether a handler was called.
 */
#include "foundation/extensions/EventExtensions.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace tarvolin::foundation;
using tarvolin::platform::EventArgs;
using tarvolin::platform::EventHandler;

namespace {
struct TextArgs : EventArgs {
  std::string text;
};
}  // namespace

TEST(EventExtensionsTests, MissingHandlersAreNoError) {
  EventHandler<> none;
  EXPECT_NO_THROW(EventExtensions::SafeInvoke(none, {}));
  EXPECT_NO_THROW(EventExtensions::SafeInvoke(none, {}, EventArgs::Empty()));
  EXPECT_FALSE(EventExtensions::SafeInvoke(EventHandler<TextArgs>{}, {}, TextArgs{}));
  tarvolin::platform::Event<const std::any&, const TextArgs&> event;
  EXPECT_FALSE(EventExtensions::SafeInvoke(event, {}, TextArgs{}));
}

TEST(EventExtensionsTests, APresentHandlerIsCalledOnceWithSenderAndArguments) {
  int sender = 0;
  int calls = 0;
  const EventArgs* seenArgs = nullptr;
  EventHandler<> handler = [&](const std::any& from, const EventArgs& args) {
    ++calls;
    EXPECT_EQ(std::any_cast<int*>(from), &sender);
    seenArgs = &args;
  };
  EventExtensions::SafeInvoke(handler, &sender);
  EXPECT_EQ(calls, 1);
  // Comparing addresses shows that, when no arguments are passed, the handler gets the shared
  // Empty() object itself and not a copy of it.
  EXPECT_EQ(seenArgs, &EventArgs::Empty());

  std::string seen;
  EventHandler<TextArgs> typed = [&](const std::any&, const TextArgs& args) { seen = args.text; };
  TextArgs args;
  args.text = "teaser";
  EXPECT_TRUE(EventExtensions::SafeInvoke(typed, &sender, args));
  EXPECT_EQ(seen, "teaser");
}

TEST(EventExtensionsTests, AHandlerFailurePassesToTheCaller) {
  EventHandler<> handler = [](const std::any&, const EventArgs&) { throw std::runtime_error("boom"); };
  EXPECT_THROW(EventExtensions::SafeInvoke(handler, {}), std::runtime_error);
}
