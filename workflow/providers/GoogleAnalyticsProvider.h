// Reports how the application is used: named workflow events, answers to the rating question, the
// archive formats packed and unpacked, and a page view for every page the user reaches. Everything
// goes to the process-wide analytics tracker that the application's activation sets; before that, or
// with analytics switched off, the reports go nowhere.
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/Event.h"
#include "platform/system/AnalyticsTracker.h"
#include "workflow/navigation/NavigationProviderEventArgs.h"

namespace tarvolin::workflow {

class IApplicationNavigationProvider;

class GoogleAnalyticsProvider {
 public:
  /// The process-wide provider, created on first use (also under concurrent first use).
  static GoogleAnalyticsProvider& Instance();

  GoogleAnalyticsProvider() = default;
  ~GoogleAnalyticsProvider();
  GoogleAnalyticsProvider(const GoogleAnalyticsProvider&) = delete;
  GoogleAnalyticsProvider& operator=(const GoogleAnalyticsProvider&) = delete;

  /// Stores / reads the tracker every report goes to. Any thread.
  void SetTraker(std::shared_ptr<platform::system::AnalyticsTracker> tracker);
  std::shared_ptr<platform::system::AnalyticsTracker> GetTracker() const;

  /// Reports from any thread (the engine's included); the hit is posted on the thread pool.
  void SendTarvolinEvent(const std::string& eventName);
  void SendVoteMessageEvent(const std::string& label);
  void SendFilesFormatsEvent(const std::string& category, const std::string& extension, std::int32_t count);

  /// Sends a page view for every navigation of the navigation provider from now on (the provider is
  /// taken from the factory). Calling it again keeps a single subscription.
  void StartListenPages();
  /// Runs on the UI thread: one page view named after the reached page's source, unless that page is
  /// unknown or has no source.
  void OnNavigatedAnalyticPage(const std::any& sender, const NavigationProviderEventArgs& e);

 private:
  void SendEvent(const std::string& category, const std::string& action, const std::string& label,
                 std::int32_t value);

  mutable std::mutex mutex_;
  std::shared_ptr<platform::system::AnalyticsTracker> analyticsTracker_;
  std::shared_ptr<IApplicationNavigationProvider> listenedNavigation_;
  platform::EventToken pagesToken_ = 0;
};

}  // namespace tarvolin::workflow
