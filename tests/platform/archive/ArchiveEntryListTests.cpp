// The listing an open archive keeps: every entry reads back as it was added, however long its texts,
// and nothing listed ever moves, so a listing grows and is trimmed without copying what it holds.
#include "platform/archive/ArchiveEntryList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvolin::testing::archive {
namespace {

using platform::archive::ArchiveEntryList;

std::string PathOf(std::size_t i) {
  // Short paths, and now and then one far longer than the blocks the texts are kept in.
  if (i % 9973 == 0) return std::string(300000 + i % 7, 'L') + "/big" + std::to_string(i);
  return "folder_" + std::to_string(i / 50) + "/file_" + std::to_string(i) + ".txt";
}

TEST(ArchiveEntryListTests, EntriesReadBackAsAddedAndNeverMoveWhileTheListGrowsAndIsTrimmed) {
  constexpr std::size_t kCount = 60000;
  ArchiveEntryList list;
  list.Add(PathOf(0), "big0", false, 7, 1700000000);
  const char* firstPath = list[0].Path.data();
  for (std::size_t i = 1; i < kCount; ++i) {
    std::string path = PathOf(i);
    // Every third entry has a name that is not its path's last segment: kept beside the path.
    std::string name = i % 3 == 0 ? "other_" + std::to_string(i) : path.substr(path.rfind('/') + 1);
    list.Add(path, name, i % 50 == 0, i, i % 2 == 0 ? std::optional<std::int64_t>(i) : std::nullopt);
  }
  list.ShrinkToFit();
  list.Add("after/trim.txt", "trim.txt", false, 1);
  ASSERT_EQ(list.size(), kCount + 1);
  EXPECT_EQ(list[0].Path.data(), firstPath) << "the first entry's text moved";
  std::uint64_t textBytes = 0;
  for (std::size_t i = 1; i < kCount; ++i) {
    auto entry = list[i];
    std::string path = PathOf(i);
    ASSERT_EQ(entry.Path, path) << i;
    ASSERT_EQ(entry.Name, i % 3 == 0 ? "other_" + std::to_string(i) : path.substr(path.rfind('/') + 1)) << i;
    ASSERT_EQ(entry.IsDir, i % 50 == 0) << i;
    ASSERT_EQ(entry.Size, i) << i;
    ASSERT_EQ(entry.Modified, i % 2 == 0 ? std::optional<std::int64_t>(i) : std::nullopt) << i;
    textBytes += entry.Path.size();
  }
  EXPECT_EQ(list[kCount].Path, "after/trim.txt");
  EXPECT_EQ(list[kCount].Name, "trim.txt");
  // What the list reports holding is what it took: at least its texts and records, and once trimmed
  // not much more.
  EXPECT_GE(list.Bytes(), textBytes);
  EXPECT_LT(list.Bytes(), textBytes + kCount * 80);
}

}  // namespace
}  // namespace tarvolin::testing::archive
