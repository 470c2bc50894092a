// The window presenter ended by Application::Exit, in a process of its own on the test's X server:
// the suspending path runs once however often the exit is asked for and from whichever thread, the
// window goes and the process ends with 0.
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
