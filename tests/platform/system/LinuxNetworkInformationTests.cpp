/*
 * Checks how LinuxNetworkInformation derives a connection profile from text files below a /sys and
 * a /proc folder, and how it polls them for changes. NetworkTree writes such files into a scratch
 * folder, a test hands its Sys() and Proc() to the object under test, and ExpectProfile compares
 * the profile that comes out. Time is a ManualClock, so a poll comes due only when a test advances
 * it. The last test reads the real machine and therefore asserts only what holds with or without a
 * network.
 */
#include "platform/system/LinuxNetworkInformation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/async/Clock.h"
#include "tests/support/TestSupport.h"

namespace tarvolin::platform::system {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The rows written by SetRoutes must keep to these eleven tab-separated columns, with the metric
// in the seventh.
constexpr const char* RouteHeading =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

// A prepared /sys and /proc for the network files the source reads.
class NetworkTree {
 public:
  // A new tree is a machine with loopback alone. Its operstate is "unknown" although carrier is 1,
  // the same pair of values the tunnel case uses, so those two files cannot tell loopback from a
  // real link.
  NetworkTree() : root_(testing::MakeScratchFolder("network")) {
    AddInterface("lo", 772, "unknown", "1");
    SetRoutes({}, {});
  }

  // Calling this again with the same name writes the same files anew, which is how the polling
  // test takes eth0 down. A wireless folder made by an earlier call stays.
  void AddInterface(const std::string& name, unsigned arpType, const std::string& operstate, const std::string& carrier,
                    const std::string& devtype = {}, bool wireless = false) {
    auto folder = Sys() / "class" / "net" / name;
    testing::WriteFile(folder / "type", std::to_string(arpType) + "\n");
    testing::WriteFile(folder / "operstate", operstate + "\n");
    testing::WriteFile(folder / "carrier", carrier + "\n");
    // The DEVTYPE line is left out when no devtype is given, as for the plain Ethernet cases.
    testing::WriteFile(folder / "uevent", "INTERFACE=" + name + "\n" + (devtype.empty() ? "" : "DEVTYPE=" + devtype + "\n"));
    // The folder stays empty; its existence alone marks the interface as wireless.
    if (wireless) fs::create_directories(folder / "wireless");
  }

  /// IPv4 default routes as (interface, metric); IPv6 default routes likewise.
  void SetRoutes(const std::vector<std::pair<std::string, int>>& v4, const std::vector<std::pair<std::string, int>>& v6) {
    std::string route = RouteHeading;
    // Its metric of 0 is lower than those of most cases, so choosing by metric without looking at
    // destination and mask would go wrong here.
    route += "eth9\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";  // a local subnet, not a default
    // A default route has destination and mask zero. Flags 0003 mean up and through a gateway, and
    // the metric is decimal in this table.
    for (const auto& [name, metric] : v4)
      route += name + "\t00000000\t0101A8C0\t0003\t0\t0\t" + std::to_string(metric) + "\t00000000\t0\t0\t0\n";
    testing::WriteFile(Proc() / "net" / "route", route);
    const std::string zeros(32, '0');
    // This row has a zero destination and prefix length 00 like a default route, but it sits on lo
    // and its flags lack the up bit. It is written even for empty lists, so the loopback-only case
    // also proves that it is not taken for a connection.
    std::string route6 = zeros + " 00 " + zeros + " 00 " + zeros + " ffffffff 00000001 00000000 00200200       lo\n";
    for (const auto& [name, metric] : v6) {
      char hex[9];
      // The IPv6 table holds the metric as eight hex digits: 1024 becomes "00000400". The ninth
      // char is for the terminating null.
      std::snprintf(hex, sizeof(hex), "%08x", metric);
      route6 += zeros + " 00 " + zeros + " 00 fe800000000000000000000000000001 " + hex + " 00000001 00000000 00000003 " + name + "\n";
    }
    testing::WriteFile(Proc() / "net" / "ipv6_route", route6);
  }

  fs::path Sys() const { return root_ / "sys"; }
  fs::path Proc() const { return root_ / "proc"; }

