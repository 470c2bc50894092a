// Who the promotion client says is asking: the adapter whose MAC address is sent, the device id shared
// through the publisher's folder, and the test-device marker.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/appmodel/DeviceFamily.h"
#include "platform/appmodel/Package.h"
#include "platform/core/Exceptions.h"
#include "platform/storage/AppDataPaths.h"
#include "platform/storage/FileSystemFaults.h"
#include "services/promotion/MacAddressProvider.h"
#include "tests/services/promotion/PromotionTestSupport.h"

using namespace tarvolin;
using namespace tarvolin::services::promotion;
using platform::system::MacEntry;
namespace support = tarvolin::testing;
namespace fs = std::filesystem;

namespace {

// Six bytes, so the whole array is the address: chosen, it gives "3C-52-82-0A-1B-2C".
const std::vector<std::uint8_t> kA{0x3c, 0x52, 0x82, 0x0a, 0x1b, 0x2c};
// Eight bytes on purpose: the expected text stops at A4-34-D9-01-02-03, so 0xff and 0xee have to
// be dropped.
const std::vector<std::uint8_t> kB{0xa4, 0x34, 0xd9, 0x01, 0x02, 0x03, 0xff, 0xee};
const std::vector<std::uint8_t> kC{0x00, 0x1a, 0x7d, 0xda, 0x71, 0x13};

using Family = platform::appmodel::DeviceFamily;

}  // namespace

// Hands the adapter lists straight to SelectMacAddress, so the machine running the test has no say
// in the result. Each adapter is written as address bytes, connection name and description, in
// that order.
TEST(MacAddressProviderTests, PicksTheAdapterByTheFamilysKeysInOrder) {
  struct Case {
    const char* name;
    std::vector<MacEntry> adapters;
    std::string family;
    // Upper-case hex pairs joined by dashes, or empty when no adapter may be chosen.
    std::string expected;
  };
  // A key is looked for in the descriptions of the whole list before the connection names. With kA
  // named "Ethernet" but described as "plain", and kC named "LAN" but described as "USB Ethernet",
  // the Ethernet key gives kC although kA stands first.
  const Case cases[] = {
      {"a virtual adapter is left out; the next matches Ethernet by its connection name",
       {{kC, "Ethernet", "Hyper-V Virtual Ethernet Adapter"}, {kA, "Ethernet", "Intel(R) Ethernet Connection I219"}},
       Family::Desktop, "3C-52-82-0A-1B-2C"},
      {"the only adapter is Wi-Fi: the second key", {{kB, "Wi-Fi", "Intel(R) Dual Band Wireless-AC"}}, Family::Desktop,
       "A4-34-D9-01-02-03"},
      {"Ethernet before Wi-Fi whatever the list order", {{kB, "Wi-Fi", ""}, {kA, "Ethernet", ""}}, Family::Desktop,
       "3C-52-82-0A-1B-2C"},
      {"Bluetooth last", {{kC, "Bluetooth Network Connection", "Bluetooth Device (PAN)"}}, Family::Desktop,
       "00-1A-7D-DA-71-13"},
      {"the first adapter for a key has no address: the next key, not the next adapter",
       {{{}, "Ethernet", "Realtek Ethernet"}, {kA, "Ethernet 2", "Other Ethernet"}, {kB, "Wi-Fi", ""}}, Family::Desktop,
       "A4-34-D9-01-02-03"},
      {"an address shorter than six bytes counts as absent",
       {{{0x01, 0x02}, "Ethernet", ""}, {kC, "Bluetooth Network Connection", ""}}, Family::Desktop,
       "00-1A-7D-DA-71-13"},
      {"a description match wins over an earlier connection-name match",
       {{kA, "Ethernet", "plain"}, {kC, "LAN", "USB Ethernet"}}, Family::Desktop, "00-1A-7D-DA-71-13"},
      {"mobile: WLAN adapter", {{kA, "Ethernet", ""}, {kB, "x", "Wireless LAN adapter"}}, Family::Mobile,
       "A4-34-D9-01-02-03"},
      {"mobile ignores Ethernet", {{kA, "Ethernet", ""}}, Family::Mobile, ""},
      {"Xbox: a virtual adapter may be chosen", {{kA, "WiFi", "Virtual Miniport Adapter"}}, Family::Xbox,
       "3C-52-82-0A-1B-2C"},
      {"another family: nothing", {{kA, "Ethernet", ""}}, Family::IoT, ""},
      {"an unknown family: nothing", {{kA, "Ethernet", ""}}, "Windows.Holographic", ""},
      {"no adapters", {}, Family::Desktop, ""},
  };
  // The expectation doesn't stop the loop, so the case name in the message is what tells several
  // failures apart.
  for (const auto& c : cases) EXPECT_EQ(MacAddressProvider::SelectMacAddress(c.adapters, c.family), c.expected) << c.name;
}

