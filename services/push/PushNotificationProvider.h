// PushNotificationProvider: the application's push notifications. At every start it asks the push
// server for the notification hub's coordinates (keeping the last good answer in the local settings
// for a start without one), opens the system's push channel and registers it with the hub under the
// device's tags. A push reaches the application as launch arguments: a plain address, opened once the
// window is up, or a Base64 payload whose address is opened the same way and whose push is reported
// back to the push server.
//
// Without a push server address in the settings nothing is sent. This platform has no push service:
// the channel can't be opened, so the registration ends false after keeping the server's answer.
// Addresses from arguments are opened only when the online services' address rule allows them (any
// local program can pass arguments).
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/Clock.h"
#include "platform/async/Task.h"
#include "platform/async/TaskCompletionSource.h"
#include "services/common/WindowsStoreSystemInformation.h"
#include "services/push/NotificationHub.h"
#include "services/push/PushModels.h"

namespace tarvolin::services::push {

/// The system information the push registration reports (the feedback mail's, shared).
using WindowsStoreSystemInfo = common::WindowsStoreSystemInformation;

/// Whether this machine is a test device: the user's music library holds "CnvZuvkh.ndu". Asked
/// afresh at each call; a missing or unreadable library means no.
class DeviceChecker {
 public:
  static platform::async::Task<bool> CheckIsTestDeviceAsync();
};

class PushNotificationProvider {
 public:
  /// The longest a request to the push server may take, and the most of its answer that is read.
  static constexpr auto RequestTimeout = std::chrono::seconds(60);
  static constexpr std::size_t MaxAnswerSize = 64 * 1024;
  /// Launch arguments longer than this are not a push.
  static constexpr std::size_t MaxArgumentsSize = 64 * 1024;
  static constexpr std::size_t MaxPushIdSize = 256;

  struct Options {
    /// The clock of the requests' time-outs (the default clock when null).
    std::shared_ptr<platform::async::Clock> clock;
    /// The hub client (hubs that refuse every call when empty).
    NotificationHubFactory hubFactory;
  };

  /// The process-wide provider, created on first use. Any thread.
  static PushNotificationProvider& Instance();
  explicit PushNotificationProvider(Options options = {});

  /// Registers with the running package's names; completes with whether a channel was registered.
  platform::async::Task<bool> InitializePushNotifications();
  /// Deletes the channel's registrations at the hub.
  platform::async::Task<bool> UnregisterAsync();

  /// Handles a launch whose arguments are not the application's own; returns at its first wait.
  void ApplicationLaunch(const std::string& arguments);
  /// The same, to be awaited: completes once the address (if any) was opened and the push report
  /// (if any) started.
  platform::async::Task<> ApplicationLaunchAsync(std::string arguments);
  /// Completed with true by the window's activation; addresses wait for it.
  platform::async::TaskCompletionSource<bool>& IsAppActivatedCompletionSource() { return activated_; }
  /// The push reports started so far (tests wait on them).
  std::vector<platform::async::Task<>> RedirectRegistrations() const;

  platform::async::Task<bool> PushRequestAsync(std::string appId, std::string appName, std::string publisherName,
                                               ActionType actionType);
  /// The push server's answer; nullopt when there is none that reads.
  platform::async::Task<std::optional<ResponseModel>> GetResponseModel(std::string appId, std::string appName,
                                                                       std::string publisherName, bool isTestDevice);
  /// "test" on a test device, the device family's tag, the system version's tag.
  static platform::async::Task<std::vector<std::string>> GetTagsAsync(bool isTestDevice);

  /// The push server's address for `path` ("http://{server}{path}", on a test device the test server
  /// at port 27560); nullopt when the setting is unset or does not make an http address.
  static std::optional<std::string> ServerLink(bool isTestDevice, const std::string& path);
  /// True for an absolute address as RFC 3986 writes one: a scheme, then only characters an address
  /// may hold, every "%" starting an escape.
  static bool IsWellFormedAbsoluteUri(const std::string& text);

 private:
  platform::async::Task<> LaunchUri(std::string uri);
  void RegisterRedirect(std::string pushId);
  static platform::async::Task<> SendRedirect(std::shared_ptr<platform::async::Clock> clock, std::string pushId);

  Options options_;
  platform::async::TaskCompletionSource<bool> activated_;
  mutable std::mutex mutex_;
  std::vector<platform::async::Task<>> redirects_;
};


}  // namespace tarvolin::services::push
