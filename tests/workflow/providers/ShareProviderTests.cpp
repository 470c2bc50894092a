/*
 * Checks what ShareProvider puts into a share request: the title, the text with or without a link,
 * and the archive. A test registers the provider, sets the archive or the link pattern, then calls
 * Share(), which opens the share UI and returns the newest request the recording target holds. The
 * application info is a fake whose device family a test can change.
 */
#include "workflow/providers/ShareProvider.h"

#include <gtest/gtest.h>

#include <atomic>

#include "foundation/application/IApplicationInfo.h"
#include "foundation/injection/Factory.h"
#include "tests/support/TestSupport.h"
#include "tests/support/system/RecordingShareTarget.h"
#include "workflow/resources/MainPageResources.h"

namespace support = tarvolin::testing;
namespace platform = tarvolin::platform;
using namespace tarvolin::workflow;
using tarvolin::foundation::Factory;
using tarvolin::foundation::LifetimeMode;
using tarvolin::foundation::application::DeviceType;
using tarvolin::foundation::application::IApplicationInfo;

namespace {

using Device = tarvolin::foundation::application::DeviceType;

// Gives fixed answers except for the device family. The internal name differs from the product
// name ("Tarvolin Archiver" against "Tarvolin"), so the title shows which of the two was used.
class FakeApplicationInfo final : public IApplicationInfo {
 public:
  // Static, as the factory is given only the type and the test has no object to set. The value
  // outlives a test, so SetUp puts it back to Desktop.
  static inline std::atomic<Device> device{Device::Desktop};
  std::string Version() const override { return "1.0.0.0"; }
  std::string ProductId() const override { return "Tarvolin"; }
  std::string ProductName() const override { return "Tarvolin"; }
  std::string ApplicationInternalName() const override { return "Tarvolin Archiver"; }
  void SetApplicationInternalName(std::string) override {}
  std::string PublisherName() const override { return "Maker"; }
  std::string StoreLink() const override { return "store:PDP?PFN=Tarvolin_family"; }
  Device DeviceType() const override { return device; }
  platform::DateTime InstallDate() const override { return {}; }
  platform::DateTime LastUpdateDate() const override { return {}; }
  bool IsApplicationUpdated() const override { return false; }
  bool IsApplicaitionFirstRun() const override { return false; }
};

class ShareProviderTests : public ::testing::Test {
 protected:
  void SetUp() override {
    // gtest constructs the fixture before it calls SetUp, so provider_ already exists here. A
    // provider that read the application info in its constructor would miss this binding in the
    // first test.
    Factory::CommonFactory().Bind<IApplicationInfo, FakeApplicationInfo>(LifetimeMode::Singleton);
    FakeApplicationInfo::device = DeviceType::Desktop;
  }

  platform::system::DataRequest Share() {
    platform::system::DataTransferManager::GetForCurrentView().ShowShareUI();
    auto requests = target_.Requests();
    EXPECT_FALSE(requests.empty());
    // EXPECT does not stop the function, so the empty request keeps back() from being called on an
    // empty list. ASSERT cannot be used here, as the function returns a value.
    return requests.empty() ? platform::system::DataRequest{} : requests.back();
  }

  // The bytes are no real archive. The tests need only a file that exists, which one of them
  // deletes while its StorageFile is still held.
  std::shared_ptr<platform::storage::StorageFile> Archive(const std::string& name) {
    auto path = support::MakeScratchFolder("out") / name;
    support::WriteFile(path, "archive bytes");
    return platform::storage::StorageFile::GetFileFromPathAsync(path.string()).Get();
  }

  support::RecordingShareTarget target_;
  ShareProvider provider_;
};

}  // namespace

TEST_F(ShareProviderTests, SharesTheAppsNameTheTextAndTheLastArchiveWithoutAStoreLinkLeadingNowhere) {
  provider_.RegisterService();
  auto archive = Archive("photos.zip");
  provider_.SetShareArchive(archive);

  auto request = Share();
  EXPECT_EQ(request.Data().Properties().Title, "Tarvolin Archiver");
  EXPECT_EQ(request.Data().StorageItems(), std::vector<std::filesystem::path>{archive->Path()});
  // The text names the application; a store link that no web page stands for is left out, as it
  // shows only the package's internal identity.
  EXPECT_EQ(request.Data().GetText(), "I pack and unpack my archives with Tarvolin Archiver.");
}

TEST_F(ShareProviderTests, TheLinkNamesTheCampaignOfTheDeviceFamily) {
  struct Case {
    DeviceType device;
    const char* campaign;
  };
  // Only Mobile has a campaign of its own; Xbox and IoT share the one of Desktop.
  const Case cases[] = {{DeviceType::Desktop, "shared-win10"},
                        {DeviceType::Mobile, "shared-WP"},
                        {DeviceType::Xbox, "shared-win10"},
                        {DeviceType::IoT, "shared-win10"}};
  provider_.RegisterService();
  provider_.SetStoreLinkPattern("https://store.example/tarvolin?cid={0}");
  for (const auto& c : cases) {
    FakeApplicationInfo::device = c.device;
    auto text = Share().Data().GetText();
    // The link follows the first blank line, and + 2 skips its two newlines. Without a blank line
    // find gives npos, npos + 2 wraps round to 1, and the comparison fails on the text from its
    // second character.
    EXPECT_EQ(text.substr(text.find("\n\n") + 2), std::string("https://store.example/tarvolin?cid=") + c.campaign);
  }
}

TEST_F(ShareProviderTests, WithoutALiveArchiveOnlyTheTitleAndTextAreShared) {
  provider_.RegisterService();
  auto request = Share();
  EXPECT_TRUE(request.Data().StorageItems().empty());
  EXPECT_TRUE(request.Data().HasText());

  auto archive = Archive("gone.7z");
  provider_.SetShareArchive(archive);
  // The StorageFile object outlives its file, so a non-null archive alone must not be enough to
  // share it.
  std::filesystem::remove(archive->Path());
  EXPECT_TRUE(Share().Data().StorageItems().empty());

  // This file exists, so only the null set after it can empty the shared items.
  provider_.SetShareArchive(Archive("kept.7z"));
  provider_.SetShareArchive(nullptr);
  EXPECT_TRUE(Share().Data().StorageItems().empty());
  EXPECT_EQ(provider_.ShareArchive(), nullptr);
}

TEST_F(ShareProviderTests, RegisteringAgainKeepsOneSubscriptionAndUnregisteringEndsIt) {
  auto& requested = platform::system::DataTransferManager::GetForCurrentView().DataRequested;
  auto before = requested.HandlerCount();
  // Unregistering before any registration must change nothing, and the two registrations after it
  // must add one handler together.
  provider_.UnRegisterService();
  provider_.RegisterService();
  provider_.RegisterService();
  EXPECT_EQ(requested.HandlerCount(), before + 1);
  provider_.UnRegisterService();
  EXPECT_EQ(requested.HandlerCount(), before);
  provider_.RegisterService();
  EXPECT_EQ(&ShareProvider::Instance(), &ShareProvider::Instance());
}
