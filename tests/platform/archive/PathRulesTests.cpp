/*
 * Checks the path rules of archive handling with plain strings, so no archive or file on disk is
 * needed. Entry paths are split into segments or refused, link targets are judged from the folder
 * that holds the link, and entries are matched against a selection. The last two tests cover
 * extensions and the order of volumes. Tables are walked with EXPECT checks, so one failing row
 * doesn't hide the rows after it.
 */
#include "platform/archive/detail/PathRules.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/archive/ArchiveFactory.h"

namespace tarvolin::platform::archive::detail {
namespace {

// Backslashes separate segments just as slashes do, and "." and empty segments vanish: "./a//b/"
// gives a, b. A ".." is refused even where it would stay inside, as in "a/..". A colon alone is no
// reason to refuse: "a:b.txt" stays one segment, while "C:/x" is refused.
TEST(PathRulesTests, UnsafeEntryPathsAreRefusedAndSafeOnesKeepTheirSegments) {
  struct Case {
    const char* path;
    bool safe;
    std::vector<std::string> segments;
  } cases[] = {
      {"a/b.txt", true, {"a", "b.txt"}},
      {"./a//b/", true, {"a", "b"}},
      {"a\\b.txt", true, {"a", "b.txt"}},
      {"../x", false, {}},
      {"a/../../x", false, {}},
      {"a/..", false, {}},
      {"/etc/passwd", false, {}},
      {"\\windows\\x", false, {}},
      {"C:/x", false, {}},
      {"a:b.txt", true, {"a:b.txt"}},
      {"..\\x", false, {}},
  };
  for (const auto& c : cases) {
    auto result = SafeSegments(c.path);
    EXPECT_EQ(result.has_value(), c.safe) << c.path;
    if (result) {
      EXPECT_EQ(*result, c.segments) << c.path;
    }
  }
}

// Leading ".." steps may climb only as far as the link's own depth: from d/l, "../a.txt" lands in
// the root, and "../../a.txt" leaves it. A ".." after a name is refused even where the text stays
// inside, as "x/../y" does from d/e/l.
TEST(PathRulesTests, LinkTargetsMustStayInsideTheDestination) {
  struct Case {
    std::vector<std::string> link;
    const char* target;
    bool safe;
  } cases[] = {
      {{"l"}, "a.txt", true},
      {{"d", "l"}, "../a.txt", true},
      {{"d", "l"}, "../../a.txt", false},
      {{"l"}, "../outside", false},
      {{"l"}, "/etc/passwd", false},
      {{"d", "l"}, "x/../../y", false},
      {{"d", "e", "l"}, "x/../y", false},
      {{"l"}, "", false},
      {{"d", "l"}, "./../b/c", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSafeLinkTarget(c.link, c.target), c.safe) << c.target;
}

TEST(PathRulesTests, SelectionTakesTheRootAFolderSubtreeOrOneFile) {
  std::vector<ArchiveEntry> folder{ArchiveEntry("docs\\", "docs", true)};
  EXPECT_TRUE(IsSelected(folder, "docs"));
  EXPECT_TRUE(IsSelected(folder, "docs/a/b.txt"));
  // A bare prefix comparison would wrongly take docs2; the match must end at a separator.
  EXPECT_FALSE(IsSelected(folder, "docs2/a.txt"));
  std::vector<ArchiveEntry> file{ArchiveEntry("docs/a.txt", "a.txt", false)};
  EXPECT_TRUE(IsSelected(file, "docs/a.txt"));
  EXPECT_FALSE(IsSelected(file, "docs/a.txt.bak"));
  EXPECT_TRUE(IsSelected({ArchiveEntry::Root()}, "anything/at/all"));
  EXPECT_FALSE(IsSelected({}, "a"));
}

TEST(PathRulesTests, ExtensionsAreLowerCaseWithTheirDot) {
  EXPECT_EQ(ExtensionOf("dir/Photo.JPG"), ".jpg");
  EXPECT_EQ(ExtensionOf("archive.tar.gz"), ".gz");
  EXPECT_EQ(ExtensionOf(".bashrc"), "");
  EXPECT_EQ(ExtensionOf("README"), "");
  EXPECT_EQ(ExtensionOf("dot."), "");
}

// Part numbers compare as numbers, so part2 precedes part10. The .rar comes before .r00, but the
// .zip comes after its .z01 and .z02.
TEST(PathRulesTests, VolumesArePutInVolumeOrderWhateverOrderTheyCameIn) {
  struct Case {
    std::vector<std::string> picked;
    std::vector<std::string> ordered;
  } cases[] = {
      {{"b.part10.rar", "b.part2.rar", "b.part1.rar"}, {"b.part1.rar", "b.part2.rar", "b.part10.rar"}},
      {{"x.r01", "x.rar", "x.r00"}, {"x.rar", "x.r00", "x.r01"}},
      {{"/t/x.7z.010", "/t/x.7z.002", "/t/x.7z.001"}, {"/t/x.7z.001", "/t/x.7z.002", "/t/x.7z.010"}},
      {{"s.zip", "s.z02", "s.z01"}, {"s.z01", "s.z02", "s.zip"}},
  };
  for (const auto& c : cases) {
    std::vector<ArchivePartInput> parts;
    // The inputs are null because ordering needs nothing but the names.
    for (const auto& name : c.picked) parts.push_back({nullptr, name});
    std::vector<std::string> ordered;
    for (const auto& part : ArchiveFactory::OrderVolumes(parts)) ordered.push_back(part.Name);
    EXPECT_EQ(ordered, c.ordered);
  }
}

}  // namespace
}  // namespace tarvolin::platform::archive::detail
