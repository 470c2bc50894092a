#include "workflow/engine/FileExplorerProvider.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace tarvolin::workflow;

namespace {

ArchiveEntryCustom Dir(std::string path, std::string name) { return {true, std::move(name), std::move(path), 0}; }
ArchiveEntryCustom FileEntry(std::string path, std::string name, std::uint64_t size = 1) {
  return {false, std::move(name), std::move(path), size};
}

// The tree as text, one line per item: indentation by depth, "name [path]" for folders with "/" after the
// name, files with their size; also checks depth, kind and parent links on the way.
void Describe(const Directory& folder, std::ostringstream& out) {
  for (const auto& child : folder.Directories()) {
    EXPECT_EQ(child->Depth(), folder.Depth() + 1) << child->Name();
    EXPECT_EQ(child->Parent().get(), &folder) << child->Name();
    EXPECT_EQ(child->Type(), StorageType::Folder) << child->Name();
    out << std::string(2 * (child->Depth() - 1), ' ') << child->Name() << "/ [" << child->Path() << "]\n";
    Describe(*child, out);
  }
  for (const auto& file : folder.Files()) {
    EXPECT_EQ(file->Type(), StorageType::File) << file->Name();
    out << std::string(2 * folder.Depth(), ' ') << file->Name() << " (" << file->Size() << ") [" << file->Path()
        << "]\n";
  }
}

std::string Tree(const std::vector<ArchiveEntryCustom>& entries) {
  FileExplorerProvider provider;
  auto root = provider.ParseArchive(entries, "a.zip");
  EXPECT_EQ(root->Name(), "a.zip");
  EXPECT_EQ(root->Depth(), 0);
  EXPECT_EQ(root->Path(), "");
  EXPECT_EQ(root->Parent(), nullptr);
  std::ostringstream out;
  Describe(*root, out);
  return out.str();
}

}  // namespace

TEST(FileExplorerProviderTests, AnEmptyListGivesTheBareRoot) {
  FileExplorerProvider provider;
  auto root = provider.ParseArchive({}, "empty.7z");
  EXPECT_EQ(root->Name(), "empty.7z");
  EXPECT_EQ(root->Type(), StorageType::Folder);
  EXPECT_TRUE(root->Directories().empty());
  EXPECT_TRUE(root->Files().empty());
}

TEST(FileExplorerProviderTests, BuildsTheExpectedTrees) {
  struct Case {
    const char* name;
    std::vector<ArchiveEntryCustom> entries;
    const char* tree;
  };
  const Case cases[] = {
      {"directory entry before its file",
       {Dir("docs/", "docs"), FileEntry("docs/a.txt", "a.txt", 5)},
       "docs/ [docs/]\n"
       "  a.txt (5) [docs/a.txt]\n"},
      {"file before its directory entry",
       {FileEntry("docs/a.txt", "a.txt", 5), Dir("docs/", "docs")},
       "docs/ [docs]\n"
       "  a.txt (5) [docs/a.txt]\n"},
      {"folders made from a backslash path",
       {FileEntry("x\\y\\z.bin", "z.bin", 9)},
       "x/ [x]\n"
       "  y/ [x/y]\n"
       "    z.bin (9) [x\\y\\z.bin]\n"},
      {"implicit folder below an announced one takes a normalised path",
       {Dir("docs\\", "docs"), FileEntry("docs\\img\\p.png", "p.png")},
       "docs/ [docs\\]\n"
       "  img/ [docs/img]\n"
       "    p.png (1) [docs\\img\\p.png]\n"},
      {"same directory twice, same file twice",
       {Dir("d/", "d"), Dir("d/", "d"), Dir("d/e/", "e"), Dir("d/e/", "e"), FileEntry("f", "f"),
        FileEntry("f", "f")},
       "d/ [d/]\n"
       "  e/ [d/e/]\n"
       "f (1) [f]\n"
       "f (1) [f]\n"},
      {"top-level dot folder skipped, dot segment kept",
       {Dir(".", "."), Dir("./", "."), FileEntry("./a.txt", "a.txt")},
       "./ [.]\n"
       "  a.txt (1) [./a.txt]\n"},
      {"path of separators only lands in the root under the entry name",
       {FileEntry("//", "odd"), FileEntry("", "blank")},
       "odd (1) [//]\n"
       "blank (1) []\n"},
      {"leading, trailing and doubled separators produce nothing",
       {FileEntry("/a//b/c.txt", "c.txt"), Dir("a/b//", "b")},
       "a/ [a]\n"
       "  b/ [a/b]\n"
       "    c.txt (1) [/a//b/c.txt]\n"},
      {"children keep entry order, names compared exactly",
       {FileEntry("b/1", "1"), FileEntry("a/2", "2"), FileEntry("B/3", "3"), FileEntry("b/4", "4")},
       "b/ [b]\n"
       "  1 (1) [b/1]\n"
       "  4 (1) [b/4]\n"
       "a/ [a]\n"
       "  2 (1) [a/2]\n"
       "B/ [B]\n"
       "  3 (1) [B/3]\n"},
      {"a folder entry whose name differs from its last segment reuses the folder",
       {FileEntry("a/b/c.txt", "c.txt"), Dir("a/b/", "b/")},
       "a/ [a]\n"
       "  b/ [a/b]\n"
       "    c.txt (1) [a/b/c.txt]\n"},
      {"deep file after a break in the chain",
       {FileEntry("a/b/c/1", "1"), FileEntry("x/2", "2"), FileEntry("a/b/c/3", "3"), FileEntry("a/b/4", "4")},
       "a/ [a]\n"
       "  b/ [a/b]\n"
       "    c/ [a/b/c]\n"
       "      1 (1) [a/b/c/1]\n"
       "      3 (1) [a/b/c/3]\n"
       "    4 (1) [a/b/4]\n"
       "x/ [x]\n"
       "  2 (1) [x/2]\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Tree(c.entries), c.tree) << c.name;
}

TEST(FileExplorerProviderTests, TheTreeIsFreedWithItsRoot) {
  std::weak_ptr<Directory> child;
  {
    FileExplorerProvider provider;
    auto root = provider.ParseArchive({FileEntry("a/b/c", "c")}, "a.zip");
    child = root->Directories().at(0)->Directories().at(0);
    EXPECT_FALSE(child.expired());
  }
  EXPECT_TRUE(child.expired());
}

TEST(FileExplorerProviderTests, SplitsPathsAtBothSeparators) {
  std::vector<std::string_view> segments{"stale"};
  FileExplorerProvider::SplitPath("\\a//b\\c/", segments);
  EXPECT_EQ(segments, (std::vector<std::string_view>{"a", "b", "c"}));
  FileExplorerProvider::SplitPath("///", segments);
  EXPECT_TRUE(segments.empty());
}