// Builds a class/net tree in a scratch folder and lets it grow: each adapter added after the first
// read has to win over the one chosen before it, Bluetooth, then wireless, then wired.
TEST(MacAddressProviderTests, ReadsTheMachinesAdaptersFromSys) {
  auto root = support::MakeScratchFolder("sys");
  // Writes one adapter the way the tree holds it: a lower-case address with colons and a line end,
  // which the reader has to turn into the dashed upper-case form. The "device" folder is made only
  // on request, and extra names one more marker folder such as "bridge" or "wireless".
  auto add = [&](const std::string& name, const std::string& address, bool device, const std::string& extra = {}) {
    auto folder = root / "class" / "net" / name;
    fs::create_directories(folder);
    support::WriteFile(folder / "address", address + "\n");
    if (device) fs::create_directories(folder / "device");
    if (!extra.empty()) fs::create_directories(folder / extra);
  };
  add("lo", "00:00:00:00:00:00", false);
  add("br0", "02:42:ac:11:00:02", false, "bridge");
  add("veth9", "66:77:88:99:aa:bb", false);
  // Like br0 and veth9 this one has no "device" folder, yet it is the one chosen below. A missing
  // "device" folder alone therefore doesn't rule an adapter out.
  add("bnep0", "00:1a:7d:da:71:13", false);
  // SelectMacAddressAsync is given only the root, so the family has to come from this scope, which
  // must stay alive through the reads below.
  platform::appmodel::DeviceFamilyScope desktop(Family::Desktop);
  auto bluetooth = MacAddressProvider::SelectMacAddressAsync(root);
  EXPECT_EQ(bluetooth.Get(), "00-1A-7D-DA-71-13");
  add("wlan0", "a4:34:d9:01:02:03", true, "wireless");
  auto wireless = MacAddressProvider::SelectMacAddressAsync(root);
  EXPECT_EQ(wireless.Get(), "A4-34-D9-01-02-03");
  add("enp3s0", "3c:52:82:0a:1b:2c", true);
  auto wired = MacAddressProvider::SelectMacAddressAsync(root);
  EXPECT_EQ(wired.Get(), "3C-52-82-0A-1B-2C");
  // A folder that doesn't exist gives an empty address, not an exception from Get.
  auto nothing = MacAddressProvider::SelectMacAddressAsync(root / "missing");
  EXPECT_EQ(nothing.Get(), "");
}

namespace {

// The device id lives in two places, the "DeviceId" setting and the publisher's shared file. The
// tests fill one, both or neither, run an update and check which id won and what was written back.
class PublisherProviderTest : public support::PromotionTestBase {
 protected:
  static fs::path SharedFile() {
    return platform::storage::AppDataPaths::PublisherCacheFolder("InstalledApplications") / "PublisherInfo";
  }
  static std::shared_ptr<PublisherProvider> Provider() { return PublisherProvider::Instance(); }
  // Waits for the update and takes its result, so a failed update throws here and fails the test
  // that called it.
  static void Update() {
    auto updating = Provider()->UpdateApplicationData();
    updating.Get();
  }
  static platform::Guid SettingId() {
    return Settings().Lookup("DeviceId").Get<platform::Guid>();
  }
  static nlohmann::json FileJson() { return nlohmann::json::parse(support::ReadFile(SharedFile())); }

