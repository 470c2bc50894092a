/*
 * Checks two text helpers against fixed input: LocalDateText writes a UTC time as local text by a
 * pattern, and FormatText puts arguments into numbered places. The date tests set the default
 * culture and reset it to null at their end, because it is shared beyond the test.
 */
#include "workflow/viewmodels/LocalDateText.h"

#include <gtest/gtest.h>

#include "platform/appmodel/CultureInfo.h"
#include "tests/support/TestSupport.h"
#include "workflow/viewmodels/TextFormat.h"

namespace tarvolin::workflow {
namespace {

using namespace std::chrono;

TEST(LocalDateTextTests, WritesThePatternsOfTheSubFolderAndTheRecentListInLocalTime) {
  testing::ScopedTimeZone zone("UTC-3");  // POSIX sign: three hours ahead of UTC
  platform::appmodel::CultureInfo::SetDefaultThreadCurrentUICulture(platform::appmodel::CultureInfo::Create("en-US"));
  // 11:05:09 UTC becomes 14:05:09 in this zone.
  auto utc = sys_days{2017y / 3 / 7} + 11h + 5min + 9s;
  EXPECT_EQ(LocalDateText::Format(utc, "dd.MMM.yyyy HH-mm-ss"), "07.Mar.2017 14-05-09");
  EXPECT_EQ(LocalDateText::Format(utc, "dd MMM yyyy"), "07 Mar 2017");
  // Three hours after 23:00 on 31 December is 02:00 on 1 January, so day, month and year all have
  // to come from the local time.
  EXPECT_EQ(LocalDateText::Format(sys_days{2016y / 12 / 31} + 23h, "dd.MMM.yyyy HH-mm-ss"), "01.Jan.2017 02-00-00");
  platform::appmodel::CultureInfo::SetDefaultThreadCurrentUICulture(nullptr);
}

TEST(LocalDateTextTests, MonthNamesFallBackToEnglishWhereTheSystemHasNone) {
  platform::appmodel::CultureInfo::SetDefaultThreadCurrentUICulture(platform::appmodel::CultureInfo::Create("xx-YY"));
  EXPECT_EQ(LocalDateText::AbbreviatedMonthName(9), "Sep");
  // A month outside 1 to 12 gives empty text.
  EXPECT_EQ(LocalDateText::AbbreviatedMonthName(13), "");
  platform::appmodel::CultureInfo::SetDefaultThreadCurrentUICulture(nullptr);
}

TEST(TextFormatTests, FillsNumberedPlacesAndKeepsEverythingElse) {
  struct Case {
    const char* pattern;
    std::vector<std::string> args;
    const char* text;
  };
  // A place without a matching argument stays as written, as {2} does with one argument, and so do
  // {x}, {} and a lone brace. Backslashes pass through unchanged.
  const Case cases[] = {
      {"{0} {1}", {"Tarvolin", "07.Mar.2017 14-05-09"}, "Tarvolin 07.Mar.2017 14-05-09"},
      {"Packing {0} ({1} of {2})", {"a.txt", "3", "10"}, "Packing a.txt (3 of 10)"},
      {"..\\\\{0}\\", {"Downloads"}, "..\\\\Downloads\\"},
      {"{2} {x} {} {", {"a"}, "{2} {x} {} {"},
      {"{0}{0}", {"ab"}, "abab"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatText(c.pattern, c.args), c.text) << c.pattern;
}

}  // namespace
}  // namespace tarvolin::workflow
