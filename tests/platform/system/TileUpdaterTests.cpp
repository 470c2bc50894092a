/*
 * Drives one TileUpdater through updates with the notification queue off, then on, then through
 * Clear, counting its Changed events on the way.
 */
#include "platform/system/TileUpdater.h"

#include <gtest/gtest.h>

namespace tarvolin::platform::system {
namespace {

TEST(TileUpdaterTests, TheQueueKeepsTheFiveNewestAndWithoutItOnlyTheLast) {
  TileUpdater updater;
  int changes = 0;
  updater.Changed.Add([&](const std::any&, const EventArgs&) { ++changes; });
  updater.Update(TileNotification("<tile>1</tile>"));
  updater.Update(TileNotification("<tile>2</tile>"));
  EXPECT_EQ(updater.Notifications(), std::vector<std::string>{"<tile>2</tile>"});

  updater.EnableNotificationQueue(true);
  for (int i = 3; i <= 8; ++i) updater.Update(TileNotification("<tile>" + std::to_string(i) + "</tile>"));
  auto shown = updater.Notifications();
  // Tile 2 was still held when the queue came on, so 2 to 8 compete for five places and 4 to 8
  // remain.
  ASSERT_EQ(shown.size(), TileUpdater::QueueLength);
  EXPECT_EQ(shown.front(), "<tile>4</tile>");
  EXPECT_EQ(updater.CurrentTile(), "<tile>8</tile>");

  updater.Clear();
  EXPECT_TRUE(updater.Notifications().empty());
  EXPECT_EQ(updater.CurrentTile(), "");
  // Two updates, six more and Clear make nine; enabling the queue raises no event.
  EXPECT_EQ(changes, 9);
  EXPECT_EQ(TileUpdateManager::CreateTileUpdaterForApplication(), TileUpdateManager::CreateTileUpdaterForApplication());
}

}  // namespace
}  // namespace tarvolin::platform::system
