/*
 * Fixes the order in which handlers run, what happens when the handler list changes in the middle
 * of a dispatch, and how an error code and message are read back from a stored exception. The
 * token returned by Add is what Remove and EventSubscription use to find the handler again.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Exceptions.h"

using namespace tarvolin::platform;

TEST(EventTests, RaisingCallsEveryHandlerInOrderOfAdding) {
  Event<int> event;
  std::vector<int> calls;
  event.Add([&](int v) { calls.push_back(v); });
  event.Add([&](int v) { calls.push_back(v * 10); });
  EXPECT_TRUE(event.Invoke(2));
  EXPECT_EQ(calls, (std::vector<int>{2, 20}));
}

TEST(EventTests, RaisingWithoutHandlersReportsNone) {
  Event<int> event;
  EXPECT_FALSE(event.Invoke(1));
  auto token = event.Add([](int) {});
  event.Remove(token);
  EXPECT_FALSE(event.HasHandlers());
}

TEST(EventTests, AHandlerRemovedDuringADispatchIsNotCalledByIt) {
  // The first handler drops what the second one belongs to: the second must not run any more.
  Event<> event;
  std::vector<std::string> calls;
  // Declared ahead of the first handler, which captures it by reference and reads the real token
  // only when the dispatch runs.
  EventToken second = 0;
  event.Add([&] {
    calls.push_back("first");
    event.Remove(second);
  });
  second = event.Add([&] { calls.push_back("second"); });
  event.Add([&] { calls.push_back("third"); });
  event.Invoke();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
  calls.clear();
  // In this dispatch the first handler removes an already removed token, which changes nothing;
  // the clear then keeps the handler added after it from running.
  event.Add([&] { event.Clear(); });
  event.Add([&] { calls.push_back("after clear"); });
  event.Invoke();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
}

TEST(EventTests, AHandlerMayRemoveItselfWhileBeingCalled) {
  Event<> event;
  int calls = 0;
  EventToken token = 0;
  token = event.Add([&] {
    ++calls;
    event.Remove(token);
  });
  event.Invoke();
  event.Invoke();
  EXPECT_EQ(calls, 1);
}

TEST(EventTests, SubscriptionRemovesItsHandlerWhenDestroyed) {
  Event<> event;
  int calls = 0;
  {
    // Leaving the block removes the handler, so the second Invoke leaves the count at 1.
    EventSubscription subscription(event, event.Add([&] { ++calls; }));
    event.Invoke();
  }
  event.Invoke();
  EXPECT_EQ(calls, 1);
}

TEST(ExceptionTests, HResultAndMessageTravelWithTheFailure) {
  auto error = std::make_exception_ptr(IOException("disk is full", hresult::DiskFull));
  EXPECT_EQ(HResultOf(error), hresult::DiskFull);
  EXPECT_EQ(MessageOf(error), "disk is full");
  // An exception that carries no code of its own maps to the general failure code.
  EXPECT_EQ(HResultOf(std::make_exception_ptr(std::runtime_error("x"))), hresult::Fail);
  ArgumentNullException nullArg("factory");
  EXPECT_EQ(nullArg.ParamName(), "factory");
  EXPECT_NE(std::string(nullArg.what()).find("factory"), std::string::npos);
}
