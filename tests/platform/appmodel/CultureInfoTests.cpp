/*
 * Checks how culture names are validated, derived from POSIX locale texts, and chosen for the user
 * interface. CurrentUICulture prefers the process-wide default and otherwise reads the LANGUAGE,
 * LC_ALL, LC_MESSAGES and LANG variables. The fixture clears those four before each test so that
 * the machine's own language cannot leak in. Afterwards it removes the default culture, and
 * EnvironmentScope restores the variables.
 */
#include <gtest/gtest.h>

#include "platform/appmodel/CultureInfo.h"
#include "platform/core/Exceptions.h"
#include "tests/platform/appmodel/EnvironmentScope.h"

using namespace tarvolin::platform;
using namespace tarvolin::platform::appmodel;
using tarvolin::testing::EnvironmentScope;

namespace {

// Every test leaves no process-wide default culture behind.
class CultureInfoTests : public ::testing::Test {
 protected:
  void SetUp() override { environment.ClearLanguage(); }
  void TearDown() override { CultureInfo::SetDefaultThreadCurrentUICulture(nullptr); }
  EnvironmentScope environment;
};

}  // namespace

TEST_F(CultureInfoTests, NamesAreNormalisedAndNonsenseIsRefused) {
  struct Case {
    const char* name;
    const char* expected;  // nullptr: refused
  };
  // Case is fixed part by part: "zh-hant-tw" becomes "zh-Hant-TW", with a lower-case language, a
  // capitalised script and an upper-case region. The empty name is valid and differs from a
  // refused one, which is why `expected` uses nullptr for refusal.
  const Case cases[] = {
      {"de", "de"},
      {"DE-de", "de-DE"},
      {"zh-hant-tw", "zh-Hant-TW"},
      {"es-419", "es-419"},
      {"", ""},
      {"d", nullptr},
      {"de_DE", nullptr},
      {"../en", nullptr},
      {"en/../../etc", nullptr},
      {"de-", nullptr},
      {"-de", nullptr},
      {"en-toolongpart", nullptr},
      {"dé", nullptr},
      {"en--US", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto normalized = NormalizeCultureName(c.name);
    if (c.expected == nullptr) {
      EXPECT_FALSE(normalized.has_value());
      EXPECT_THROW(CultureInfo::Create(c.name), ArgumentException);
    } else {
      ASSERT_TRUE(normalized.has_value());
      EXPECT_EQ(*normalized, c.expected);
    }
  }
}

TEST_F(CultureInfoTests, LocaleTextsNameTheirLanguage) {
  struct Case {
    const char* locale;
    const char* expected;
  };
  // The encoding and modifier are cut off and the underscore becomes a hyphen, so
  // "de_DE.UTF-8@euro" gives "de-DE". "C", "POSIX" and unusable text all give the empty name
  // instead of an error.
  const Case cases[] = {
      {"de_DE.UTF-8", "de-DE"},
      {"de_DE.UTF-8@euro", "de-DE"},
      {"fr", "fr"},
      {"pt_BR", "pt-BR"},
      {"C", ""},
      {"C.UTF-8", ""},
      {"POSIX", ""},
      {"", ""},
      {"garbage!", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    EXPECT_EQ(CultureInfo::NameFromLocale(c.locale), c.expected);
  }
}

TEST_F(CultureInfoTests, ParentsLeadToTheInvariantCulture) {
  auto culture = CultureInfo::Create("zh-Hant-TW");
  std::vector<std::string> chain;
  // Each step drops the last part of the name. The loop ends because the parent of "zh" is the
  // invariant culture, which is its own kind of end: its parent is invariant too, never null.
  for (; !culture->IsInvariant(); culture = culture->Parent()) chain.push_back(culture->Name());
  EXPECT_EQ(chain, (std::vector<std::string>{"zh-Hant-TW", "zh-Hant", "zh"}));
  EXPECT_TRUE(CultureInfo::Invariant()->Parent()->IsInvariant());
}

TEST_F(CultureInfoTests, CurrentLanguageIsReadFromTheEnvironmentInGettextOrder) {
  struct Case {
    const char* language;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* expected;
  };
  // In each row the first usable variable wins. In the second, LANGUAGE is set but empty, so
  // LC_ALL decides and gives "it-IT"; in the fifth, "C.UTF-8" leads to the invariant culture's
  // empty name.
  const Case cases[] = {
      {"fr:de", "it_IT.UTF-8", "es_ES", "pt_PT", "fr"},
      {"", "it_IT.UTF-8", "es_ES", "pt_PT", "it-IT"},
      {nullptr, nullptr, "es_ES.UTF-8", "pt_PT", "es-ES"},
      {nullptr, nullptr, nullptr, "pt_PT.UTF-8", "pt-PT"},
      {nullptr, nullptr, nullptr, "C.UTF-8", ""},
      {nullptr, nullptr, nullptr, nullptr, ""},
      // A LANGUAGE list without a usable first entry leaves the choice to the locale.
      {":", nullptr, nullptr, "de_AT", "de-AT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.language ? c.language : "-") << " / " << (c.lang ? c.lang : "-"));
    // A null value removes the variable, while "" sets it to empty. All four are written for every
    // row, so nothing carries over from the row before.
    auto set = [&](const char* name, const char* value) {
      environment.Set(name, value ? std::optional<std::string>(value) : std::nullopt);
    };
    set("LANGUAGE", c.language);
    set("LC_ALL", c.lcAll);
    set("LC_MESSAGES", c.lcMessages);
    set("LANG", c.lang);
    EXPECT_EQ(CultureInfo::CurrentUICulture()->Name(), c.expected);
  }
}

TEST_F(CultureInfoTests, CurrentCultureStaysTheSameObjectUntilTheLanguageChanges) {
  environment.Set("LANG", "de_DE.UTF-8");
  auto first = CultureInfo::CurrentUICulture();
  EXPECT_EQ(CultureInfo::CurrentUICulture(), first);
  environment.Set("LANG", "fr_FR.UTF-8");
  auto second = CultureInfo::CurrentUICulture();
  // `first` is still held here, so its address cannot have been reused for the new object and the
  // comparison is meaningful.
  EXPECT_NE(second, first);
  EXPECT_EQ(second->Name(), "fr-FR");
}

TEST_F(CultureInfoTests, ProcessDefaultCultureWinsOverTheEnvironment) {
  environment.Set("LANG", "de_DE.UTF-8");
  auto italian = CultureInfo::Create("it");
  CultureInfo::SetDefaultThreadCurrentUICulture(italian);
  EXPECT_EQ(CultureInfo::CurrentUICulture(), italian);
  EXPECT_EQ(CultureInfo::DefaultThreadCurrentUICulture(), italian);
  // Null removes the default, and the choice goes back to LANG.
  CultureInfo::SetDefaultThreadCurrentUICulture(nullptr);
  EXPECT_EQ(CultureInfo::CurrentUICulture()->Name(), "de-DE");
}
