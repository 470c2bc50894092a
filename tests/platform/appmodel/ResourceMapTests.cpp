/*
 * Looks up texts in a small package written to a scratch folder and checks which language's file
 * answers. Each test starts with SetUp making that package the current one; the lookups then go
 * from the resource manager's main map through a subtree to a key, with a context that names the
 * wanted languages. The current package and the language variables belong to the whole process, so
 * TearDown puts the former package back.
 */
#include <gtest/gtest.h>

#include "platform/appmodel/CultureInfo.h"
#include "platform/appmodel/Package.h"
#include "platform/appmodel/ResourceManager.h"
#include "platform/appmodel/ResourceMap.h"
#include "tests/platform/appmodel/EnvironmentScope.h"
#include "tests/support/TestSupport.h"

using namespace tarvolin::platform;
using namespace tarvolin::platform::appmodel;
using tarvolin::testing::EnvironmentScope;

namespace {

// A package of its own with texts in English (the default), German, Austrian German and a broken
// French file.
class ResourceMapTests : public ::testing::Test {
 protected:
  // The language variables are cleared first, so that the machine's own locale cannot decide a
  // lookup. The files differ in their keys on purpose: a key found in one language only shows
  // which step of the fallback answered.
  void SetUp() override {
    environment.ClearLanguage();
    auto folder = tarvolin::testing::MakeScratchFolder("package");
    auto strings = folder / "Strings";
    tarvolin::testing::WriteFile(strings / "en" / "App" / "Texts.json",
                                 R"({"Hello": "Hello", "OnlyEnglish": "Only English", "Number": 5})");
    tarvolin::testing::WriteFile(strings / "de" / "App" / "Texts.json",
                                 R"({"Hello": "Hallo", "OnlyGerman": "Nur Deutsch"})");
    tarvolin::testing::WriteFile(strings / "de-AT" / "App" / "Texts.json", R"({"Hello": "Servus"})");
    // The JSON text stops inside its string, so this file cannot be parsed.
    tarvolin::testing::WriteFile(strings / "fr" / "App" / "Texts.json", R"({"Hello": "Bonjour)");
    tarvolin::testing::WriteFile(strings / "en" / "App" / "Errors" / "Disk.json", R"({"Full": "Disk full"})");
    PackageId id{"Test.App", {1, 0, 0, 0}, "CN=Test", "abc", "Test.App_abc"};
    previous = Package::SetCurrent(std::make_shared<const Package>(id, "Test", "Tester", folder));
  }
  void TearDown() override { Package::SetCurrent(previous); }

  std::shared_ptr<ResourceMap> Texts() {
    return ResourceManager::Current().MainResourceMap()->GetSubtree("App/Texts");
  }

  // SetLanguages may throw for a malformed name, so the tests pass well-formed names or an empty
  // one here.
  static ResourceContext ContextFor(std::vector<std::string> languages) {
    ResourceContext context;
    context.SetLanguages(std::move(languages));
    return context;
  }

  EnvironmentScope environment;
  std::shared_ptr<const Package> previous;
};

}  // namespace

TEST_F(ResourceMapTests, TextsFallBackFromTheLanguageToItsParentToTheDefaultLanguage) {
  struct Case {
    std::vector<std::string> languages;
    const char* key;
    const char* expected;
  };
  // For de-AT, "Hello" comes from its own file, "OnlyGerman" from the parent de and "OnlyEnglish"
  // from the default en. With ja and de wanted, ja has no file, and de is tried before the default
  // language.
  const Case cases[] = {
      {{"de-AT"}, "Hello", "Servus"},
      {{"de-AT"}, "OnlyGerman", "Nur Deutsch"},
      {{"de-AT"}, "OnlyEnglish", "Only English"},
      {{"de-CH"}, "Hello", "Hallo"},
      {{"ja"}, "Hello", "Hello"},
      {{""}, "Hello", "Hello"},
      {{"ja", "de"}, "Hello", "Hallo"},
      // A broken translation file counts as missing rather than failing every lookup.
      {{"fr"}, "Hello", "Hello"},
  };
  auto texts = Texts();
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.languages.empty() ? "" : c.languages.front()) << " " << c.key);
    EXPECT_EQ(texts->GetString(c.key, ContextFor(c.languages)), c.expected);
  }
  // The order is the search order: the wanted language, its parent, then the package's default
  // language.
  EXPECT_EQ(texts->CandidateLanguages(ContextFor({"de-AT"})),
            (std::vector<std::string>{"de-AT", "de", "en"}));
}

