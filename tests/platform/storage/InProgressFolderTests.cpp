// Folders that runs make among a person's files, and what a start after a kill does with them.
#include "platform/storage/InProgressFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/storage/AppDataPaths.h"
#include "tests/support/TestSupport.h"

namespace tarvolin::testing {
namespace {

namespace fs = std::filesystem;
using platform::storage::AppDataPaths;
using platform::storage::InProgressFolder;

/// What a run killed while it had a folder in charge (`begin` takes charge of it) leaves: its record,
/// and no lock.
void KilledWhile(const std::function<std::unique_ptr<InProgressFolder>()>& begin) {
  auto records = AppDataPaths::TemporaryFolder() / "RunsInProgress";
  std::map<fs::path, std::string> before;
  if (fs::exists(records))
    for (const auto& e : fs::directory_iterator(records)) before[e.path()] = "";
  std::map<fs::path, std::string> kept;
  {
    auto run = begin();
    ASSERT_NE(run, nullptr);
    for (const auto& e : fs::directory_iterator(records)) {
      if (before.count(e.path())) continue;
      std::ifstream in(e.path(), std::ios::binary);
      kept[e.path()].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }  // the record goes, and the lock with it
  ASSERT_EQ(kept.size(), 1u);
  for (const auto& [path, content] : kept) WriteFile(path, content);
}

void KilledWhileRunning(const fs::path& folder, InProgressFolder::Kind kind) {
  KilledWhile([&] { return InProgressFolder::Begin(folder, kind); });
}

TEST(InProgressFolderTests, AStartAfterAKillRemovesTheStagingFoldersWholeAndTheRunFoldersOnlyWhenEmpty) {
  auto home = TestHome();
  auto out = home / "out";
  struct Case {
    const char* name;
    InProgressFolder::Kind kind;
    std::vector<std::string> files;  // made after the run began, below the folder
    bool removed;
  } cases[] = {
      {"empty run folder", InProgressFolder::Kind::RunFolder, {}, true},
      {"run folder with a file", InProgressFolder::Kind::RunFolder, {"a.txt"}, false},
      {"run folder with an empty folder", InProgressFolder::Kind::RunFolder, {"inner/"}, false},
      {"staging folder", InProgressFolder::Kind::Staging, {"a.txt", "deep/er/b.txt", "empty/"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto folder = out / c.name;
    fs::create_directories(folder);
    KilledWhileRunning(folder, c.kind);
    for (const auto& file : c.files) {
      if (file.back() == '/')
        fs::create_directories(folder / file);
      else
        WriteFile(folder / file, "data");
    }
  }
  // A run folder that holds nothing once the run's own hidden folder inside it is gone.
  auto nested = out / "run folder with its staging";
  fs::create_directories(nested / ".staging");
  WriteFile(nested / ".staging" / "x" / "y.txt", "unfinished run");
  KilledWhileRunning(nested, InProgressFolder::Kind::RunFolder);
  KilledWhileRunning(nested / ".staging", InProgressFolder::Kind::Staging);
  // A recorded folder replaced meanwhile by another of the same name is not the one made: it stays.
  auto replaced = out / "replaced";
  fs::create_directories(replaced);
  KilledWhileRunning(replaced, InProgressFolder::Kind::Staging);
  fs::rename(replaced, out / "renamed away");
  WriteFile(replaced / "theirs.txt", "the person's");
  // A folder whose run still goes, here or in another instance, stays while its lock is held.
  auto live = out / "live";
  fs::create_directories(live);
  auto running = InProgressFolder::Begin(live, InProgressFolder::Kind::Staging);
  ASSERT_NE(running, nullptr);
  // A link where a folder was recorded is not followed.
  auto target = home / "elsewhere";
  WriteFile(target / "keep.txt", "kept");
  auto linked = out / "linked";
  fs::create_directories(linked);
  KilledWhileRunning(linked, InProgressFolder::Kind::Staging);
  fs::remove(linked);
  fs::create_symlink(target, linked);

  // Killed between its record and its making: the run folder is found by its name, or the next free
  // one, made after the record; what was there before and holds anything stays.
  auto dated = out / "Tarvolin 14.Dec.2026 18-18-21";
  WriteFile(dated / "earlier.txt", "an earlier run's");
  KilledWhile([&] { return InProgressFolder::Expect(dated); });
  fs::create_directories(out / "Tarvolin 14.Dec.2026 18-18-21 (2)");

  EXPECT_EQ(InProgressFolder::Sweep(), 5u);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(out / c.name), !c.removed) << c.name;
  EXPECT_EQ(ReadFile(out / "run folder with a file" / "a.txt"), "data");
  EXPECT_FALSE(fs::exists(nested));
  EXPECT_EQ(ReadFile(replaced / "theirs.txt"), "the person's");
  EXPECT_TRUE(fs::is_directory(out / "renamed away"));
  EXPECT_TRUE(fs::is_directory(live));
  EXPECT_EQ(ReadFile(target / "keep.txt"), "kept");
  EXPECT_TRUE(fs::is_symlink(linked));
  EXPECT_EQ(ReadFile(dated / "earlier.txt"), "an earlier run's");
  EXPECT_FALSE(fs::exists(out / "Tarvolin 14.Dec.2026 18-18-21 (2)"));

  // The run still going ends without a kill: its record goes with it, and a later start finds nothing.
  running.reset();
  EXPECT_EQ(InProgressFolder::Sweep(), 0u);
  EXPECT_TRUE(fs::is_directory(live));
  EXPECT_FALSE(fs::exists(AppDataPaths::TemporaryFolder() / "RunsInProgress"));
}

TEST(InProgressFolderTests, ARunRemovesItsFolderOnlyWhileEmptyAndAHiddenFolderWithEverythingInIt) {
  auto home = TestHome();
  auto empty = home / "empty", filled = home / "filled", staging = home / "staging";
  fs::create_directories(empty);
  WriteFile(filled / "a.txt", "a");
  // Deeper than a process may hold folders open at once.
  fs::create_directories(staging);
  int level = ::open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int i = 0; i < 1500 && level >= 0; ++i) {
    ASSERT_EQ(::mkdirat(level, "d", 0700), 0);
    int next = ::openat(level, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(level);
    level = next;
  }
  ASSERT_GE(level, 0);
  int leaf = ::openat(level, "leaf.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  EXPECT_GE(leaf, 0);
  ::close(leaf);
  ::close(level);
  auto a = InProgressFolder::Begin(empty, InProgressFolder::Kind::RunFolder);
  auto b = InProgressFolder::Begin(filled, InProgressFolder::Kind::RunFolder);
  auto c = InProgressFolder::Begin(staging, InProgressFolder::Kind::Staging);
  EXPECT_TRUE(a->RemoveIfEmpty());
  EXPECT_FALSE(b->RemoveIfEmpty());
  EXPECT_TRUE(c->RemoveWhole());
  EXPECT_FALSE(fs::exists(empty));
  EXPECT_EQ(ReadFile(filled / "a.txt"), "a");
  EXPECT_FALSE(fs::exists(staging));
}

}  // namespace
}  // namespace tarvolin::testing
