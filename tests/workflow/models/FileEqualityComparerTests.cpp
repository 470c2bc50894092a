/*
 * Checks that items are identified by their path alone, both when the comparer is called directly
 * and when it serves as the hash and equality of a set.
 */
#include "workflow/models/FileEqualityComparer.h"

#include <gtest/gtest.h>

#include <memory>
#include <unordered_set>

#include "workflow/models/Directory.h"
#include "workflow/models/File.h"

using namespace tarvolin::workflow;

TEST(FileEqualityComparerTests, ItemsAreEqualByPathAlone) {
  File a("a.txt", "docs/a.txt", 1);
  File renamed("b.txt", "docs/a.txt", 2);
  // Only the case of the path differs here, which is enough to make the items unequal.
  File otherCase("a.txt", "Docs/a.txt", 1);
  Directory folder("a.txt", "docs/a.txt", 1);
  EXPECT_TRUE(FileEqualityComparer::Equals(&a, &renamed));
  EXPECT_TRUE(FileEqualityComparer::Equals(&a, &folder));
  EXPECT_FALSE(FileEqualityComparer::Equals(&a, &otherCase));
  EXPECT_FALSE(FileEqualityComparer::Equals(&a, nullptr));
  EXPECT_TRUE(FileEqualityComparer::Equals(nullptr, nullptr));
  // Equal items must share a hash, or a hash set could keep both of them.
  EXPECT_EQ(FileEqualityComparer::GetHashCode(&a), FileEqualityComparer::GetHashCode(&renamed));
}

TEST(FileEqualityComparerTests, MissingItemsAndEmptyPathsHashToZero) {
  File noPath;
  EXPECT_EQ(FileEqualityComparer::GetHashCode(nullptr), 0u);
  EXPECT_EQ(FileEqualityComparer::GetHashCode(&noPath), 0u);
}

TEST(FileEqualityComparerTests, ServesAsTheHashAndEqualityOfASet) {
  std::unordered_set<std::shared_ptr<IFile>, FileEqualityComparer, FileEqualityComparer> items;
  items.insert(std::make_shared<File>("a", "x/a", 0));
  items.insert(std::make_shared<File>("b", "x/a", 0));
  items.insert(std::make_shared<Directory>("x", "x", 1));
  // The two files share the path "x/a", so the second insert is dropped.
  EXPECT_EQ(items.size(), 2u);
}
