// Adapters, device information and region read from prepared /sys trees and locale texts.
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include "platform/system/EasClientDeviceInformation.h"
#include "platform/system/GeographicRegion.h"
#include "platform/system/NetworkAdapters.h"
#include "tests/platform/appmodel/EnvironmentScope.h"
#include "tests/support/TestSupport.h"

using namespace tarvolin::platform::system;
namespace support = tarvolin::testing;
namespace fs = std::filesystem;

namespace {

/// One interface folder below {root}/class/net, as the kernel lays it out.
void AddInterface(const fs::path& root, const std::string& name, const std::string& address, bool device,
                  const std::string& extra = {}) {
  // The links store their target paths as given, so root must be absolute; a relative target would
  // be looked up from the link's own folder and lead nowhere.
  auto folder = root / "class" / "net" / name;
  fs::create_directories(folder);
  support::WriteFile(folder / "address", address + "\n");
  // Only hardware gets a "device" link. The last part of the path its "driver" link points to is
  // the driver name, which the listing shows in brackets, as in "Ethernet adapter enp3s0
  // (e1000e)".
  if (device) {
    auto hardware = root / "devices" / name;
    fs::create_directories(hardware / "drivers-of" / "e1000e");
    fs::create_directory_symlink(hardware / "drivers-of" / "e1000e", hardware / "driver");
    fs::create_directory_symlink(hardware, folder / "device");
  }
  // An extra folder such as "wireless", "phy80211" or "bridge" marks the kind of interface by
  // merely being there.
  if (!extra.empty()) fs::create_directories(folder / extra);
}

}  // namespace

// The tree covers the signs that decide the kind: a wireless marker makes Wi-Fi with or without a
// device, a device without a marker makes Ethernet, and the rest is virtual. bnep0 has neither
// marker nor device, so only its name can tell it as Bluetooth.
TEST(NetworkAdaptersTests, NamesEachKindOfAdapterAndLeavesUnreadableOrZeroAddressesEmpty) {
  auto root = support::MakeScratchFolder("sys");
  AddInterface(root, "enp3s0", "3c:52:82:0a:1b:2c", true);
  AddInterface(root, "wlp2s0", "a4:34:d9:01:02:03", true, "phy80211");
  AddInterface(root, "wlan1", "a4:34:d9:01:02:04", false, "wireless");
  AddInterface(root, "bnep0", "00:1a:7d:da:71:13", false);
  AddInterface(root, "br0", "02:42:ac:11:00:02", false, "bridge");
  AddInterface(root, "lo", "00:00:00:00:00:00", false);
  AddInterface(root, "veth1", "not an address", false);
  AddInterface(root, "tun0", "", false);

  auto listing = NetworkAdapters::GetMacAddressesAsync(root);
  auto adapters = listing.Get();
  // Stops the test on a wrong count, since the loop below uses the same index for the expected
  // table and would read past its end.
  ASSERT_EQ(adapters.size(), 8u);
  struct Expected {
    std::string friendly;
    std::string description;
    std::vector<std::uint8_t> address;
  };
  // Sorted by interface name, not in the order the interfaces were added. lo has an all-zero
  // address, tun0 an empty one and veth1 unreadable text; all three are still listed, with no
  // address bytes.
  const Expected expected[] = {
      {"Bluetooth Network Connection", "Bluetooth network adapter bnep0", {0x00, 0x1a, 0x7d, 0xda, 0x71, 0x13}},
      {"Virtual", "Virtual network adapter br0", {0x02, 0x42, 0xac, 0x11, 0x00, 0x02}},
      {"Ethernet", "Ethernet adapter enp3s0 (e1000e)", {0x3c, 0x52, 0x82, 0x0a, 0x1b, 0x2c}},
      {"Virtual", "Virtual network adapter lo", {}},
      {"Virtual", "Virtual network adapter tun0", {}},
      {"Virtual", "Virtual network adapter veth1", {}},
      {"Wi-Fi", "Wireless network adapter wlan1", {0xa4, 0x34, 0xd9, 0x01, 0x02, 0x04}},
      {"Wi-Fi", "Wireless network adapter wlp2s0 (e1000e)", {0xa4, 0x34, 0xd9, 0x01, 0x02, 0x03}},
  };
  for (std::size_t i = 0; i < adapters.size(); ++i) {
    EXPECT_EQ(adapters[i].FriendlyName, expected[i].friendly) << i;
    EXPECT_EQ(adapters[i].Description, expected[i].description) << i;
    EXPECT_EQ(adapters[i].MacAddress, expected[i].address) << i;
  }
}

