/*
 * Checks how a flat archive listing becomes a tree of folders and files. A tree is drawn as text,
 * so one string comparison covers names, sizes, paths, nesting and order at once. Written cases
 * pin down single rules, and random listings are compared with a slow, plain builder in this same
 * file that follows the same rules. The remaining tests set limits: on path and name length, on
 * the memory a tree takes, and on how long its folders live.
 */
#include "workflow/engine/FileExplorerProvider.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace tarvolin::workflow;

namespace {

// An entry is filled as directory flag, name, path, size. The helpers take the path first, so the
// two strings change places here.
ArchiveEntryCustom Dir(std::string path, std::string name) { return {true, std::move(name), std::move(path), 0}; }
ArchiveEntryCustom FileEntry(std::string path, std::string name, std::uint64_t size = 1) {
  return {false, std::move(name), std::move(path), size};
}

// The tree as text, one line per item: indentation by depth, "name [path]" for folders with "/" after the
// name, files with their size; also checks depth, kind and parent links on the way.
void Describe(const Directory& folder, std::ostringstream& out) {
  // Folders are drawn before files at every level, whatever their order in the listing. Order
  // within each of the two groups is kept and so is part of the comparison.
  for (const auto& child : folder.Directories()) {
    EXPECT_EQ(child->Depth(), folder.Depth() + 1) << child->Name();
    // Compares addresses, so a parent with equal contents but another identity would not pass.
    EXPECT_EQ(child->Parent().get(), &folder) << child->Name();
    EXPECT_EQ(child->Type(), StorageType::Folder) << child->Name();
    // A folder directly under the root has depth 1 and gets no indentation, one at depth 2 gets
    // two spaces. Files use the depth of the folder that holds them, which lines them up with its
    // subfolders.
    out << std::string(2 * (child->Depth() - 1), ' ') << child->Name() << "/ [" << child->Path() << "]\n";
    Describe(*child, out);
  }
  for (const auto& file : folder.Files()) {
    EXPECT_EQ(file->Type(), StorageType::File) << file->Name();
    out << std::string(2 * folder.Depth(), ' ') << file->Name() << " (" << file->Size() << ") [" << file->Path()
        << "]\n";
  }
}

// Uses a new provider for each listing, so nothing from an earlier tree can influence this one,
// and checks the root itself because the drawing starts below it.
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

// The tree built the plain way: every segment looked up by walking the parent's children, no index and
// no reuse of the previous entry's folders. The fast builder must give exactly this tree.
std::string ReferenceTree(const std::vector<ArchiveEntryCustom>& entries) {
  // The root must be owned by a shared pointer from the start, since its children take their
  // parent link through shared_from_this.
  auto root = std::make_shared<Directory>("a.zip", "", 0);
  // Returns the first child with exactly this name, upper and lower case being different, or null
  // when there is none.
  auto child = [](Directory& parent, std::string_view name) -> std::shared_ptr<Directory> {
    for (auto& folder : parent.Directories())
      if (folder->Name() == name) return folder;
    return nullptr;
  };
  auto add = [](Directory& parent, std::string name, std::string path) {
    auto folder = std::make_shared<Directory>(std::move(name), std::move(path), parent.Depth() + 1);
    folder->SetParent(parent.shared_from_this());
    parent.Directories().push_back(folder);
    return folder;
  };
  std::vector<std::string_view> segments;
  for (const auto& entry : entries) {
    // The segments are views into the entry's path and are replaced on each round, so whatever is
    // kept in the tree is copied into a string first.
    FileExplorerProvider::SplitPath(entry.Path, segments);
    // Splitting drops the separators, so a leading one has to be read from the path itself. A path
    // made of separators only has no segments and does not count as absolute; it goes to the root
    // under its entry name.
    bool absolute = !segments.empty() && (entry.Path[0] == '/' || entry.Path[0] == '\\');
    // Only a whole segment of two dots leads upwards. A name such as a..b contains the dots but is
    // an ordinary folder.
    if (absolute || std::find(segments.begin(), segments.end(), "..") != segments.end()) {
      root->Files().push_back(std::make_shared<File>(entry.Path, entry.Path, entry.Size));  // leads outside
      continue;
    }
    // With no segment or just one, the entry belongs to the root and is named by its own name
    // instead of by the path. A folder named with a single dot makes nothing, and a folder that is
    // already there keeps its first path.
    if (segments.size() < 2) {
      if (!entry.IsDirectory) root->Files().push_back(std::make_shared<File>(entry.Name, entry.Path, entry.Size));
      else if (entry.Name != "." && !child(*root, entry.Name)) add(*root, entry.Name, entry.Path);
      continue;
    }
    std::shared_ptr<Directory> current = root;
    // Every segment but the last must be a folder. Those that no entry has announced so far are
    // made on the way.
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
      auto next = child(*current, segments[i]);
      if (!next) {
        // A made folder's path is its parent's path with forward slashes, without trailing
        // separators, then one slash and the new segment: below a folder listed as docs with a
        // trailing backslash, img becomes docs/img. At the root the parent's path is empty, and no
        // slash is put in front.
        std::string path = current->Path();
        for (char& c : path)
          if (c == '\\') c = '/';
        while (!path.empty() && path.back() == '/') path.pop_back();
        if (!path.empty()) path += '/';
        next = add(*current, std::string(segments[i]), path + std::string(segments[i]));
      }
      current = next;
    }
    // Below the root the last segment gives the name, for files and folders alike. A folder is
    // nevertheless looked for under its entry name, so an entry with path a/d/ and name b adds
    // nothing once a holds a folder b, while path a/b/ with name b/ adds a second b.
    std::string last(segments.back());
    if (!entry.IsDirectory) current->Files().push_back(std::make_shared<File>(last, entry.Path, entry.Size));
    else if (!child(*current, entry.Name)) add(*current, last, entry.Path);
  }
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
  // The first mention of a folder fixes its path. Announced as docs/ it keeps the trailing slash;
  // made for a file inside it, it is docs, and the directory entry that comes later changes
  // nothing.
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
      {"trailing and doubled separators produce nothing",
       {FileEntry("a//b/c.txt", "c.txt"), Dir("a/b//", "b")},
       "a/ [a]\n"
       "  b/ [a/b]\n"
       "    c.txt (1) [a//b/c.txt]\n"},
      {"paths leading outside make no folders and are listed at the top as they are",
       {FileEntry("../x.txt", "x.txt"), Dir("../", ".."), FileEntry("/etc/passwd", "passwd"),
        FileEntry("a/../../b", "b"), FileEntry("C:\\w.ini", "w.ini"), FileEntry("a..b/c..", "c.."),
        Dir("\\share\\", "share")},
       "a..b/ [a..b]\n"
       "  c.. (1) [a..b/c..]\n"
       "../x.txt (1) [../x.txt]\n"
       "../ (0) [../]\n"
       "/etc/passwd (1) [/etc/passwd]\n"
       "a/../../b (1) [a/../../b]\n"
       "C:\\w.ini (1) [C:\\w.ini]\n"
       "\\share\\ (0) [\\share\\]\n"},
      {"children keep entry order, names compared exactly",
       {FileEntry("b/1", "1"), FileEntry("a/2", "2"), FileEntry("B/3", "3"), FileEntry("b/4", "4")},
       "b/ [b]\n"
       "  1 (1) [b/1]\n"
       "  4 (1) [b/4]\n"
       "a/ [a]\n"
       "  2 (1) [a/2]\n"
       "B/ [B]\n"
       "  3 (1) [B/3]\n"},
      {"a folder entry is looked for under its own name, which may differ from its last segment",
       {FileEntry("a/b/c.txt", "c.txt"), Dir("a/b/", "b/"), Dir("a/d/", "b"), Dir("a/e", "x"), Dir("a/x", "x")},
       "a/ [a]\n"
       "  b/ [a/b]\n"
       "    c.txt (1) [a/b/c.txt]\n"
       "  b/ [a/b/]\n"
       "  e/ [a/e]\n"
       "  x/ [a/x]\n"},
      {"folder entries after files inside them",
       {FileEntry("a/b/c/1", "1"), Dir("a/b/c/", "c"), Dir("a\\b\\", "b"), FileEntry("a/b/c/2", "2")},
       "a/ [a]\n"
       "  b/ [a/b]\n"
       "    c/ [a/b/c]\n"
       "      1 (1) [a/b/c/1]\n"
       "      2 (1) [a/b/c/2]\n"},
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
  // A mismatch does not stop the loop, so one run shows every failing case, each with its
  // description.
  for (const auto& c : cases) EXPECT_EQ(Tree(c.entries), c.tree) << c.name;
}