  // A valid file from another application with members beyond the usual ones ("Extra", "Future")
  // and a date with an offset, so that anything lost on the way back shows.
  static constexpr const char* kTheirs =
      "{\"DeviceId\":\"0f8fad5b-d9cb-469f-a165-70867728950e\",\"InstalledApplications\":["
      "{\"LastStartDate\":\"\\/Date(1462098030000)\\/\",\"PackageFamilyName\":\"Other.App_abc\",\"Extra\":[1,2]},"
      "{\"LastStartDate\":\"\\/Date(1462098031000+0200)\\/\",\"PackageFamilyName\":\"Third.App_abc\"}],"
      "\"Future\":{\"kept\":true}}";
};

}  // namespace

// An empty file counts as one without information, not as a corrupt one: the update succeeds and
// one new id goes to both places.
TEST_F(PublisherProviderTest, AnEmptyFileAndNoSettingGiveANewIdInBoth) {
  support::WriteFile(SharedFile(), "");
  Update();
  auto id = SettingId();
  EXPECT_FALSE(id.IsEmpty());
  EXPECT_EQ(FileJson()["DeviceId"], id.ToString());
  EXPECT_TRUE(FileJson()["InstalledApplications"].empty());
  // The provider has to hand out the new id as well, not only store it.
  auto reading = Provider()->GetPublisherInformation();
  EXPECT_EQ(reading.Get()->DeviceId, id);
}

TEST_F(PublisherProviderTest, TheSharedFilesIdWinsAndEveryOtherMemberGoesBackAsItWas) {
  // The setting starts with a different, random id, so the value found after the update can only
  // have come from the file.
  Settings().Insert("DeviceId", platform::Guid::NewGuid());
  support::WriteFile(SharedFile(), kTheirs);
  Update();
  EXPECT_EQ(SettingId().ToString(), "0f8fad5b-d9cb-469f-a165-70867728950e");
  // Compares parsed JSON, so layout is not looked at here; OtherApplicationsEntriesKeepEveryByte
  // compares the text itself.
  EXPECT_EQ(FileJson(), nlohmann::json::parse(kTheirs));
  auto reading = Provider()->GetPublisherInformation();
  auto information = reading.Get();
  ASSERT_EQ(information->InstalledApplications.size(), 2u);
  EXPECT_EQ(information->InstalledApplications[1].PackageFamilyName, "Third.App_abc");
  EXPECT_TRUE(fs::is_directory(SharedFile().parent_path()));
  for (const auto& entry : fs::directory_iterator(SharedFile().parent_path()))
    EXPECT_EQ(entry.path().filename(), "PublisherInfo") << "no temporary file is left behind";
}

