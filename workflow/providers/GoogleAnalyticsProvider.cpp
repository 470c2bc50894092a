/*
 * Forwards usage reports to one shared tracker. The event senders all end in SendEvent, which
 * fetches the tracker through GetTracker and drops the report when there is none; page views do
 * the same from the navigation event that StartListenPages subscribes to. The mutex covers the
 * reads and swaps of the fields in these methods, while calls on the tracker and the event are
 * made outside it.
 */
#include "workflow/providers/GoogleAnalyticsProvider.h"

#include <utility>

#include "foundation/injection/Factory.h"
#include "workflow/navigation/IApplicationNavigationProvider.h"

namespace tarvolin::workflow {

GoogleAnalyticsProvider& GoogleAnalyticsProvider::Instance() {
  static GoogleAnalyticsProvider instance;
  return instance;
}

// The handler captures this, so the subscription has to end before the object does; the held
// pointer keeps the navigation provider alive until then.
GoogleAnalyticsProvider::~GoogleAnalyticsProvider() {
  if (listenedNavigation_) listenedNavigation_->Navigated().Remove(pagesToken_);
}

void GoogleAnalyticsProvider::SetTraker(std::shared_ptr<platform::system::AnalyticsTracker> tracker) {
  std::lock_guard lock(mutex_);
  analyticsTracker_ = std::move(tracker);
}

// Returns a shared copy, so a caller can go on using the tracker even if SetTraker replaces it
// meanwhile.
std::shared_ptr<platform::system::AnalyticsTracker> GoogleAnalyticsProvider::GetTracker() const {
  std::lock_guard lock(mutex_);
  return analyticsTracker_;
}

void GoogleAnalyticsProvider::SendEvent(const std::string& category, const std::string& action,
                                        const std::string& label, std::int32_t value) {
  if (auto tracker = GetTracker()) (void)tracker->SendEvent(category, action, label, value);
}

void GoogleAnalyticsProvider::SendTarvolinEvent(const std::string& eventName) {
  SendEvent("TarvolinEvent", "TarvolinEvent", eventName, 0);
}

void GoogleAnalyticsProvider::SendVoteMessageEvent(const std::string& label) {
  SendEvent("VoteMessage", "VoteMessage", label, 0);
}

void GoogleAnalyticsProvider::SendFilesFormatsEvent(const std::string& category, const std::string& extension,
                                                    std::int32_t count) {
  SendEvent(category, extension, extension, count);
}

void GoogleAnalyticsProvider::StartListenPages() {
  auto navigation = foundation::Factory::CommonFactory().GetInstance<IApplicationNavigationProvider>();
  auto token = navigation->Navigated().Add(
      [this](const std::any& sender, const NavigationProviderEventArgs& e) { OnNavigatedAnalyticPage(sender, e); });
  std::shared_ptr<IApplicationNavigationProvider> previous;
  platform::EventToken previousToken;
  {
    std::lock_guard lock(mutex_);
    // Provider and token are swapped together, since a token means something only to the event
    // that issued it. Each call then removes exactly the subscription it displaced.
    previous = std::exchange(listenedNavigation_, navigation);
    previousToken = std::exchange(pagesToken_, token);
  }
  // An earlier subscription goes, so a page view is never counted twice.
  if (previous) previous->Navigated().Remove(previousToken);
}

void GoogleAnalyticsProvider::OnNavigatedAnalyticPage(const std::any&, const NavigationProviderEventArgs& e) {
  const auto& entry = e.ToEntry;
  // The null test comes first because the other two read through the entry, and the source is
  // checked before it is dereferenced below.
  if (!entry || entry->IsUnknown || !entry->Source) return;
  if (auto tracker = GetTracker()) (void)tracker->SendView(ToString(*entry->Source));
}

}  // namespace tarvolin::workflow
