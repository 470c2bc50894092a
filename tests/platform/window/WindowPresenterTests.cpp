// The window presenter in a process of its own on the test's X server. Ended by Application::Exit:
// the suspending path runs once however often the exit is asked for and from whichever thread, the
// window goes and the process ends with 0. Closed by the person: the window goes at once, and a start
// meanwhile opens a window of its own, while the first process is still saving.
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/window/WindowTestSupport.h"

using tarvolin::testing::ChildProcess;

TEST(WindowPresenterTests, ApplicationExitClosesTheWindowThroughTheSuspendingPathOnce) {
  auto& x = tarvolin::testing::TestXServer();
  tarvolin::testing::TestSessionBus();
  ChildProcess peer({TARVOLIN_WINDOW_TESTPEER, "io.tarvolin.Tarvolin.Tests.ApplicationExit", "exit"}, x.Environment());
  EXPECT_EQ(peer.ReadLine(), "suspending");
  EXPECT_EQ(peer.ReadLine(), "ended 0");
  EXPECT_EQ(peer.ReadLine(), "");
  EXPECT_EQ(peer.Wait(), 0);
  EXPECT_TRUE(x.WindowsTitled("Exit test").empty());
}

TEST(WindowPresenterTests, ClosingTakesTheWindowAwayAtOnceAndAStartMeanwhileOpensItsOwn) {
  auto& x = tarvolin::testing::TestXServer();
  tarvolin::testing::TestSessionBus();
  const std::string id = "io.tarvolin.Tarvolin.Tests.CloseWhileSaving";
  ChildProcess first({TARVOLIN_WINDOW_TESTPEER, id, "close"}, x.Environment());
  auto window = x.WaitForWindow("Close test");
  ASSERT_NE(window, 0u) << "no window came";

  x.RequestClose(window);
  EXPECT_EQ(first.ReadLine(), "saving");
  EXPECT_TRUE(tarvolin::testing::PrivateXServer::WaitUntil([&] { return x.WindowsTitled("Close test").empty(); }));
  EXPECT_FALSE(first.HasExited()) << "the window stayed until the saving was over";

  ChildProcess second({TARVOLIN_WINDOW_TESTPEER, id, "launch"}, x.Environment());
  EXPECT_EQ(second.ReadLine(), "primary") << "a start while the window closes did not get a window of its own";
  EXPECT_FALSE(first.HasExited());
  EXPECT_EQ(first.ReadLine(), "ended 0");
}
