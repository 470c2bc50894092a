/*
 * Checks how the volumes of a split archive are found from any one of them. For a table of folders
 * it compares the parts present, the names of the missing ones and the name of the whole archive.
 * A second test covers files that must not count as a set, along with the helpers that judge a
 * name alone.
 */
#include "platform/archive/VolumeSet.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using tarvolin::platform::archive::FindVolumeSet;
using tarvolin::platform::archive::IsVolumeName;
using tarvolin::platform::archive::VolumeArchiveName;

std::vector<std::string> Names(const std::vector<fs::path>& paths) {
  std::vector<std::string> names;
  for (const auto& path : paths) names.push_back(path.filename().string());
  return names;
}

TEST(VolumeSetTests, AnyPartFindsItsSiblingsInVolumeOrderAndNamesTheMissingOnes) {
  struct Case {
    std::vector<std::string> files;  // in the folder
    std::string asked;
    std::vector<std::string> parts;
    std::vector<std::string> missing;
    std::string archive;
  };
  // Gaps are named in the style of the files found: part01 and part03 miss "x.part02.rar", with
  // its zero kept. Numbering may start at 000, but without that file the first expected is 001, so
  // 002 and 003 miss only "d.tar.001". Name matching ignores case, though the archive's name gets
  // a lower-case ".zip".
  const Case cases[] = {
      {{"x.part1.rar", "x.part2.rar", "x.part3.rar", "y.part1.rar"}, "x.part2.rar",
       {"x.part1.rar", "x.part2.rar", "x.part3.rar"}, {}, "x.rar"},
      {{"x.part01.rar", "x.part03.rar"}, "x.part03.rar", {"x.part01.rar", "x.part03.rar"}, {"x.part02.rar"}, "x.rar"},
      {{"old.rar", "old.r00", "old.r01"}, "old.r01", {"old.rar", "old.r00", "old.r01"}, {}, "old.rar"},
      {{"old.r00"}, "old.r00", {"old.r00"}, {"old.rar"}, "old.rar"},
      {{"d.tar.002", "d.tar.003"}, "d.tar.003", {"d.tar.002", "d.tar.003"}, {"d.tar.001"}, "d.tar"},
      {{"s.000", "s.001"}, "s.001", {"s.000", "s.001"}, {}, "s"},
      {{"split.z01", "split.z02"}, "split.z01", {"split.z01", "split.z02"}, {"split.zip"}, "split.zip"},
      {{"Case.Z01", "Case.ZIP"}, "Case.ZIP", {"Case.Z01", "Case.ZIP"}, {}, "Case.zip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    auto folder = tarvolin::testing::TestHome() / "set";
    // The rows share one folder, so files left from the row before could be taken for siblings.
    fs::remove_all(folder);
    for (const auto& name : c.files) tarvolin::testing::WriteFile(folder / name, "part");
    auto set = FindVolumeSet(folder / c.asked);
    // ASSERT ends the test here, as the lines below dereference the set.
    ASSERT_TRUE(set.has_value());
    EXPECT_EQ(Names(set->Parts), c.parts);
    EXPECT_EQ(set->Missing, c.missing);
    EXPECT_EQ(set->ArchiveName, c.archive);
  }
}

// "alone.001" and "alone.part1.rar" look like first volumes, but with no sibling they are whole
// files. "notes.txt" isn't written, so a path that doesn't exist gives no set either.
TEST(VolumeSetTests, AWholeArchiveWhateverItsNameIsNoSet) {
  auto folder = tarvolin::testing::TestHome();
  for (auto name : {"plain.zip", "plain.rar", "alone.001", "alone.part1.rar", "report.2024"})
    tarvolin::testing::WriteFile(folder / name, "whole");
  for (auto name : {"plain.zip", "plain.rar", "alone.001", "alone.part1.rar", "report.2024", "notes.txt"})
    EXPECT_FALSE(FindVolumeSet(folder / name).has_value()) << name;
  EXPECT_FALSE(IsVolumeName("plain.zip"));
  EXPECT_FALSE(IsVolumeName("plain.rar"));
  EXPECT_TRUE(IsVolumeName("a.z01"));
  EXPECT_TRUE(IsVolumeName("a.7z.001"));
  // The folder is dropped along with the volume number; a name that is no volume comes back
  // unchanged.
  EXPECT_EQ(VolumeArchiveName("/in/a/vol.7z.001"), "vol.7z");
  EXPECT_EQ(VolumeArchiveName("notes.txt"), "notes.txt");
}

}  // namespace
