/*
 * Checks the order in which names are listed and how items are arranged by it. Names compare by
 * letters without case or accents and by the value of their digit runs, with finer differences
 * used only to break ties. Sorting puts folders ahead of files, and the position lookup is then
 * tried on that sorted list.
 */
#include "workflow/models/NaturalOrder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "workflow/models/Directory.h"
#include "workflow/models/File.h"

namespace tarvolin::workflow {
namespace {

TEST(NaturalOrderTests, NamesCompareByLetterWithoutCaseAndByNumberValue) {
  struct Case {
    const char* first;
    const char* second;
  };
  // Each first name comes before its second.
  const std::vector<Case> before = {
      {"f2", "f10"},       {"f00987", "f05512"}, {"a", "B"},         {"B", "c"},          {"file", "file1"},
      {"x9y", "x10y"},     {"v1.2", "v1.10"},    {"A", "a"},         {"f2", "f02"},       {"", "a"},
      {"2024-1", "2024-01-5"}, {"photo 9", "Photo 10"},
      // Letters first without their accents, case aside; the accent only breaks a tie.
      {"Élan", "zeta"},    {"élan", "Emil"},     {"Ärger", "Zebra"}, {"Ñu", "oso"},       {"straße", "strasse1"},
      {"e", "é"},          {"Éa", "eb"},         {"Øre", "pi"},      {"E\xcc\x81lan", "Emil"}, {"ábc2", "ABC10"},
      {"абв", "Где"},      {"Ωμέγα", "ωω"},      {"zeta", "\xff"},
  };
  // Ties are covered too: "f2" and "f02" have the same number value, yet one must come first. The
  // "\xff" entry is not valid UTF-8 and still needs a fixed place.
  for (const auto& c : before) {
    SCOPED_TRACE(std::string(c.first) + " < " + c.second);
    EXPECT_LT(CompareNatural(c.first, c.second), 0);
    // The swapped call must give the opposite sign, since sorting needs a consistent order.
    EXPECT_GT(CompareNatural(c.second, c.first), 0);
  }
  EXPECT_EQ(CompareNatural("Same10", "Same10"), 0);
  EXPECT_NE(CompareNatural("E\xcc\x81", "E"), 0) << "different names never compare as one";
}

TEST(NaturalOrderTests, FoldersComeFirstAndAnItemFindsItsPlace) {
  std::vector<std::shared_ptr<IFile>> items = {
      std::make_shared<File>("f10", "f10", 1), std::make_shared<Directory>("zeta", "zeta", 1),
      std::make_shared<File>("f9", "f9", 1), std::make_shared<Directory>("Alpha", "Alpha", 1)};
  SortFoldersFirst(items);
  std::vector<std::string> names;
  for (const auto& item : items) names.push_back(item->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "zeta", "f9", "f10"}));
  // The list is now Alpha, zeta, f9, f10, so "f9a" belongs at index 3, before f10.
  EXPECT_EQ(SortedPosition(items, File("f9a", "", 1)), 3u);
  EXPECT_EQ(SortedPosition(items, Directory("beta", "", 1)), 1u);
  // By name "a" would lead, but a file cannot go before the two folders.
  EXPECT_EQ(SortedPosition(items, File("a", "", 1)), 2u);
}

}  // namespace
}  // namespace tarvolin::workflow