TEST_F(ResourceMapTests, ALookupWithoutContextUsesTheEnvironmentsLanguage) {
  environment.Set("LANG", "de_AT.UTF-8");
  EXPECT_EQ(Texts()->GetString("Hello"), "Servus");
  // The C locale names no language, so the default language answers.
  environment.Set("LANG", "C");
  EXPECT_EQ(Texts()->GetString("Hello"), "Hello");
}

TEST_F(ResourceMapTests, NestedFilesAreReachedBySubtreeOrByKeyPath) {
  auto main = ResourceManager::Current().MainResourceMap();
  auto english = ContextFor({"en"});
  EXPECT_EQ(main->GetSubtree("App")->GetSubtree("Errors/Disk")->GetString("Full", english), "Disk full");
  EXPECT_EQ(main->GetSubtree("App")->GetString("Texts/Hello", english), "Hello");
  EXPECT_EQ(main->GetString("App/Errors/Disk/Full", english), "Disk full");
}

TEST_F(ResourceMapTests, MissingOrUnsafeNamesFailWithTheirResourceErrors) {
  auto main = ResourceManager::Current().MainResourceMap();
  // Empty segments, a leading slash, a backslash and ".." are refused even where the path would
  // lead to an existing file, as "App/../App/Texts" would. They give the same error as a subtree
  // that is not there.
  for (const char* subtree : {"App/Nothing", "Nothing", "", "App/../App/Texts", "App//Texts", "/App/Texts",
                              "App\\Texts", "../Strings/en/App/Texts"}) {
    SCOPED_TRACE(subtree);
    try {
      main->GetSubtree(subtree);
      ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
      EXPECT_EQ(error.HResult(), tarvolin::platform::hresult::ResourceMapNotFound);
    }
  }
  auto texts = Texts();
  auto german = ContextFor({"de"});
  // "Number" exists in the English file, but its value is 5 and not a text, so it counts as not
  // found.
  for (const char* key : {"Missing", "", "Number", "../Texts/Hello"}) {
    SCOPED_TRACE(key);
    try {
      texts->GetString(key, german);
      ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
      EXPECT_EQ(error.HResult(), tarvolin::platform::hresult::NamedResourceNotFound);
    }
  }
}

TEST_F(ResourceMapTests, ContextsAcceptOnlyLanguageNames) {
  ResourceContext context;
  EXPECT_THROW(context.SetLanguages({"../../etc"}), ArgumentException);
  // The name is brought to its usual spelling, with the language in small letters and the region
  // in capitals.
  context.SetLanguages({"DE-at"});
  EXPECT_EQ(context.Languages(), (std::vector<std::string>{"de-AT"}));
}

TEST_F(ResourceMapTests, TheMainMapFollowsTheCurrentPackage) {
  auto other = tarvolin::testing::MakeScratchFolder("other");
  tarvolin::testing::WriteFile(other / "Strings" / "en" / "App" / "Texts.json", R"({"Hello": "Hi there"})");
  PackageId id{"Other.App", {1, 0, 0, 0}, "CN=Other", "xyz", "Other.App_xyz"};
  // The package displaced here is the one from SetUp. Its pointer need not be kept, since TearDown
  // restores the package from before SetUp.
  Package::SetCurrent(std::make_shared<const Package>(id, "Other", "Other", other));
  EXPECT_EQ(Texts()->GetString("Hello", ContextFor({"en"})), "Hi there");
}
