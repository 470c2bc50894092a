/*
 * Checks that ZOrderedChild behaves as a value: equality, hashing and its text form take in index,
 * z-index and child alike.
 */
#include "foundation/extensions/ZOrderedChild.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

using namespace tarvolin::foundation;

namespace {
struct Element {
  std::string name;
  std::string ToString() const { return "Element " + name; }
};
}  // namespace

TEST(ZOrderedChildTests, ComparesAndHashesMemberByMember) {
  ZOrderedChild<std::string> a{0, 5, "first"};
  ZOrderedChild<std::string> same{0, 5, "first"};
  ZOrderedChild<std::string> otherZ{0, 1, "first"};
  EXPECT_EQ(a, same);
  EXPECT_NE(a, otherZ);
  EXPECT_NE(a, (ZOrderedChild<std::string>{1, 5, "first"}));
  // Equal values must hash alike for the set to merge them: a and same collapse into one entry,
  // otherZ stays, leaving two.
  std::unordered_set<ZOrderedChild<std::string>> set{a, same, otherZ};
  EXPECT_EQ(set.size(), 2u);
}

TEST(ZOrderedChildTests, TextFormNamesEveryMember) {
  EXPECT_EQ((ZOrderedChild<std::string>{2, 5, "panel"}).ToString(), "{ Index = 2, ZIndex = 5, Child = panel }");
  // A child with its own ToString is printed through it, while strings and numbers are written
  // directly.
  EXPECT_EQ((ZOrderedChild<Element>{0, -1, Element{"b"}}).ToString(), "{ Index = 0, ZIndex = -1, Child = Element b }");
  EXPECT_EQ((ZOrderedChild<int>{1, 1, 42}).ToString(), "{ Index = 1, ZIndex = 1, Child = 42 }");
}
