// The application's tile. Nothing on Linux shows a tile, so the updater keeps what the tile would show:
// the notifications sent since the last Clear (with the queue on, the five newest, which the tile would
// show in turn; with it off, only the last), readable by a presenter that wants to show them.
// TileUpdateManager hands out the one updater of the application. All members may be called from any
// thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/EventArgs.h"
#include "platform/system/TileNotification.h"

namespace tarvolin::platform::system {

class TileUpdater {
 public:
  static constexpr std::size_t QueueLength = 5;

  /// Removes every notification: the tile shows its default content again.
  void Clear();
  void EnableNotificationQueue(bool enable);
  bool IsNotificationQueueEnabled() const;
  void Update(const TileNotification& notification);

  /// The tile documents the tile shows, oldest first; empty for the default tile.
  std::vector<std::string> Notifications() const;
  /// The newest tile document, or "" for the default tile.
  std::string CurrentTile() const;

  /// Raised after every change, on the thread that made it, with the updater (TileUpdater*) as sender.
  Event<const std::any&, const EventArgs&> Changed;

 private:
  mutable std::mutex mutex_;
  bool queueEnabled_ = false;
  std::vector<std::string> notifications_;
};

class TileUpdateManager {
 public:
  /// The updater of the application's own tile (one per process).
  static std::shared_ptr<TileUpdater> CreateTileUpdaterForApplication();
};

}  // namespace tarvolin::platform::system
