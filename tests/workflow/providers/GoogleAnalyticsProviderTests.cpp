/*
 * Follows reports from GoogleAnalyticsProvider through a real AnalyticsTracker to a loopback
 * server, where each hit is stored as a map of its form fields. Tests read them through Hits,
 * which flushes the tracker first, so reports made earlier have been sent by then. Page views come
 * from a fake navigation provider bound in the shared Factory, which must be bound before
 * listening starts. The remaining tests cover a provider without a tracker and the configuration
 * installed with the application.
 */
#include "workflow/providers/GoogleAnalyticsProvider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "foundation/injection/Factory.h"
#include "platform/storage/StorageFolder.h"
#include "tests/support/LoopbackHttpServer.h"
#include "workflow/navigation/ApplicationNavigationProvider.h"

namespace support = tarvolin::testing;
using namespace tarvolin::workflow;
using tarvolin::foundation::Factory;
using tarvolin::foundation::LifetimeMode;
using tarvolin::platform::system::AnalyticsConfiguration;
using tarvolin::platform::system::AnalyticsTracker;

namespace {

// Raises Navigated with entries no frame would produce (none, unknown ones).
class FakeNavigationProvider final : public ApplicationNavigationProvider {
 public:
  FakeNavigationProvider() : ApplicationNavigationProvider(nullptr) {}
  // Calls the event directly, without a frame, so a test can pass an entry with any mix of source
  // and unknown flag, or none at all.
  void RaiseNavigatedTo(std::shared_ptr<NavigationEntry> entry) {
    Navigated()(std::any(static_cast<IApplicationNavigationProvider*>(this)),
                NavigationProviderEventArgs(nullptr, std::move(entry), NavigationMode::New));
  }
};

// An analytics endpoint on loopback that keeps the hits it receives, decoded into their fields.
class GoogleAnalyticsProviderTests : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Server().Post("/collect", [this](const httplib::Request& request, httplib::Response&) {
      std::map<std::string, std::string> fields;
      for (const auto& [name, value] : request.params) fields[name] = value;
      std::lock_guard lock(mutex_);
      hits_.push_back(std::move(fields));
    });
    // The order matters: the handler is in place before the server starts, and the tracker gets
    // its endpoint from the running server's address.
    server_.Start();
    AnalyticsConfiguration configuration;
    configuration.Endpoint = server_.BaseUrl() + "/collect";
    tracker_ = std::make_shared<AnalyticsTracker>(configuration);
    provider_.SetTraker(tracker_);
  }

  std::vector<std::map<std::string, std::string>> Hits() {
    // Flushing before taking the lock matters, because the handler needs the same mutex to store
    // the hits being waited for.
    tracker_->Flush().Get();
    std::lock_guard lock(mutex_);
    return hits_;
  }

  support::LoopbackHttpServer server_;
  std::shared_ptr<AnalyticsTracker> tracker_;
  GoogleAnalyticsProvider provider_;

 private:
  std::mutex mutex_;
  std::vector<std::map<std::string, std::string>> hits_;
};

// The defaults make a known page; a nullopt source stands for an entry that names no page.
std::shared_ptr<NavigationEntry> Entry(std::optional<NavigationSource> source, bool isUnknown = false) {
  auto entry = std::make_shared<NavigationEntry>();
  entry->Source = source;
  entry->IsUnknown = isUnknown;
  return entry;
}

}  // namespace

TEST_F(GoogleAnalyticsProviderTests, SendsEachReportAsAnEventWithItsCategoryActionLabelAndValue) {
  provider_.SendTarvolinEvent("Event packed");
  provider_.SendVoteMessageEvent("Rated 5");
  // For file formats the extension serves as both action and label, and the count 12 travels as
  // the event value; the other two kinds send 0.
  provider_.SendFilesFormatsEvent("Unpack", ".rar", 12);

  auto hits = Hits();
  ASSERT_EQ(hits.size(), 3u);
  // A multiset compares the hits without regard to the order they arrive in, yet still notices a
  // duplicate.
  std::multiset<std::vector<std::string>> received;
  for (auto& hit : hits) received.insert({hit["t"], hit["ec"], hit["ea"], hit["el"], hit["ev"]});
  EXPECT_EQ(received, (std::multiset<std::vector<std::string>>{
                          {"event", "TarvolinEvent", "TarvolinEvent", "Event packed", "0"},
                          {"event", "VoteMessage", "VoteMessage", "Rated 5", "0"},
                          {"event", "Unpack", ".rar", ".rar", "12"},
                      }));
}

TEST_F(GoogleAnalyticsProviderTests, CountsAPageViewForEveryKnownPageReachedOnceOnly) {
  // As a singleton, the instance fetched here is the one the provider listens to; with a new
  // instance per request the events raised below would reach nobody.
  Factory::CommonFactory().Bind<IApplicationNavigationProvider, FakeNavigationProvider>(LifetimeMode::Singleton);
  auto navigation = std::static_pointer_cast<FakeNavigationProvider>(
      Factory::CommonFactory().GetInstance<IApplicationNavigationProvider>());
  provider_.StartListenPages();
  // The second call is deliberate: a second subscription would count each page twice and give four
  // views instead of two.
  provider_.StartListenPages();

  navigation->RaiseNavigatedTo(Entry(NavigationSource::PackingPage));
  navigation->RaiseNavigatedTo(Entry(std::nullopt, true));
  // The unknown flag wins over the source, so MainPage is not counted although it is named.
  navigation->RaiseNavigatedTo(Entry(NavigationSource::MainPage, true));
  navigation->RaiseNavigatedTo(Entry(std::nullopt));
  navigation->RaiseNavigatedTo(nullptr);
  navigation->RaiseNavigatedTo(Entry(NavigationSource::UnpackingPage));

  std::vector<std::string> views;
  for (auto& hit : Hits()) {
    EXPECT_EQ(hit["t"], "screenview");
    views.push_back(hit["cd"]);
  }
  // Hits may arrive in any order, so the names are sorted before they are compared.
  std::sort(views.begin(), views.end());
  EXPECT_EQ(views, (std::vector<std::string>{"PackingPage", "UnpackingPage"}));
}

TEST_F(GoogleAnalyticsProviderTests, ReportsGoNowhereBeforeATrackerIsSet) {
  // A fresh provider, not the fixture's, which already has its tracker. Both calls below have to
  // return without throwing.
  GoogleAnalyticsProvider provider;
  EXPECT_EQ(provider.GetTracker(), nullptr);
  provider.SendTarvolinEvent("Event packed");
  provider.OnNavigatedAnalyticPage({}, NavigationProviderEventArgs(nullptr, Entry(NavigationSource::MainPage),
                                                                   NavigationMode::New));
  EXPECT_EQ(&GoogleAnalyticsProvider::Instance(), &GoogleAnalyticsProvider::Instance());
}

TEST(ShippedAnalyticsConfigurationTests, SendsNothingUntilADeploymentNamesAnEndpoint) {
  // Reads the analytics.xml from the install location, so adding an endpoint to that file makes
  // this test fail.
  auto file = std::filesystem::path(tarvolin::platform::storage::StorageFolder::InstalledLocation()->Path()) / "analytics.xml";
  ASSERT_TRUE(std::filesystem::exists(file)) << file;
  auto configuration = AnalyticsConfiguration::Load(file);
  EXPECT_EQ(configuration.Endpoint, "");
  EXPECT_FALSE(AnalyticsTracker(configuration).IsEnabled());
}
