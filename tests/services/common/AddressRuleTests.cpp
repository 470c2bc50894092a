/*
 * Checks which addresses may be opened, how text settings are read, and how header values are
 * cleaned. Unsuitable input is answered with false or cut down to plain text, possibly empty,
 * rather than with an error.
 */
#include "services/common/AddressRule.h"

#include <gtest/gtest.h>

#include "platform/storage/ApplicationData.h"
#include "services/common/HeaderValue.h"

using tarvolin::services::common::AddressRule;
using tarvolin::services::common::CleanHeaderValue;

TEST(AddressRuleTests, OpensOnlyWebMailAndStoreAddresses) {
  struct Case {
    const char* uri;
    bool openable;
  };
  // Schemes match in any letter case. A web address also needs a host and no spaces, and text
  // without a scheme is refused.
  const Case cases[] = {
      {"http://example.org/page", true},
      {"HTTPS://example.org/a?b=c", true},
      {"mailto:support@example.org?subject=Hi", true},
      {"ms-windows-store:PDP?PFN=Tarvolin_1", true},
      {"MS-WINDOWS-STORE:review?PFN=x", true},
      {"http:///nohost", false},
      {"https://exa mple.org/", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"tarvolin:open", false},
      {"ftp://example.org/", false},
      {"mailto:a@b\nBcc:c@d", false},
      {"", false},
      {"example.org", false},
  };
  for (const auto& c : cases) EXPECT_EQ(AddressRule::IsOpenable(c.uri), c.openable) << c.uri;
}

TEST(AddressRuleTests, SettingsAreReadAsTrimmedTextOrNothing) {
  auto& values = tarvolin::platform::storage::ApplicationData::Current()->LocalSettings()->Values();
  values.Insert("PromotionServerDomain", "  example.org:8080 \n");
  // A value that isn't text reads as empty, just like a missing key.
  values.Insert("Number", std::int32_t{5});
  EXPECT_EQ(AddressRule::ReadSetting("PromotionServerDomain"), "example.org:8080");
  EXPECT_EQ(AddressRule::ReadSetting("Number"), "");
  EXPECT_EQ(AddressRule::ReadSetting("Missing"), "");
  tarvolin::platform::storage::ApplicationData::CloseAll();
}

TEST(HeaderValueTests, ControlCharactersAreRemovedAndEndsTrimmed) {
  EXPECT_EQ(CleanHeaderValue("  LENOVO\r\n"), "LENOVO");
  // The literals are split because "c" and "d" are hex digits and would otherwise become part of
  // the escapes before them.
  EXPECT_EQ(CleanHeaderValue("a\tb\x01" "c\x7f" "d"), "abcd");
  // The explicit length keeps the null character inside the string.
  EXPECT_EQ(CleanHeaderValue(std::string("x\0y", 3)), "xy");
  EXPECT_EQ(CleanHeaderValue("M\xc3\xbcller GmbH"), "M\xc3\xbcller GmbH");
  EXPECT_EQ(CleanHeaderValue("\r\n"), "");
}
