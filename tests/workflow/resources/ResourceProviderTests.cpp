/*
 * Checks how ResourceProvider chooses a language and finds a text. An override on the provider
 * comes first, then the process-wide culture, then the user's language from the environment; a
 * text missing there comes from English. The fixture's tests read a small package of their own,
 * while the test of the resource classes reads their real texts. Environment, current package and
 * default culture belong to the whole process, so a change left behind would reach later tests.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/appmodel/Package.h"
#include "platform/core/Exceptions.h"
#include "tests/support/TestSupport.h"
#include "workflow/resources/CommonResources.h"
#include "workflow/resources/PackingPageResources.h"
#include "workflow/resources/ResourceProvider.h"
#include "workflow/resources/UnpackingPageResources.h"

using namespace tarvolin::workflow;
using namespace tarvolin::platform;
using namespace tarvolin::platform::appmodel;

namespace {

// A package of its own with one resource file in English and German; the user's language is German
// (LANG), no other language variable is set and no process-wide culture.
class ResourceProviderTests : public ::testing::Test {
 protected:
  void SetUp() override {
    // These variables take precedence over LANG, so one set on the machine would hide the German
    // chosen below.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) unsetenv(name);
    setenv("LANG", "de_DE.UTF-8", 1);
    auto folder = tarvolin::testing::MakeScratchFolder("package");
    tarvolin::testing::WriteFile(folder / "Strings" / "en" / "Test.Resources" / "Page.json",
                                 R"({"Title": "Title", "Only": "English only"})");
    // "Only" is left out here, so reading it in German has to fall back to English.
    tarvolin::testing::WriteFile(folder / "Strings" / "de" / "Test.Resources" / "Page.json",
                                 R"({"Title": "Titel"})");
    // Title, Titel and Titre all differ, so the text read tells which language it came from.
    tarvolin::testing::WriteFile(folder / "Strings" / "fr" / "Test.Resources" / "Page.json",
                                 R"({"Title": "Titre"})");
    PackageId id{"Test.App", {1, 0, 0, 0}, "CN=Test", "abc", "Test.App_abc"};
    // SetCurrent hands back the package it replaces, which TearDown needs to restore it.
    previous = Package::SetCurrent(std::make_shared<const Package>(id, "Test", "Tester", folder));
  }
  void TearDown() override {
    // One test sets this culture. Left in place, it would come before LANG in the tests that
    // follow.
    CultureInfo::SetDefaultThreadCurrentUICulture(nullptr);
    Package::SetCurrent(previous);
    unsetenv("LANG");
  }

  std::shared_ptr<const Package> previous;
};

}  // namespace

TEST_F(ResourceProviderTests, TextsFollowTheUsersLanguageWithoutAnOverride) {
  ResourceProvider provider("Test.Resources/Page");
  EXPECT_EQ(provider.GetString("Title"), "Titel");
  EXPECT_EQ(provider.GetString("Only"), "English only");
  // Changed between two lookups of one provider, so the language must not be fixed when the
  // provider is constructed.
  setenv("LANG", "fr_FR.UTF-8", 1);
  EXPECT_EQ(provider.GetString("Title"), "Titre");
}

TEST_F(ResourceProviderTests, AnOverrideChangesOnlyItsOwnProviderFromTheNextLookupOn) {
  ResourceProvider overridden("Test.Resources/Page");
  ResourceProvider other("Test.Resources/Page");
  EXPECT_EQ(overridden.GetString("Title"), "Titel");

  // There is no folder for fr-CA, so its texts have to come from fr.
  auto french = CultureInfo::Create("fr-CA");
  overridden.SetOverridedCulture(french);
  EXPECT_EQ(overridden.ActualCulture(), french);
  EXPECT_EQ(overridden.GetString("Title"), "Titre");
  EXPECT_EQ(other.GetString("Title"), "Titel");

  overridden.SetOverridedCulture(nullptr);
  EXPECT_EQ(overridden.GetString("Title"), "Titel");
}

TEST_F(ResourceProviderTests, TheProcessWideCultureChangesEveryProviderWithoutAnOverride) {
  ResourceProvider first("Test.Resources/Page");
  ResourceProvider second("Test.Resources/Page");
  second.SetOverridedCulture(CultureInfo::Create("de"));
  EXPECT_EQ(first.GetString("Title"), "Titel");

  // en-GB is served from the en folder. The second provider keeps German, as its own override
  // comes first.
  CultureInfo::SetDefaultThreadCurrentUICulture(CultureInfo::Create("en-GB"));
  EXPECT_EQ(ResourceProvider::GlobalActualCulture()->Name(), "en-GB");
  EXPECT_EQ(first.GetString("Title"), "Title");
  EXPECT_EQ(second.GetString("Title"), "Titel");
}

TEST_F(ResourceProviderTests, LookupsInOneCultureShareOneContext) {
  ResourceProvider provider("Test.Resources/Page");
  auto context = provider.Context();
  provider.GetString("Title");
  EXPECT_EQ(provider.Context(), context);
  // LANG holds de_DE.UTF-8; the context names it de-DE, without the encoding and with a hyphen.
  EXPECT_EQ(context->Languages(), (std::vector<std::string>{"de-DE"}));

  provider.SetOverridedCulture(CultureInfo::Create("fr"));
  auto french = provider.Context();
  EXPECT_NE(french, context);
  EXPECT_EQ(french->Languages(), (std::vector<std::string>{"fr"}));
  EXPECT_EQ(provider.Context(), french);
}

TEST_F(ResourceProviderTests, MissingKeysAndFilesReachTheCaller) {
  ResourceProvider provider("Test.Resources/Page");
  try {
    provider.GetString("Nope");
    // Reached only if GetString returns. Without it the test would pass when no exception is
    // thrown.
    ADD_FAILURE() << "no error";
  } catch (const Exception& error) {
    EXPECT_EQ(error.HResult(), tarvolin::platform::hresult::NamedResourceNotFound);
  }
  // A missing file gives a different error code from a missing key in a file that exists.
  ResourceProvider missing("Test.Resources/Missing");
  try {
    missing.GetString("Title");
    ADD_FAILURE() << "no error";
  } catch (const Exception& error) {
    EXPECT_EQ(error.HResult(), tarvolin::platform::hresult::ResourceMapNotFound);
  }
}

TEST(ResourceClassTests, ACultureSetOnOneClassLeavesTheOthersOnTheGlobalCulture) {
  auto german = CultureInfo::Create("de");
  PackingPageResources::SetCulture(german);
  EXPECT_EQ(PackingPageResources::Culture(), german);
  EXPECT_EQ(PackingPageResources::Provider().Context()->Languages(), (std::vector<std::string>{"de"}));
  EXPECT_EQ(CommonResources::Culture(), nullptr);
  // The fixture is not used here, so the language depends on the machine and is compared with the
  // current culture instead of a fixed name.
  EXPECT_EQ(UnpackingPageResources::Provider().Context()->Languages(),
            (std::vector<std::string>{CultureInfo::CurrentUICulture()->Name()}));
  // Texts missing in a language come from the default one.
  EXPECT_EQ(PackingPageResources::UntitledLabel(), "Untitled");
  // The culture is held by the class and not by an object, so German would stay set for later
  // tests.
  PackingPageResources::SetCulture(nullptr);
  EXPECT_EQ(PackingPageResources::Provider().Context()->Languages(),
            (std::vector<std::string>{CultureInfo::CurrentUICulture()->Name()}));
}

TEST_F(ResourceProviderTests, LookupsFromSeveralThreadsWhileTheLanguageChangesAlwaysGiveAText) {
  ResourceProvider provider("Test.Resources/Page");
  auto french = CultureInfo::Create("fr");
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i)
    readers.emplace_back([&] {
      while (!stop.load()) {
        auto text = provider.GetString("Title");
        // Without the override the text is German, with it French. Anything else, such as the
        // English fallback, would mean that a lookup saw a half-made change.
        if (text != "Titel" && text != "Titre") ++wrong;
      }
    });
  // Even rounds set French and odd ones remove it, so the last round, 1999, leaves no override.
  for (int i = 0; i < 2000; ++i) provider.SetOverridedCulture(i % 2 == 0 ? french : nullptr);
  // Has to come before the joins, as the readers loop until they see it.
  stop = true;
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(wrong.load(), 0);
}
