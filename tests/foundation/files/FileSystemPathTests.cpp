/*
 * Checks how a path string is split into a storage root, a folder list and an item name, and how
 * these parts are put together again as formatted paths and lock keys. Different spellings of one
 * location must give one key, because the key decides which operations wait for each other. Paths
 * that leave no item name are refused on construction.
 */
#include <gtest/gtest.h>

#include "foundation/files/FileSystemPath.h"
#include "platform/core/Exceptions.h"

using namespace tarvolin::foundation::files;
using tarvolin::platform::ArgumentException;

TEST(FileSystemPathTests, ParsesRootPrefixesAndSeparators) {
  // Root prefixes match in any letter case, and repeated or mixed separators collapse. In the last
  // row "Other" is no known root, so nothing is stripped: the scheme itself becomes the first
  // folder below the local root.
  struct Case {
    std::string path;
    StorageType type;
    std::vector<std::string> folders;
    std::string item;
    std::string formatted;
  } cases[] = {
      {"a//b\\c", StorageType::Local, {"a", "b"}, "c", "a\\b\\c"},
      {"/Cache/", StorageType::Local, {}, "Cache", "Cache"},
      {"ms-appx:///Assets/x.png", StorageType::Package, {"Assets"}, "x.png", "Assets\\x.png"},
      {"MS-APPDATA:///LOCAL/Cache/k", StorageType::Local, {"Cache"}, "k", "Cache\\k"},
      {"ms-appdata:///Roaming/a/b", StorageType::Roaming, {"a"}, "b", "a\\b"},
      {"ms-appdata:///Other/a", StorageType::Local, {"ms-appdata:", "Other"}, "a", "ms-appdata:\\Other\\a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    FileSystemPath path(c.path);
    EXPECT_EQ(path.GetStorageType(), c.type);
    EXPECT_EQ(path.FolderTree(), c.folders);
    EXPECT_EQ(path.ItemName(), c.item);
    EXPECT_EQ(path.FormattedPath(), c.formatted);
  }
}

TEST(FileSystemPathTests, RefusesPathsWithoutAName) {
  // Once the root prefix and separators are removed, nothing remains in these inputs to serve as
  // the item name.
  for (std::string path : {"", "///", "\\/\\", "ms-appdata:///Local/", "ms-appx:///"}) {
    EXPECT_THROW(FileSystemPath{path}, ArgumentException) << path;
  }
}

TEST(FileSystemPathTests, LockKeysNameTheRootAndTheItemCaseSensitively) {
  // The key is the root's name followed directly by the formatted path, with no separator between
  // "Local" and "Cache".
  EXPECT_EQ(FileSystemPath("Cache/ab12").LockKey(), "LocalCache\\ab12");
  EXPECT_EQ(FileSystemPath("/Cache\\x").LockKey(), FileSystemPath("Cache/x").LockKey());
  EXPECT_EQ(FileSystemPath("ms-appdata:///Local/Cache/x").LockKey(), FileSystemPath("Cache/x").LockKey());
  EXPECT_NE(FileSystemPath("cache/x").LockKey(), FileSystemPath("Cache/x").LockKey());
  EXPECT_NE(FileSystemPath("ms-appdata:///Roaming/Cache/x").LockKey(), FileSystemPath("Cache/x").LockKey());
  // A file reached through its folder shares the lock of the same file opened by name.
  FileSystemPath folder("/Cache");
  EXPECT_EQ(FileSystemPath(folder, "x").LockKey(), FileSystemPath("Cache/x").LockKey());
  // Folder steps are keyed by their own path and root, even when a name repeats on the way.
  FileSystemPath repeated("ms-appdata:///Roaming/a/b/a/c");
  // The argument counts folders from the root: 1 covers the first "a", 3 covers a\b\a, so the two
  // folders named "a" get different keys.
  EXPECT_EQ(repeated.FolderLockKey(1), "Roaminga");
  EXPECT_EQ(repeated.FolderLockKey(3), "Roaminga\\b\\a");
}

TEST(FileSystemPathTests, FindsAFolderOnThePathByName) {
  FileSystemPath path("ms-appdata:///Roaming/one/two/three.txt");
  auto two = path.GetItemFileSystemPath("two");
  ASSERT_NE(two, nullptr);
  // The result keeps the steps leading to the folder, not just its name; a name that is not on the
  // path gives null.
  EXPECT_EQ(two->FormattedPath(), "one\\two");
  EXPECT_EQ(two->GetStorageType(), StorageType::Local);
  EXPECT_EQ(path.GetItemFileSystemPath("four"), nullptr);
}
