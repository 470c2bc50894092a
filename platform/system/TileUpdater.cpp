/*
 * Keeps the tile documents in a vector ordered oldest to newest, guarded by mutex_. Update and
 * Clear change it and then raise Changed; readers get copies.
 */
#include "platform/system/TileUpdater.h"

#include <any>

namespace tarvolin::platform::system {

void TileUpdater::Clear() {
  {
    std::lock_guard lock(mutex_);
    notifications_.clear();
  }
  // Raised after the lock is released, so a handler can call Notifications or CurrentTile without
  // deadlocking.
  Changed.Invoke(std::any(this), EventArgs::Empty());
}

void TileUpdater::EnableNotificationQueue(bool enable) {
  std::lock_guard lock(mutex_);
  queueEnabled_ = enable;
}

bool TileUpdater::IsNotificationQueueEnabled() const {
  std::lock_guard lock(mutex_);
  return queueEnabled_;
}

void TileUpdater::Update(const TileNotification& notification) {
  {
    std::lock_guard lock(mutex_);
    if (!queueEnabled_) notifications_.clear();
    notifications_.push_back(notification.Content());
    // One entry is added per call, so one erase is enough: a sixth document pushes out the oldest
    // and leaves five.
    if (notifications_.size() > QueueLength) notifications_.erase(notifications_.begin());
  }
  Changed.Invoke(std::any(this), EventArgs::Empty());
}

std::vector<std::string> TileUpdater::Notifications() const {
  std::lock_guard lock(mutex_);
  return notifications_;
}

std::string TileUpdater::CurrentTile() const {
  std::lock_guard lock(mutex_);
  return notifications_.empty() ? std::string() : notifications_.back();
}

std::shared_ptr<TileUpdater> TileUpdateManager::CreateTileUpdaterForApplication() {
  // Each call returns this same instance, so subscribers and senders share one state.
  static const auto updater = std::make_shared<TileUpdater>();
  return updater;
}

}  // namespace tarvolin::platform::system
