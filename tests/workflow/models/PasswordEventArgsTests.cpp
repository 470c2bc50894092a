#include "workflow/models/PasswordEventArgs.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tarvolin::workflow;

TEST(PasswordEventArgsTests, TheWaitingSideGetsThePasswordCompletedOnAnotherThread) {
  PasswordEventArgs args;
  auto answer = args.PasswordTaskSource->get_future();
  PasswordEventHandler handler = [](const std::any&, const PasswordEventArgs& request) {
    std::thread([source = request.PasswordTaskSource] { source->set_value("secret"); }).detach();
  };
  handler({}, args);
  EXPECT_EQ(answer.get(), "secret");
  EXPECT_THROW(args.PasswordTaskSource->set_value("again"), std::future_error);
}
