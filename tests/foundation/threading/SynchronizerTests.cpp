/*
 * Checks that Synchronizer::Execute blocks its caller until a task ends, then returns the result
 * or rethrows the failure, cancellation included, and that it rejects a task with no operation
 * behind it.
 */
#include "foundation/threading/Synchronizer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/async/Tasks.h"

using namespace tarvolin::foundation;
using namespace tarvolin::platform;
using namespace tarvolin::platform::async;
namespace async = tarvolin::platform::async;

TEST(SynchronizerTests, BlocksUntilTheOperationEndsAndReturnsItsResult) {
  TaskCompletionSource<> gate;
  // The gate is captured by value; its copies share one state, so a SetResult through one releases
  // a Wait on another.
  auto task = async::Run([gate] {
    gate.GetTask().Wait();
    return std::string("done");
  });
  // This must be started before Execute, which blocks the test thread and would otherwise wait for
  // a gate that nobody opens.
  auto opener = async::Run([gate] { gate.SetResult(); });
  EXPECT_EQ(Synchronizer::Execute(task), "done");
  Synchronizer::Execute(opener);
}

TEST(SynchronizerTests, AFailedOperationRaisesItsOwnFailure) {
  auto failing = async::Run([]() -> int { throw FileNotFoundException("recent.json"); });
  try {
    Synchronizer::Execute(failing);
    FAIL() << "expected the operation's failure";
  } catch (const FileNotFoundException& error) {
    EXPECT_STREQ(error.what(), "recent.json");
  }
  EXPECT_THROW(Synchronizer::Execute(Task<>::FromCanceled()), OperationCanceledException);
}

TEST(SynchronizerTests, AnEmptyOperationIsAnArgumentError) {
  try {
    Synchronizer::Execute(Task<int>());
    FAIL() << "expected ArgumentNullException";
  } catch (const ArgumentNullException& error) {
    EXPECT_EQ(error.ParamName(), "task");
  }
  EXPECT_THROW(Synchronizer::Execute(Task<>()), ArgumentNullException);
}
