/*
 * Checks how the provider turns the system's connection profile into an availability flag and a
 * network type, and how it passes status reports on. The fake source holds the profile and reports
 * are raised by hand, so a new profile reaches a living provider when Report is called. A provider
 * reads the profile when it is built and again at a report, and drops its subscription when
 * destroyed.
 */
#include "foundation/network/NetworkInformationProvider.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/injection/DeriziVazovizFactoryInitializer.h"
#include "foundation/injection/Factory.h"
#include "platform/system/NetworkInformation.h"
#include "tests/foundation/network/FakeNetworkInformation.h"

namespace tarvolin::foundation::network {
namespace {

using platform::system::NetworkConnectivityLevel;

class NetworkInformationProviderTests : public ::testing::Test {
 protected:
  std::shared_ptr<testing::FakeNetworkInformation> system = std::make_shared<testing::FakeNetworkInformation>();
};

TEST_F(NetworkInformationProviderTests, ReadsAvailabilityAndTypeFromTheInternetConnection) {
  struct Case {
    const char* name;
    bool hasProfile;
    NetworkConnectivityLevel level;
    std::uint32_t ianaType;
    bool available;
    NetworkType type;
  };
  // Just InternetAccess counts as available; local or constrained access does not, though the type
  // is still read. A number without a name, 209, is kept as it is, while 0x80000000 does not fit a
  // signed 32-bit value and becomes Unknown.
  const Case cases[] = {
      {"no connection", false, NetworkConnectivityLevel::None, 0, false, NetworkType::Unknown},
      {"internet over Ethernet", true, NetworkConnectivityLevel::InternetAccess, 6, true, NetworkType::Ethernet},
      {"local access over WiFi", true, NetworkConnectivityLevel::LocalAccess, 71, false, NetworkType::WiFi},
      {"behind a captive portal", true, NetworkConnectivityLevel::ConstrainedInternetAccess, 243, false, NetworkType::WWAN3G},
      {"profile without access", true, NetworkConnectivityLevel::None, 23, false, NetworkType::PPP},
      {"a type without a name", true, NetworkConnectivityLevel::InternetAccess, 209, true, static_cast<NetworkType>(209)},
      {"a type beyond 32-bit signed", true, NetworkConnectivityLevel::InternetAccess, 0x80000000u, true, NetworkType::Unknown},
  };
  for (const auto& c : cases) {
    if (c.hasProfile) system->SetProfile(c.level, c.ianaType);
    else system->SetProfile(nullptr);
    // Built after the profile is set, as there is no report in this test to make it read again.
    NetworkInformationProvider provider(system);
    EXPECT_EQ(provider.GetIsNetworkAvailableAsync(), c.available) << c.name;
    EXPECT_EQ(provider.NetworkType(), c.type) << c.name;
  }
}

TEST_F(NetworkInformationProviderTests, EveryStatusReportRefreshesAndRaisesTheEventOnce) {
  NetworkInformationProvider provider(system);
  std::vector<bool> reports;
  const void* sender = nullptr;
  auto token = provider.NetworkAvailabilityChanged().Add(
      [&](const std::any& from, const NetworkAvailabilityChangedEventArgs& args) {
        // std::any_cast needs the exact stored type, so the sender has to be put in as a pointer
        // to the interface, not to the concrete class; another type would throw here.
        sender = std::any_cast<INetworkInformationProvider*>(from);
        // The values are already the new ones when handlers run.
        EXPECT_EQ(provider.GetIsNetworkAvailableAsync(), args.IsConnected());
        reports.push_back(args.IsConnected());
      });

  system->SetProfile(NetworkConnectivityLevel::InternetAccess, 71);
  system->Report();
  system->Report();  // nothing changed: still reported
  system->SetProfile(nullptr);
  system->Report();

  EXPECT_EQ(reports, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(sender, static_cast<INetworkInformationProvider*>(&provider));
  EXPECT_EQ(provider.NetworkType(), NetworkType::Unknown);

  provider.NetworkAvailabilityChanged().Remove(token);
  system->Report();
  EXPECT_EQ(reports.size(), 3u);
}

TEST_F(NetworkInformationProviderTests, AProviderThatIsGoneNoLongerFollowsReports) {
  {
    NetworkInformationProvider provider(system);
    EXPECT_EQ(system->NetworkStatusChanged().HandlerCount(), 1u);
  }
  EXPECT_EQ(system->NetworkStatusChanged().HandlerCount(), 0u);
  // Were the subscription still there, this report would call into a destroyed provider.
  system->Report();
}

TEST_F(NetworkInformationProviderTests, TheFactoryHandsOutOneProviderOverTheProcessSource) {
  system->SetProfile(NetworkConnectivityLevel::InternetAccess, 6);
  platform::system::NetworkInformation::SetCurrent(system);
  Factory factory;
  factory.Initialize(DeriziVazovizFactoryInitializer());
  auto first = factory.GetInstance<INetworkInformationProvider>();
  EXPECT_EQ(first, factory.GetInstance<INetworkInformationProvider>());
  EXPECT_TRUE(first->GetIsNetworkAvailableAsync());
  first.reset();
  // The current source is process-wide; it is cleared so that later tests do not get this fake.
  platform::system::NetworkInformation::SetCurrent(nullptr);
}

}  // namespace
}  // namespace tarvolin::foundation::network