 private:
  fs::path root_;
};

// With hasProfile false the other fields are not compared.
struct Expected {
  bool hasProfile;
  NetworkConnectivityLevel level;
  std::string adapter;
  std::uint32_t ianaType;
};

// The case name goes into each message because the calls come from a loop, where the line number
// would not tell the cases apart.
void ExpectProfile(LinuxNetworkInformation& info, const Expected& expected, const std::string& name) {
  auto profile = info.GetInternetConnectionProfile();
  ASSERT_EQ(profile != nullptr, expected.hasProfile) << name;
  // Where no profile is expected, null is the right answer and there is nothing more to ask it.
  if (!profile) return;
  EXPECT_EQ(profile->GetNetworkConnectivityLevel(), expected.level) << name;
  EXPECT_EQ(profile->NetworkAdapter().Name(), expected.adapter) << name;
  EXPECT_EQ(profile->NetworkAdapter().IanaInterfaceType(), expected.ianaType) << name;
}

TEST(LinuxNetworkInformationTests, FindsTheConnectionFromInterfacesAndDefaultRoutes) {
  struct Case {
    const char* name;
    std::function<void(NetworkTree&)> prepare;
    Expected expected;
  };
  // The last number is the IANA interface type: 6 Ethernet, 71 wireless LAN, 131 tunnel, 209
  // bridge. The level is InternetAccess when a default route uses the interface and LocalAccess
  // when it is merely up.
  const Case cases[] = {
      {"loopback only", [](NetworkTree&) {}, {false, NetworkConnectivityLevel::None, "", 0}},
      {"Ethernet with a default route",
       [](NetworkTree& t) {
         t.AddInterface("eth0", 1, "up", "1");
         t.SetRoutes({{"eth0", 100}}, {});
       },
       {true, NetworkConnectivityLevel::InternetAccess, "eth0", 6}},
      {"WiFi without a default route",
       [](NetworkTree& t) { t.AddInterface("wlan0", 1, "up", "1", "wlan", true); },
       {true, NetworkConnectivityLevel::LocalAccess, "wlan0", 71}},
      {"the default route's interface is down",
       [](NetworkTree& t) {
         // The route alone is not enough: with the link down the result is no profile at all, not
         // LocalAccess.
         t.AddInterface("eth0", 1, "down", "0");
         t.SetRoutes({{"eth0", 100}}, {});
       },
       {false, NetworkConnectivityLevel::None, "", 0}},
      {"the lowest metric wins",
       [](NetworkTree& t) {
         t.AddInterface("eth0", 1, "up", "1");
         t.AddInterface("wlan0", 1, "up", "1", "wlan", true);
         // eth0 comes first in the table but has the higher metric, 600 against 100, so the order
         // of rows must not decide.
         t.SetRoutes({{"eth0", 600}, {"wlan0", 100}}, {});
       },
       {true, NetworkConnectivityLevel::InternetAccess, "wlan0", 71}},
      {"IPv6 only",
       [](NetworkTree& t) {
         t.AddInterface("eth0", 1, "up", "1");
         t.SetRoutes({}, {{"eth0", 1024}});
       },
       {true, NetworkConnectivityLevel::InternetAccess, "eth0", 6}},
      {"a tunnel that reports unknown but has carrier",
       [](NetworkTree& t) {
         // 65534 is the ARP type of a device without a link-layer header. Since operstate says
         // "unknown", carrier has to show that the tunnel works.
         t.AddInterface("wg0", 65534, "unknown", "1");
         t.SetRoutes({{"wg0", 50}}, {});
       },
       {true, NetworkConnectivityLevel::InternetAccess, "wg0", 131}},
      {"a bridge keeps its unnamed type number",
       [](NetworkTree& t) {
         // A bridge has the same ARP type 1 as Ethernet; only the DEVTYPE line sets it apart.
         t.AddInterface("br0", 1, "up", "1", "bridge");
         t.SetRoutes({{"br0", 0}}, {});
       },
       {true, NetworkConnectivityLevel::InternetAccess, "br0", 209}},
  };
  for (const auto& c : cases) {
    // Each case needs its own tree, or interfaces of the case before would still be there.
    NetworkTree tree;
    c.prepare(tree);
    LinuxNetworkInformation info(tree.Sys(), tree.Proc(), std::make_shared<async::ManualClock>());
    ExpectProfile(info, c.expected, c.name);
  }
}

TEST(LinuxNetworkInformationTests, MissingFilesMeanNoConnection) {
  // The scratch folder exists, but neither of the two subfolders does.
  auto empty = testing::MakeScratchFolder("nothing");
  LinuxNetworkInformation info(empty / "sys", empty / "proc", std::make_shared<async::ManualClock>());
  EXPECT_EQ(info.GetInternetConnectionProfile(), nullptr);
}

TEST(LinuxNetworkInformationTests, APollThatFindsAChangeReportsItOnce) {
  NetworkTree tree;
  auto clock = std::make_shared<async::ManualClock>();
  LinuxNetworkInformation info(tree.Sys(), tree.Proc(), clock, 5s);
  int reports = 0;
  info.NetworkStatusChanged().Add([&] { ++reports; });

  // The first poll finds the same state as at the start and must stay silent.
  clock->Advance(5s);
  EXPECT_EQ(reports, 0);

  tree.AddInterface("eth0", 1, "up", "1");
  tree.SetRoutes({{"eth0", 100}}, {});
  // The change is written at 5s and the next poll is due at 10s, so at 9s nothing may be reported
  // yet.
  clock->Advance(4s);
  EXPECT_EQ(reports, 0);
  clock->Advance(1s);
  EXPECT_EQ(reports, 1);
  // Two more poll intervals pass with the files unchanged.
  clock->Advance(10s);
  EXPECT_EQ(reports, 1);

  // The route still names eth0; the interface going down is a change by itself.
  tree.AddInterface("eth0", 1, "down", "0");
  clock->Advance(5s);
  EXPECT_EQ(reports, 2);
}

TEST(LinuxNetworkInformationTests, StopsPollingWhenDestroyed) {
  NetworkTree tree;
  auto clock = std::make_shared<async::ManualClock>();
  {
    LinuxNetworkInformation info(tree.Sys(), tree.Proc(), clock, 5s);
    EXPECT_EQ(clock->PendingTimers(), 1u);
  }
  // A timer left in the clock would call into the destroyed object when the clock advances below.
  EXPECT_EQ(clock->PendingTimers(), 0u);
  clock->Advance(10s);
}

TEST(LinuxNetworkInformationTests, ReadsThisMachineWithoutFailing) {
  LinuxNetworkInformation info("/sys", "/proc", std::make_shared<async::ManualClock>());
  auto profile = info.GetInternetConnectionProfile();
  if (profile) {
    EXPECT_FALSE(profile->NetworkAdapter().Name().empty());
    // 24 is the IANA type of loopback, which must not be given as the connection.
    EXPECT_NE(profile->NetworkAdapter().IanaInterfaceType(), 24u);
  }
}

}  // namespace
}  // namespace tarvolin::platform::system
