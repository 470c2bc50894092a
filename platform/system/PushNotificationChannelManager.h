// PushNotificationChannelManager: the channel through which a push service would deliver this
// application's notifications. Linux desktops have no such service, so asking for a channel fails
// (PushChannelUnavailableException) unless a source has been installed (tests install one).
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

#include "platform/async/Task.h"

namespace tarvolin::platform::system {

struct PushNotificationChannel {
  /// Where the push service delivers to; handed to the service's registrations.
  std::string Uri;
};

class PushChannelUnavailableException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PushNotificationChannelManager {
 public:
  using ChannelSource = std::function<async::Task<PushNotificationChannel>()>;

  /// The application's channel; faults with PushChannelUnavailableException where there is none.
  static async::Task<PushNotificationChannel> CreatePushNotificationChannelForApplicationAsync();
  /// Installs what creates channels from now on (null: no push service). Any thread.
  static void SetChannelSource(ChannelSource source);
};

}  // namespace tarvolin::platform::system
