/*
 * Checks that an asker blocked on the task gets a password set by another thread, and that a
 * second answer is refused.
 */
#include "workflow/models/PasswordEventArgs.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tarvolin::workflow;

TEST(PasswordEventArgsTests, TheWaitingSideGetsThePasswordCompletedOnAnotherThreadAndTheFirstAnswerWins) {
  PasswordEventArgs args;
  auto answer = args.PasswordTaskSource.GetTask();
  std::thread answering;
  PasswordEventHandler handler = [&](const std::any&, const PasswordEventArgs& request) {
    // The source is captured by copy, so the thread does not hold the handler's reference.
    answering = std::thread([source = request.PasswordTaskSource] { source.TrySetResult(std::string("secret")); });
  };
  handler({}, args);
  EXPECT_EQ(answer.Get(), "secret");
  answering.join();
  EXPECT_FALSE(args.PasswordTaskSource.TrySetResult(std::string("again")));
  EXPECT_EQ(answer.Get(), "secret");
}
