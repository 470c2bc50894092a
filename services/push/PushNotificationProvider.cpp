#include "services/push/PushNotificationProvider.h"

namespace tarvolin::services::push {

PushNotificationProvider& PushNotificationProvider::Instance() {
  static PushNotificationProvider provider;
  return provider;
}

bool PushNotificationProvider::InitializePushNotifications() {
  std::lock_guard lock(mutex_);
  calls_.push_back("InitializePushNotifications");
  return false;
}

void PushNotificationProvider::ApplicationLaunch(const std::string& arguments) {
  std::lock_guard lock(mutex_);
  calls_.push_back("ApplicationLaunch:" + arguments);
}

std::vector<std::string> PushNotificationProvider::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void PushNotificationProvider::ResetCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

}  // namespace tarvolin::services::push
