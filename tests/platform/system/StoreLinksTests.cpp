/*
 * Checks the way from a ms-windows-store link to a web address, first as the plain conversion by
 * StoreLinks::ToWebAddress, then through Launcher::LaunchUriAsync, which takes the web base from
 * the local settings. A RecordingLauncher collects the addresses that would be opened.
 */
#include <gtest/gtest.h>

#include "platform/storage/ApplicationData.h"
#include "platform/system/Launcher.h"
#include "platform/system/StoreLinks.h"
#include "tests/support/system/RecordingLauncher.h"

using namespace tarvolin::platform;
using namespace tarvolin::platform::system;
namespace support = tarvolin::testing;

namespace {
class StoreLinksTest : public ::testing::Test {
 protected:
  ~StoreLinksTest() override { storage::ApplicationData::CloseAll(); }
  static void SetBase(const std::string& base) {
    // The base is stored unchecked; an unusable one shows only when a link is launched.
    storage::ApplicationData::Current()->LocalSettings()->Values().Insert(StoreLinks::StoreWebAddressSettingKey, base);
  }
};
}  // namespace

TEST_F(StoreLinksTest, AStoreLinkBecomesTheWebBaseFollowedByItsRestEncodedWhereNeeded) {
  struct Case {
    const char* link;
    const char* base;
    std::optional<std::string> web;
  };
  // The scheme matches in any case, slashes before the rest are dropped, and base and rest are
  // joined by exactly one slash. A percent sign stays if two hex digits follow, as in %41, and
  // otherwise becomes %25. The base must be http or https with a host, or there is no address.
  const Case cases[] = {
      {"ms-windows-store:review?PFN=Tarvolin_1", "https://store.example/apps/", "https://store.example/apps/review?PFN=Tarvolin_1"},
      {"MS-Windows-Store:PDP?PFN=Tarvolin_1", "https://store.example/apps", "https://store.example/apps/PDP?PFN=Tarvolin_1"},
      {"ms-windows-store://pdp/?ProductId=9N", "http://localhost:8080", "http://localhost:8080/pdp/?ProductId=9N"},
      {"ms-windows-store:Publisher?name=Derizi Vazoviz", "https://s.example/",
       "https://s.example/Publisher?name=Derizi%20Vazoviz"},
      {"ms-windows-store:search?publisher=M\xc3\xbcller<%>%41", "https://s.example/",
       "https://s.example/search?publisher=M%C3%BCller%3C%25%3E%41"},
      {"ms-windows-store:review?PFN=x", "", std::nullopt},
      {"ms-windows-store:review?PFN=x", "ftp://store.example/", std::nullopt},
      {"ms-windows-store:review?PFN=x", "https:///nohost", std::nullopt},
      {"https://example.org/", "https://s.example/", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(StoreLinks::ToWebAddress(c.link, c.base), c.web) << c.link << " " << c.base;
}

TEST_F(StoreLinksTest, TheLauncherOpensStoreLinksOnlyThroughTheSettingsWebBase) {
  support::RecordingLauncher launcher;
  auto unset = Launcher::LaunchUriAsync("ms-windows-store:review?PFN=Tarvolin_1");
  EXPECT_FALSE(unset.Get());
  SetBase("file:///etc/");
  auto invalid = Launcher::LaunchUriAsync("ms-windows-store:review?PFN=Tarvolin_1");
  EXPECT_FALSE(invalid.Get());
  // Neither the missing nor the file base may let anything through to the launcher.
  EXPECT_TRUE(launcher.Uris().empty());
  // The spaces around the base must not reach the address.
  SetBase("  https://store.example/  ");
  auto mapped = Launcher::LaunchUriAsync("ms-windows-store:review?PFN=Tarvolin_1");
  EXPECT_TRUE(mapped.Get());
  // An ordinary web link is passed on unchanged, whatever the base is.
  auto plain = Launcher::LaunchUriAsync("https://example.org/");
  EXPECT_TRUE(plain.Get());
  EXPECT_EQ(launcher.Uris(), (std::vector<std::string>{"https://store.example/review?PFN=Tarvolin_1", "https://example.org/"}));
}
