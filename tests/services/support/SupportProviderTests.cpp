/*
 * Checks the support provider together with the system information it builds on. Driver versions
 * are surveyed into a "10.0" style string, which becomes a marketing name, which goes into the
 * collected package data and from there into a mailto address. Opening that address or the store
 * goes through a recording launcher, and failures are read from recorded toasts. Device source,
 * current package and settings are process-wide, so the fixture resets them after each test.
 */
#include "services/support/SupportProvider.h"

#include <gtest/gtest.h>

#include "foundation/injection/Factory.h"
#include "platform/appmodel/Package.h"
#include "platform/storage/ApplicationData.h"
#include "platform/system/Launcher.h"
#include "services/common/WindowsStoreSystemInformation.h"
#include "tests/support/AsyncTestSupport.h"
#include "tests/support/system/RecordingLauncher.h"
#include "workflow/providers/IToastProvider.h"

namespace tarvolin {
namespace {

using services::support::PackageData;
using services::support::SupportProvider;
using Info = services::common::WindowsStoreSystemInformation;
using platform::system::ProcessorArchitecture;

constexpr const char* kVersion = Info::DeviceDriverVersionKey;
constexpr const char* kProvider = Info::DeviceDriverProviderKey;

// Gives one device per pair, provider first and version second. A device lacking a property has to
// be written out by hand, as one survey case does.
std::vector<Info::DeviceProperties> Drivers(std::initializer_list<std::pair<std::string, std::string>> list) {
  std::vector<Info::DeviceProperties> devices;
  for (const auto& [provider, version] : list) devices.push_back({{kProvider, provider}, {kVersion, version}});
  return devices;
}

// Undoes percent encoding byte by byte, so "%20" becomes a blank and a two-byte UTF-8 letter comes
// back whole. A percent sign without two characters after it is copied as it is; two characters
// that are not hex digits make stoi throw.
std::string PercentDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The three kinds of toast go into one list in the order shown, so the tests can tell from its
// size whether a step raised one. The folder argument is dropped.
class RecordingToasts : public workflow::IToastProvider {
 public:
  void ShowToast(const std::string& text) override { shown.push_back(text); }
  void ShowConvertingToast(const std::string& title) override { shown.push_back(title); }
  void ShowConvertingToast(const std::string& title, const std::shared_ptr<platform::storage::IStorageFolder>&) override {
    shown.push_back(title);
  }
  std::vector<std::string> shown;
};

class SupportProviderTest : public ::testing::Test {
 protected:
  ~SupportProviderTest() override {
    Info::SetDeviceSource(nullptr);
    platform::appmodel::Package::SetCurrent(nullptr);
    platform::storage::ApplicationData::CloseAll();
  }
  static void Set(const std::string& key, const std::string& value) {
    platform::storage::ApplicationData::Current()->LocalSettings()->Values().Insert(key, value);
  }
  // Fixed values for everything that would otherwise depend on the machine, so whole lines of the
  // mail can be compared. The default publisher is the one that has a mailbox row.
  static PackageData Data(std::string appName = "Tarvolin", std::string publisher = "DeriziVazoviz") {
    PackageData data;
    data.AppName = std::move(appName);
    data.Publisher = std::move(publisher);
    data.Version = "1.2.3.4";
    data.Architecture = "X64";
    data.Culture = "de-DE";
    data.Region = "Deutschland";
    // The letter ü as its two UTF-8 bytes. The second escape ends by itself because "l" is not a
    // hex digit; a following letter from a to f would be swallowed.
    data.Device = "M\xc3\xbcller AG";
    data.Model = "SKU-1";
    data.WindowsVersion = "Linux xx";
    return data;
  }
};

TEST_F(SupportProviderTest, TheSurveyTakesTheMostFrequentMajorMinorOfTheMakersDrivers) {
  struct Case {
    const char* name;
    std::vector<Info::DeviceProperties> devices;
    std::string version;
  };
  const Case cases[] = {
      {"most frequent wins",
       Drivers({{"Microsoft", "10.0.14393.0"}, {"Microsoft", "10.0.14393.0"}, {"Microsoft", "10.0.14393.0"},
                {"Microsoft", "6.3.9600.1"}, {"Microsoft", "6.3.9600.1"}, {"Microsoft", "6.3.9600.1"},
                {"Microsoft", "6.3.9600.1"}, {"Microsoft", "6.3.9600.1"}}),
       "6.3"},
      {"a tie goes to the key seen first",
       Drivers({{"Microsoft", "6.2.1.1"}, {"Microsoft", "10.0.1.1"}, {"Microsoft", "10.0.2.2"}, {"Microsoft", "6.2.3.3"}}),
       "6.2"},
      {"the provider is compared exactly", Drivers({{"microsoft", "10.0.1.1"}, {"Intel", "10.0.1.1"}}), ""},
      {"versions that are not driver versions are left out",
       Drivers({{"Microsoft", "10"}, {"Microsoft", ""}, {"Microsoft", "a.b"}, {"Microsoft", "10"}, {"Microsoft", "10.0.1.0"}}),
       "10.0"},
      {"a device without a version", {{{kProvider, "Microsoft"}}}, ""},
      {"no devices at all", {}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Info::SurveyVersion(c.devices), c.version) << c.name;

  // The installed source is what the asynchronous survey reads; without one (this platform) it is empty.
  EXPECT_EQ(Info::GetWindowsVersionAsync().Get(), "");
  // The source is asked when the survey runs, so installing it after an earlier empty result still
  // takes effect.
  Info::SetDeviceSource([] { return Drivers({{"Microsoft", "10.0.19041.1"}}); });
  EXPECT_EQ(Info::GetWindowsVersionAsync().Get(), "10.0");
}

TEST_F(SupportProviderTest, TheUserAgentAndArchitecturesFollowTheMachine) {
  // An unknown version leaves its place empty, which is where the blank before the semicolon comes
  // from.
  EXPECT_EQ(Info::UserAgentFor("", ProcessorArchitecture::AMD64), "(Windows NT ; x64)");
  EXPECT_EQ(Info::UserAgentFor("10.0", ProcessorArchitecture::ARM), "(Windows NT 10.0; ARM)");
  // Neither INTEL nor UNKNOWN adds a suffix, and the semicolon goes with it.
  EXPECT_EQ(Info::UserAgentFor("10.0", ProcessorArchitecture::INTEL), "(Windows NT 10.0)");
  EXPECT_EQ(Info::UserAgentFor("10.0", ProcessorArchitecture::UNKNOWN), "(Windows NT 10.0)");

  struct Case {
    const char* machine;
    ProcessorArchitecture architecture;
  };
  // The names are matched narrowly: i686 is INTEL but i786 is not, and aarch64 counts as UNKNOWN,
  // not ARM, so such a machine gets a user agent without a suffix.
  const Case machines[] = {{"x86_64", ProcessorArchitecture::AMD64}, {"i386", ProcessorArchitecture::INTEL},
                           {"i686", ProcessorArchitecture::INTEL},   {"armv7l", ProcessorArchitecture::ARM},
                           {"aarch64", ProcessorArchitecture::UNKNOWN}, {"riscv64", ProcessorArchitecture::UNKNOWN},
                           {"i786", ProcessorArchitecture::UNKNOWN},  {"", ProcessorArchitecture::UNKNOWN}};
  for (const auto& m : machines)
    EXPECT_EQ(platform::system::NativeSystemInfo::ArchitectureOfMachine(m.machine), m.architecture) << m.machine;
#if defined(__x86_64__)
  // Depends on the real processor, so it is compiled for x86-64 only. The version is blank because
  // this test installs no device source.
  EXPECT_EQ(Info::GetSystemUserAgent().Get(), "(Windows NT ; x64)");
#endif

  // The match needs major and minor: "10.0" gives "10", but a bare "10" gives "xx". An empty
  // survey result also ends as "xx".
  const std::pair<const char*, const char*> versions[] = {
      {"10.0", "10"}, {"6.3", "8.1"}, {"6.2", "8.0"}, {"", "xx"}, {"5.1", "xx"}, {"10", "xx"}};
  for (const auto& [kernel, name] : versions) EXPECT_EQ(SupportProvider::MarketingVersion(kernel), name) << kernel;
}

TEST_F(SupportProviderTest, TheMailGoesToTheConfiguredMailboxWithCleanedAndEncodedText) {
  Set("SupportMailbox", "help@example.org");
  auto uri = SupportProvider::CreateUriForLetter(Data("100% sure #1 & co"));
  // Searching backwards from position 0 can match only at the very start, so this is a test for a
  // prefix. The same idiom is used throughout.
  ASSERT_EQ(uri.rfind("mailto:help@example.org?Subject=", 0), 0u) << uri;
  EXPECT_TRUE(platform::system::Launcher::IsLaunchableUri(uri)) << uri;
  // An ampersand in the application name never reaches the address raw, so the first "&Body=" is
  // the real separator.
  auto bodyAt = uri.find("&Body=");
  ASSERT_NE(bodyAt, std::string::npos);
  // 8 is the length of "Subject=", as 6 below is that of "&Body=".
  auto subjectAt = uri.find("Subject=") + 8;
  // "%" leaves the subject, "#" and "&" leave both; the body keeps "%".
  EXPECT_EQ(PercentDecode(uri.substr(subjectAt, bodyAt - subjectAt)), "100 sure 1  co feedback");
  auto body = PercentDecode(uri.substr(bodyAt + 6));
  EXPECT_EQ(body.rfind("\r\n\r\n\r\n\r\nPlease write your message above this line.", 0), 0u) << body;
  EXPECT_NE(body.find("\r\nApplication: 100% sure 1  co\r\n"), std::string::npos) << body;
  EXPECT_NE(body.find("\r\nManufacturer: M\xc3\xbcller AG\r\n"), std::string::npos) << body;
  EXPECT_NE(body.find("\r\nSystem: Linux xx\r\n"), std::string::npos) << body;
  EXPECT_NE(body.find("\r\nVersion: 1.2.3.4\r\n"), std::string::npos) << body;
  // Only the template's breaks are breaks: a value's own line break is dropped.
  auto data = Data();
  // Without the removal the value would start a line of its own and look like another field. Its
  // characters stay and run together as "ABcc: x@y".
  data.Model = "A\r\nBcc: x@y";
  EXPECT_NE(PercentDecode(SupportProvider::CreateUriForLetter(data)).find("Model: ABcc: x@y\r\n"), std::string::npos);
}

TEST_F(SupportProviderTest, WithoutARowForThePublisherTheMailHasNoRecipient) {
  struct Case {
    const char* mailbox;
    const char* publisher;
  };
  // The publisher must match in case as well, and the mailbox must be a bare address. In the last
  // row the question mark would start the query part early and add a copy recipient, so the whole
  // mailbox is dropped.
  const Case cases[] = {{"help@example.org", "Someone Else"},
                        {"help@example.org", "derizivazoviz"},
                        {"", "DeriziVazoviz"},
                        {"not an address", "DeriziVazoviz"},
                        {"a@b?cc=c@d", "DeriziVazoviz"}};
  for (const auto& c : cases) {
    Set("SupportMailbox", c.mailbox);
    EXPECT_EQ(SupportProvider::CreateUriForLetter(Data("Tarvolin", c.publisher)).rfind("mailto:?Subject=Tarvolin%20feedback&Body=", 0), 0u)
        << c.mailbox << " / " << c.publisher;
  }
}

TEST_F(SupportProviderTest, CollectedDataDescribesThePackageAndTheMachine) {
  using platform::appmodel::Package;
  auto current = Package::Current();
  // Replaces only the descriptive parts; id and publisher come from the real package, which the
  // local pointer keeps for the version check below. The name made of blanks counts as missing and
  // becomes "Application".
  Package::SetCurrent(std::make_shared<Package>(current->Id(), "   ", current->PublisherDisplayName(), ""));
  auto data = SupportProvider().GetPackageDataAsync().Get();
  EXPECT_EQ(data.AppName, "Application");
  EXPECT_EQ(data.Publisher, "DeriziVazoviz");
  // With no device source the survey is empty, and the marketing name for that is "xx".
  EXPECT_EQ(data.WindowsVersion, "Linux xx");
  // The region depends on the machine's settings, so only its presence can be checked.
  EXPECT_FALSE(data.Region.empty());
  const auto& v = current->Id().Version;
  EXPECT_EQ(data.Version, std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." + std::to_string(v.Build) +
                              "." + std::to_string(v.Revision));
  auto text = data.ToString();
  EXPECT_EQ(text.rfind("\n\r\nAppName: Application\r\n", 0), 0u) << text;
  // Sender and rating come into the text only once they are set, and then stand before the
  // unchanged opening "\n\r\n".
  data.RatingValue = 4;
  data.UserEmail = "me@example.org";
  EXPECT_EQ(data.ToString().rfind("From: me@example.org\r\nRating: 4\r\n\n\r\n", 0), 0u);
}

TEST_F(SupportProviderTest, LinksOpenThroughTheLauncherAndAFailureIsSaidInAToast) {
  testing::UiThreadScope ui;
  // Bound as a singleton before the provider is used, so the toasts it raises land in the very
  // object the test fetches. The static cast is valid because this binding fixes the concrete
  // type.
  foundation::Factory::CommonFactory().Bind<workflow::IToastProvider, RecordingToasts>(foundation::LifetimeMode::Singleton);
  auto toasts = std::static_pointer_cast<RecordingToasts>(
      foundation::Factory::CommonFactory().GetInstance<workflow::IToastProvider>());
  testing::RecordingLauncher launcher;
  SupportProvider provider;

  // No store address: nothing opens and the toast says why.
  auto noStore = provider.SeeMoreAppsAsync();
  // The test thread is also the UI thread, so it has to run the dispatcher until the task is done
  // before reading the result.
  ui.dispatcher->RunUntil(noStore);
  EXPECT_FALSE(noStore.Get());
  EXPECT_TRUE(launcher.Uris().empty());
  ASSERT_EQ(toasts->shown.size(), 1u);
  EXPECT_NE(toasts->shown[0].find("StoreWebAddress"), std::string::npos);

  // This system is not Windows: the store's search form, at the store's web address.
  Set("StoreWebAddress", "https://store.example/apps/");
  // The system name picks the form of the link: Windows gets the publisher page, anything else the
  // search form. The blank in the name is encoded as "%20".
  EXPECT_EQ(SupportProvider::MoreAppsUri("Derizi Vazoviz", "Linux"), "ms-windows-store:search?publisher=Derizi%20Vazoviz");
  EXPECT_EQ(SupportProvider::MoreAppsUri("DeriziVazoviz", "Windows"), "ms-windows-store:Publisher?name=DeriziVazoviz");
  auto store = provider.SeeMoreAppsAsync();
  ui.dispatcher->RunUntil(store);
  EXPECT_TRUE(store.Get());
  // The opened address is the search form with "ms-windows-store:" exchanged for the configured
  // web address.
  EXPECT_EQ(launcher.Uris(), std::vector<std::string>{"https://store.example/apps/search?publisher=DeriziVazoviz"});

  // The mail program is missing: the launcher refuses and the toast says so.
  launcher.SetResult(false);
  auto mail = provider.SendFeedbackEmailAsync();
  ui.dispatcher->RunUntil(mail);
  EXPECT_FALSE(mail.Get());
  // The launcher records refused addresses too, so the failed mail is the second entry after the
  // store page.
  ASSERT_EQ(launcher.Uris().size(), 2u);
  // No mailbox is configured in this test, so the recipient stays empty.
  EXPECT_EQ(launcher.Uris()[1].rfind("mailto:?Subject=Tarvolin%20feedback&Body=", 0), 0u);
  // Two in all: one for the missing store address and one for the mail. The successful store
  // launch in between added none.
  ASSERT_EQ(toasts->shown.size(), 2u);
  EXPECT_NE(toasts->shown[1].find("mail program"), std::string::npos);
  foundation::Factory::CommonFactory().Bind<workflow::IToastProvider, RecordingToasts>(foundation::LifetimeMode::Singleton);
}

}  // namespace
}  // namespace tarvolin