// The parser takes pairs of hex digits in either case, joined by single colons, and does not
// insist on six of them. A lone digit, a trailing or doubled colon, another separator or a non-hex
// letter voids the whole text, and so does an address of zeros only.
TEST(NetworkAdaptersTests, AMissingTreeGivesNoAdaptersAndAddressTextIsParsedStrictly) {
  EXPECT_TRUE(NetworkAdapters::List(support::TestHome() / "nothing").empty());
  EXPECT_EQ(NetworkAdapters::ParseAddress("AA:bb:0c"), (std::vector<std::uint8_t>{0xaa, 0xbb, 0x0c}));
  for (const char* bad : {"", "a", "aa:", "aa:b", "aa-bb", "aa::bb", "gg:00", "00:00:00:00:00:00"})
    EXPECT_TRUE(NetworkAdapters::ParseAddress(bad).empty()) << bad;
}

// Leading blanks and the trailing blank, CR and LF are cut from the vendor, and an empty file or a
// root that does not exist gives empty text instead of an error.
TEST(DeviceInformationTests, ReadsTheFirmwaresNamesTrimmedAndEmptyWhereItGivesNone) {
  auto root = support::MakeScratchFolder("sys");
  auto dmi = root / "class" / "dmi" / "id";
  support::WriteFile(dmi / "sys_vendor", "  LENOVO \r\n");
  support::WriteFile(dmi / "product_name", "20XW0055GE\n");
  support::WriteFile(dmi / "product_sku", "");
  EasClientDeviceInformation info(root);
  EXPECT_EQ(info.SystemManufacturer(), "LENOVO");
  EXPECT_EQ(info.SystemProductName(), "20XW0055GE");
  EXPECT_EQ(info.SystemSku(), "");
  // The system name comes from the running kernel even though the other values are read from the
  // prepared tree, so this part passes only on Linux.
  struct utsname names {};
  ASSERT_EQ(::uname(&names), 0);
  EXPECT_EQ(info.OperatingSystem(), names.sysname);
  EXPECT_EQ(info.OperatingSystem(), "Linux");

  EasClientDeviceInformation none(support::TestHome() / "no-such-root");
  EXPECT_EQ(none.SystemManufacturer(), "");
  EXPECT_EQ(none.SystemProductName(), "");
}

TEST(GeographicRegionTests, TheCodeIsTheLocalesTerritoryAndTheNameFallsBackToIt) {
  struct Case {
    const char* locale;
    const char* code;
  };
  // The code is the part between '_' and the next '.' or '@', put in upper case: "pt_br" gives BR
  // and "sr_RS@latin" gives RS. Unless that part is exactly two letters the code is ZZ, so
  // "en_USA" and "en_1" both end there.
  const Case cases[] = {{"de_DE.UTF-8", "DE"}, {"pt_br", "BR"},     {"sr_RS@latin", "RS"}, {"en_GB.ISO-8859-1", "GB"},
                        {"C", "ZZ"},           {"POSIX", "ZZ"},     {"en", "ZZ"},          {"", "ZZ"},
                        {"en_USA.UTF-8", "ZZ"}, {"en_1.UTF-8", "ZZ"}};
  for (const auto& c : cases) {
    GeographicRegion region(c.locale);
    EXPECT_EQ(region.CodeTwoLetter(), c.code) << c.locale;
    EXPECT_FALSE(region.DisplayName().empty()) << c.locale;
  }
  // Without the locale's data installed the display name is the code.
  GeographicRegion unknown("xx_QQ.UTF-8");
  EXPECT_EQ(unknown.DisplayName(), "QQ");
}

TEST(GeographicRegionTests, TheEnvironmentsLocaleIsReadInOrder) {
  support::EnvironmentScope env;
  // LC_ALL outranks the others, so a value inherited from the tester's shell would hide them and
  // has to go first.
  env.Set("LC_ALL", std::nullopt);
  env.Set("LC_ADDRESS", "fr_CH.UTF-8");
  env.Set("LANG", "de_AT.UTF-8");
  // LC_ADDRESS wins over LANG here, giving CH; then LC_ALL wins over both with IT; with those two
  // unset LANG is left, giving AT. Each check builds a new region so that it sees the current
  // variables.
  EXPECT_EQ(GeographicRegion().CodeTwoLetter(), "CH");
  env.Set("LC_ALL", "it_IT.UTF-8");
  EXPECT_EQ(GeographicRegion().CodeTwoLetter(), "IT");
  env.Set("LC_ALL", std::nullopt);
  env.Set("LC_ADDRESS", std::nullopt);
  EXPECT_EQ(GeographicRegion().CodeTwoLetter(), "AT");
}