TEST_F(PublisherProviderTest, OtherApplicationsEntriesKeepEveryByte) {
  // Written by another application's serializer: escaped slashes in its dates, its own spacing.
  const std::string entries =
      "\"InstalledApplications\" : [\n  {\"LastStartDate\":\"\\/Date(1462098030000)\\/\","
      " \"PackageFamilyName\":\"Other.App_abc\"},\n  {\"LastStartDate\":\"\\/Date(1462098031000+0200)\\/\","
      "\"PackageFamilyName\":\"Caf\\u00e9.App\",\"N\":1.50}\n] }";
  // The entries text already closes both the array and the object, so only an opening brace and
  // the id go in front of it.
  const std::string withId = "{ \"DeviceId\" : \"0f8fad5b-d9cb-469f-a165-70867728950e\",\n " + entries;
  support::WriteFile(SharedFile(), withId);
  Update();
  EXPECT_EQ(support::ReadFile(SharedFile()), withId) << "a file that holds the id is left as it is";

  // A file that names no device gets the setting's id put in; the rest stays byte for byte.
  ResetRun();
  auto kept = platform::Guid::NewGuid();
  Settings().Insert("DeviceId", kept);
  const std::string withoutId = "{ " + entries;
  support::WriteFile(SharedFile(), withoutId);
  Update();
  // The new member goes directly behind the opening brace, and the space that stood there stays:
  // "{ " followed by the entries becomes "{", the id member with its comma, " ", and then the same
  // entries.
  EXPECT_EQ(support::ReadFile(SharedFile()), "{\"DeviceId\":\"" + kept.ToString() + "\", " + entries);
  EXPECT_EQ(SettingId(), kept);

  // An id of zeros is treated like a missing one. The setting still holds the id from the step
  // before, which replaces the zeros while the rest of the text stays the same.
  ResetRun();
  const std::string zeroId = "{\"DeviceId\":\"00000000-0000-0000-0000-000000000000\", " + entries;
  support::WriteFile(SharedFile(), zeroId);
  Update();
  EXPECT_EQ(support::ReadFile(SharedFile()), "{\"DeviceId\":\"" + kept.ToString() + "\", " + entries);
}

TEST_F(PublisherProviderTest, WithoutTheFileTheSettingsIdIsUsedAndWrittenAndANewRunReadsIt) {
  auto kept = platform::Guid::NewGuid();
  Settings().Insert("DeviceId", kept);
  Update();
  EXPECT_EQ(FileJson()["DeviceId"], kept.ToString());
  // Another run (or another application of the publisher) without the setting reads the same id.
  Settings().Remove("DeviceId");
  // Comes after the setting is removed, so the second update begins a new run with the file as the
  // only source of the id.
  ResetRun();
  Update();
  EXPECT_EQ(SettingId(), kept);
}

TEST_F(PublisherProviderTest, AFileThatDoesNotDeserializeFailsTheUpdateAndIsNeverWrittenOver) {
  // Two ways to be unreadable: well-formed JSON whose id is not a Guid, and bytes that are not
  // JSON at all.
  for (const std::string& corrupt : {std::string("{\"DeviceId\":\"nope\"}"), std::string("\x01\x02 not json")}) {
    ResetRun();
    support::WriteFile(SharedFile(), corrupt);
    // The task is kept apart from its result because the failure is expected from Get, not from
    // the call that starts the update.
    auto updating = Provider()->UpdateApplicationData();
    EXPECT_THROW(updating.Get(), platform::SerializationException);
    EXPECT_EQ(support::ReadFile(SharedFile()), corrupt);
    // No id is made up for a corrupt file, unlike for an empty one; a new id in the setting would
    // disagree with whatever the file was meant to hold.
    EXPECT_FALSE(Settings().HasKey("DeviceId"));
  }
}

TEST_F(PublisherProviderTest, AFileThatCantBeReadOrIsTooLargeKeepsItsContentAndTheIdLivesInTheSetting) {
  // Cuts the closing brace off kTheirs and adds a "Pad" member of MaxFileSize characters. The
  // result is still valid JSON with a valid id, so its size alone is the reason it isn't used.
  std::string large = std::string(kTheirs).substr(0, std::string(kTheirs).size() - 1) + ",\"Pad\":\"" +
                      std::string(PublisherProvider::MaxFileSize, 'x') + "\"}";
  support::WriteFile(SharedFile(), large);
  Update();
  EXPECT_EQ(support::ReadFile(SharedFile()), large);
  auto id = SettingId();
  EXPECT_NE(id.ToString(), "0f8fad5b-d9cb-469f-a165-70867728950e");

  ResetRun();
  support::WriteFile(SharedFile(), kTheirs);
  {
    // Only opening the shared file itself fails; a file under another name beside it could still
    // be opened. The unchanged content below therefore shows that nothing was put in its place.
    // The block ends the fault before the content is compared.
    platform::storage::ScopedFaultInjector unreadable([](platform::storage::FileOperation operation, const std::string& path) {
      if (operation == platform::storage::FileOperation::Open && path.ends_with("PublisherInfo"))
        throw platform::storage::FileSystemFaults::AccessDenied(path);
    });
    Update();
  }
  // A file that can't be read is not taken for a missing one, which would have been written anew
  // with the setting's id.
  EXPECT_EQ(support::ReadFile(SharedFile()), kTheirs);
  EXPECT_EQ(SettingId(), id) << "the setting's id is kept";
}

