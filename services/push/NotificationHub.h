// The notification hub the push server points at: where a channel is registered with its tags. The
// client is an interface so that the registration can be run against a recording hub; this build has
// no hub client of its own (nor a channel to register: see PushNotificationChannelManager), so the
// default hub refuses every call.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/Task.h"

namespace tarvolin::services::push {

class INotificationHub {
 public:
  virtual ~INotificationHub() = default;
  /// Registers `channelUri` with `tags`; a failure faults the task.
  virtual platform::async::Task<> RegisterNativeAsync(const std::string& channelUri,
                                                      const std::vector<std::string>& tags) = 0;
  /// Deletes every registration of `channelUri`; a failure faults the task.
  virtual platform::async::Task<> DeleteRegistrationsAsync(const std::string& channelUri) = 0;
};

/// Makes the hub client for a hub name and its listen connection string.
using NotificationHubFactory =
    std::function<std::shared_ptr<INotificationHub>(const std::string& hubName, const std::string& listenAccessString)>;

/// The factory used when none is given: hubs that refuse every call.
NotificationHubFactory UnavailableNotificationHubs();

}  // namespace tarvolin::services::push