TEST(FileExplorerProviderTests, RandomListingsGiveTheSameTreeAsAPlainChildWalk) {
  // Few distinct names and separators of every kind, so entries share, break and resume folder chains,
  // end in separators, repeat, and name folders that files later pass through.
  std::mt19937 random(1234);
  const std::vector<std::string> names{"a", "b", "ab", ".", "a b", "A"};
  const std::vector<std::string> separators{"/", "\\", "//", "/\\"};
  // Takes the generator's raw output modulo the list's length. As the seed is fixed, each run
  // draws the same listings and a failing round can be repeated.
  auto pick = [&random](const auto& list) { return list[random() % list.size()]; };
  for (int round = 0; round < 300; ++round) {
    std::vector<ArchiveEntryCustom> entries;
    int count = 1 + static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) {
      // About one path in six starts with a separator and therefore counts as leading outside.
      std::string path = random() % 6 == 0 ? pick(separators) : "";
      int depth = 1 + static_cast<int>(random() % 4);
      // Follows the segment added last, which is the entry's usual name.
      std::string last;
      for (int d = 0; d < depth; ++d) {
        last = pick(names);
        path += last;
        // Separators go only between segments here; a trailing one is added below, and only to
        // directories.
        if (d + 1 < depth) path += pick(separators);
      }
      bool directory = random() % 3 == 0;
      if (directory && random() % 2 == 0) path += pick(separators);
      // Often the folder that holds the previous entry, as archives list a folder after its content.
      if (directory && !entries.empty() && random() % 2 == 0) {
        std::vector<std::string_view> previous;
        FileExplorerProvider::SplitPath(entries.back().Path, previous);
        // With at least two segments the previous entry lies in a folder. After a/b/ab the new
        // entry becomes the folder a/b, each segment followed by a freshly drawn separator, and
        // takes the name b.
        if (previous.size() >= 2) {
          path.clear();
          for (std::size_t s = 0; s + 1 < previous.size(); ++s) path += std::string(previous[s]) + pick(separators);
          last = std::string(previous[previous.size() - 2]);
        }
      }
      // About one path in ten has no segments at all, while the entry keeps its name and kind.
      if (random() % 10 == 0) path = pick(separators);
      // One name in eight is drawn anew and may differ from the last segment, which reaches the
      // lookup by entry name. The index serves as size, so files with equal names can still be
      // told apart when their order is wrong.
      entries.push_back({directory, random() % 8 == 0 ? pick(names) : last, path, static_cast<std::uint64_t>(i)});
    }
    // Stops at the first differing round, as the later ones would only bury the useful output.
    ASSERT_EQ(Tree(entries), ReferenceTree(entries)) << "round " << round;
  }
}