TEST_F(PublisherProviderTest, WithoutThePublisherFolderNothingIsReadOrWritten) {
  // Refuses to create the publisher's folder. The update still has to succeed, with the new id in
  // the setting alone.
  platform::storage::ScopedFaultInjector noFolder([](platform::storage::FileOperation operation, const std::string& path) {
    if (operation == platform::storage::FileOperation::CreateFolder && path.find("InstalledApplications") != std::string::npos)
      throw platform::storage::FileSystemFaults::AccessDenied(path);
  });
  Update();
  EXPECT_FALSE(SettingId().IsEmpty());
  EXPECT_FALSE(fs::exists(SharedFile()));
}

TEST_F(PublisherProviderTest, ALeftoverTemporaryFileIsNeverRead) {
  auto folder = SharedFile().parent_path();
  // Both leftovers hold a valid id, so reading either of them would put that id into the setting.
  support::WriteFile(folder / ".~tarvolin-0123456789abcdef.tmp", kTheirs);
  support::WriteFile(folder / "PublisherInfo.tmp", kTheirs);
  Update();
  EXPECT_NE(SettingId().ToString(), "0f8fad5b-d9cb-469f-a165-70867728950e");
  EXPECT_EQ(FileJson()["DeviceId"], SettingId().ToString());
}

TEST_F(PublisherProviderTest, OverlappingFirstReadsShareOneLoad) {
  support::WriteFile(SharedFile(), kTheirs);
  auto first = Provider()->GetPublisherInformation();
  auto second = Provider()->GetPublisherInformation();
  // Compares the pointers that Get returns, so two separate loads with equal content would fail.
  EXPECT_EQ(first.Get(), second.Get());
  auto later = Provider()->GetPublisherInformation();
  EXPECT_EQ(later.Get(), first.Get());
}

namespace {
class DeviceCheckerTest : public support::PromotionTestBase {
 protected:
  // Asks the factory for the checker on each call, so a call after ResetRun doesn't hold on to a
  // checker from the run before.
  static bool IsTestDevice() {
    auto checking = foundation::Factory::CommonFactory().GetInstance<services::common::IDeviceCheckerProvider>()->IsTestDeviceAsync();
    return checking.Get();
  }
};
}  // namespace

TEST_F(DeviceCheckerTest, TheMarkerMakesATestDeviceForTheWholeRun) {
  EXPECT_FALSE(IsTestDevice());
  // The marker is placed only after the first answer, so the second "no" can only be the
  // remembered one.
  MarkTestDevice();
  EXPECT_FALSE(IsTestDevice()) << "decided once per run";
  ResetRun();
  EXPECT_TRUE(IsTestDevice());
  // The remembered answer holds the other way too: removing the marker doesn't turn a "yes" back
  // within the run.
  fs::remove(platform::storage::KnownFolders::MusicLibraryPath() / "CnvZuvkh.ndu");
  EXPECT_TRUE(IsTestDevice());
}

TEST_F(DeviceCheckerTest, AnUnreadableLibraryIsNotATestDevice) {
  // With the marker in place, only the failing query can explain the "no" at the end.
  MarkTestDevice();
  platform::storage::ScopedFaultInjector denied([](platform::storage::FileOperation operation, const std::string& path) {
    if (operation == platform::storage::FileOperation::Query && path.find("Music") != std::string::npos)
      throw platform::storage::FileSystemFaults::AccessDenied(path);
  });
  // The new run begins while the fault is active, so its first and deciding check is the one that
  // is refused.
  ResetRun();
  EXPECT_FALSE(IsTestDevice());
}