TEST(FileExplorerProviderTests, PathsLongerThanTheSystemAllowsAreLeftOutAndCountedAndDeepTreesKeepNoFullPaths) {
  // Two bytes per folder and a trailing slash: three folders give a/a/a/.
  auto deep = [](int folders) {
    std::string path;
    for (int i = 0; i < folders; ++i) path += "a/";
    return path;
  };
  FileExplorerProvider provider;
  // 100,000 folders deep (200,000 bytes): the engine refuses the entry. It is shown nowhere rather than
  // at the top beside entries it does not belong with, no folder is made for it, and the root counts it.
  auto refused = provider.ParseArchive({FileEntry(deep(100000) + "deep.txt", "deep.txt"), FileEntry("ok.txt", "ok.txt")},
                                       "deep.tar.gz");
  EXPECT_TRUE(refused->Directories().empty());
  ASSERT_EQ(refused->Files().size(), 1u);
  EXPECT_EQ(refused->Files()[0]->Name(), "ok.txt");
  EXPECT_EQ(refused->UnlistedEntries(), 1u);

  // A name of 256 bytes, as a file or as a folder on the way, is one no file system holds either; 255 fit.
  auto names = provider.ParseArchive({FileEntry("x/" + std::string(256, 'n'), std::string(256, 'n')),
                                      FileEntry(std::string(256, 'f') + "/y.txt", "y.txt"),
                                      FileEntry("x/" + std::string(255, 'n'), std::string(255, 'n'))},
                                     "names.tar");
  EXPECT_EQ(names->UnlistedEntries(), 2u);
  // Only x is left. The 256-byte folder was not made for the file inside it, although that file's
  // own name is short.
  ASSERT_EQ(names->Directories().size(), 1u);
  ASSERT_EQ(names->Directories()[0]->Files().size(), 1u);
  EXPECT_EQ(names->Directories()[0]->Files()[0]->Name(), std::string(255, 'n'));
  EXPECT_TRUE(names->Files().empty());

  // 5,000 nested folder entries and a file at the bottom: the folders whose paths fit are in the tree,
  // one inside the other; none of the deeper ones turns up anywhere else.
  std::vector<ArchiveEntryCustom> nested;
  for (int depth = 1; depth <= 5000; ++depth) nested.push_back({true, "a", deep(depth), 0});
  nested.push_back(FileEntry(deep(5000) + "leaf.txt", "leaf.txt"));
  auto nestedTree = provider.ParseArchive(nested, "nested.tar");
  // A path of 2,048 folders has 4,096 bytes with its last slash and 4,095 without, and is the
  // longest one accepted. That leaves folders 2,049 to 5,000, which are 2,952 entries, and the
  // file at the bottom: 2,953 in all.
  EXPECT_EQ(nestedTree->UnlistedEntries(), 5000u - 2048u + 1u);
  std::shared_ptr<Directory> walked = nestedTree;
  int folders = 0;
  // Each step demands exactly one subfolder and no file, so an entry attached at a wrong level is
  // found at that level.
  while (!walked->Directories().empty()) {
    ASSERT_EQ(walked->Directories().size(), 1u);
    ASSERT_TRUE(walked->Files().empty()) << "at depth " << walked->Depth();
    walked = walked->Directories()[0];
    ++folders;
  }
  EXPECT_EQ(folders, 2048);
  // The file from the bottom must not slip into the deepest folder that was kept.
  EXPECT_TRUE(walked->Files().empty());

  // 2,000 folders deep fits the limit: the folders are made, and each still names its own path.
  auto tree = provider.ParseArchive({FileEntry(deep(2000) + "f.txt", "f.txt")}, "deep.tar.gz");
  std::shared_ptr<Directory> folder = tree;
  std::shared_ptr<Directory> middle;
  for (int depth = 1; depth <= 2000; ++depth) {
    ASSERT_EQ(folder->Directories().size(), 1u) << depth;
    folder = folder->Directories()[0];
    if (depth == 1000) middle = folder;
  }
  EXPECT_EQ(folder->Depth(), 2000);
  // These folders were made for the file and never announced, so their paths have no trailing
  // slash: 4,000 characters less one here, 2,000 less one for the folder halfway down.
  EXPECT_EQ(folder->Path(), deep(2000).substr(0, 3999));
  EXPECT_EQ(middle->Path(), deep(1000).substr(0, 1999));
  EXPECT_EQ(folder->Files().at(0)->Path(), deep(2000) + "f.txt");
}

TEST(FileExplorerProviderTests, TheTreeKeepsNoSecondCopyOfTheListedPaths) {
  // 2,000 files under 15 folders of 240-byte names (3.7 KB paths): the listing holds the paths; the
  // tree holds the folders' names once and each file's own name, not each file's path again.
  std::vector<ArchiveEntryCustom> entries;
  // Twenty chains with 100 files each. The chain's number is part of every folder name, so no two
  // chains share a folder and the tree holds 300 of them.
  for (int chain = 0; chain < 20; ++chain) {
    std::string prefix;
    for (int depth = 0; depth < 15; ++depth) prefix += std::string(240, static_cast<char>('a' + depth)) + std::to_string(chain) + "/";
    for (int i = 0; i < 100; ++i) entries.push_back(FileEntry(prefix + "f" + std::to_string(i), "f" + std::to_string(i)));
  }
  // Adds up the bytes in use on the heap and those in separately mapped blocks, since glibc counts
  // large allocations apart from the rest.
  auto inUse = [] {
    malloc_trim(0);
    auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
  };
  FileExplorerProvider provider;
  // Taken after the listing has been built, so its own paths are not part of the difference.
  auto before = inUse();
  auto root = provider.ParseArchive(entries, "long.tar.gz");
  auto perEntry = static_cast<double>(inUse() - before) / entries.size();
  // One copied path per file would take more than 3,600 bytes and break the limit. The names of
  // the 300 folders, shared out among 2,000 files, come to less than 40 bytes each.
  EXPECT_LT(perEntry, 1000.0);
  // And every file still names the path it was listed under.
  std::shared_ptr<Directory> deepest = root;
  while (!deepest->Directories().empty()) deepest = deepest->Directories().front();
  ASSERT_EQ(deepest->Files().size(), 100u);
  // Following the first folder at each level leads down chain 0, whose files are the first 100
  // entries, so the two indexes agree.
  for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(deepest->Files()[i]->Path(), entries[i].Path);
}

TEST(FileExplorerProviderTests, TheTreeIsFreedWithItsRoot) {
  // Watches a folder without keeping it alive. If a child's link to its parent were an owning one,
  // parent and child would hold each other and the folder would outlive the root.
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
  // Starts with old content to show that splitting replaces the list instead of adding to it.
  // Leading, doubled and trailing separators give no empty segments.
  std::vector<std::string_view> segments{"stale"};
  FileExplorerProvider::SplitPath("\\a//b\\c/", segments);
  EXPECT_EQ(segments, (std::vector<std::string_view>{"a", "b", "c"}));
  FileExplorerProvider::SplitPath("///", segments);
  EXPECT_TRUE(segments.empty());
}
