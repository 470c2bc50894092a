// Files several running instances change: the lock beside them is never followed through a link and
// never waited for without end; the access list keeps a file it can't read and stays bounded.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/storage/FileSystemFaults.h"
#include "platform/storage/SharedFile.h"
#include "platform/storage/StorageFile.h"
#include "platform/storage/StorageItemAccessList.h"
#include "tests/platform/storage/StorageTestSupport.h"

using namespace tarvolin::platform;
using namespace tarvolin::platform::storage;
using tarvolin::testing::OutsideFolder;
namespace fs = std::filesystem;

namespace {

/// Storage warnings of the scope, kept for the test to look at.
class CapturedWarnings {
 public:
  CapturedWarnings() {
    StorageWarnings::SetHandler([this](const std::string& message) { messages.push_back(message); });
  }
  ~CapturedWarnings() { StorageWarnings::SetHandler(nullptr); }
  std::vector<std::string> messages;
};

std::optional<std::string> Write(const std::string& text) { return text; }

std::shared_ptr<IStorageItem> SharedListFileAt(const fs::path& path) {
  tarvolin::testing::WriteFile(path, "x");
  return StorageFile::GetFileFromPathAsync(path.string()).Get();
}

}  // namespace

TEST(SharedFileTest, ALockFileThatIsALinkIsNotFollowedAndTheChangeIsStillMade) {
  auto home = tarvolin::testing::TestHome();
  auto file = home / "list.json";
  auto target = home / "elsewhere" / "created-through-the-link";
  fs::create_directories(target.parent_path());
  fs::create_symlink(target, file.string() + ".lock");
  CapturedWarnings warnings;
  ChangeSharedFile(file, [](const std::optional<std::string>&) { return Write("changed"); });
  EXPECT_EQ(tarvolin::testing::ReadFile(file), "changed");
  EXPECT_FALSE(fs::exists(target));
  ASSERT_EQ(warnings.messages.size(), 1u);
  EXPECT_NE(warnings.messages[0].find("symbolic link"), std::string::npos);
}

TEST(SharedFileTest, ALockHeldByAStoppedInstanceIsWaitedForOnlyABoundedTime) {
  auto file = tarvolin::testing::TestHome() / "settings.json";
  auto lock = file.string() + ".lock";
  // Another instance holds the lock and is stopped (suspended in a terminal, say).
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    ::kill(::getpid(), SIGSTOP);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));

  SharedFileLock::SetWaitForTesting(std::chrono::milliseconds(50));
  tarvolin::testing::WriteFile(file, "theirs");
  {
    SharedFileLock held(file);
    EXPECT_FALSE(held.Held());
    EXPECT_TRUE(held.Busy());
  }
  // Not hung, and never written past the other instance's lock: the change is refused, not lost.
  try {
    ChangeSharedFile(file, [](const std::optional<std::string>&) { return Write("mine"); });
    ADD_FAILURE() << "written without the lock";
  } catch (const StoreBusyException& busy) {
    EXPECT_NE(std::string(busy.what()).find("Another instance"), std::string::npos);
  }
  SharedFileLock::SetWaitForTesting(std::chrono::milliseconds(0));
  EXPECT_EQ(tarvolin::testing::ReadFile(file), "theirs");

  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  SharedFileLock free(file);  // the lock of an ended process is free again
  EXPECT_TRUE(free.Held());
}

TEST(SharedFileTest, AnAccessListThatCantBeReadIsKeptNotReplaced) {
  OutsideFolder outside;
  auto listFile = tarvolin::testing::TestHome() / "list.json";
  {
    StorageItemAccessList list(listFile);
    for (const char* name : {"a", "b", "c"}) list.Add(SharedListFileAt(outside.Path() / name));
  }
  auto before = tarvolin::testing::ReadFile(listFile);
  CapturedWarnings warnings;
  {
    ScopedFaultInjector unreadable([](FileOperation operation, const std::string& path) {
      if (operation == FileOperation::Open && path.ends_with("list.json")) throw IOException("Input/output error: " + path);
    });
    StorageItemAccessList list(listFile);
    EXPECT_NE(list.ReadProblem().find("can't be read"), std::string::npos);
    auto token = list.Add(SharedListFileAt(outside.Path() / "d"));  // kept for this run only
    EXPECT_TRUE(list.ContainsItem(token));
  }
  EXPECT_EQ(tarvolin::testing::ReadFile(listFile), before);
  EXPECT_EQ(StorageItemAccessList(listFile).Entries().size(), 3u);
  EXPECT_EQ(warnings.messages.size(), 1u);
}

TEST(SharedFileTest, AFullAccessListLetsTheOldestUnreferencedEntriesGo) {
  OutsideFolder outside;
  auto listFile = tarvolin::testing::TestHome() / "list.json";
  nlohmann::json entries = nlohmann::json::array();
  auto tokenOf = [](std::size_t i) { return "{T" + std::to_string(10000 + i) + "}"; };
  for (std::size_t i = 0; i < StorageItemAccessList::MaxEntries; ++i)
    entries.push_back({{"token", tokenOf(i)},
                       {"path", (outside.Path() / "f").string()},
                       {"folder", false},
                       {"metadata", ""},
                       {"added", 1000 + i},
                       {"owner", "999999:1"}});
  tarvolin::testing::WriteFile(listFile, nlohmann::json{{"format", 1}, {"entries", entries}}.dump());

  StorageItemAccessList list(listFile);
  list.SetReferenceSource([&] {
    return [&](const std::string& token) { return token == tokenOf(0); };  // the oldest is still used
  });
  auto added = list.Add(SharedListFileAt(outside.Path() / "new"));
  EXPECT_EQ(list.Entries().size(), StorageItemAccessList::MaxEntries);
  EXPECT_TRUE(list.ContainsItem(added));
  EXPECT_TRUE(list.ContainsItem(tokenOf(0)));
  EXPECT_FALSE(list.ContainsItem(tokenOf(1)));  // the oldest nothing refers to
  EXPECT_TRUE(list.ContainsItem(tokenOf(2)));
  EXPECT_EQ(StorageItemAccessList(listFile).Entries().size(), StorageItemAccessList::MaxEntries);
}

namespace {
/// `count` files below `folder`, as items to remember.
std::vector<std::shared_ptr<IStorageItem>> ManyFiles(const fs::path& folder, std::size_t count) {
  std::vector<std::shared_ptr<IStorageItem>> items;
  for (std::size_t i = 1; i <= count; ++i) items.push_back(SharedListFileAt(folder / ("f" + std::to_string(i) + ".txt")));
  return items;
}
}  // namespace

TEST(SharedFileTest, EveryItemHandedOverStaysRememberedBeyondTheBound) {
  OutsideFolder outside;
  auto listFile = tarvolin::testing::TestHome() / "list.json";
  // Entries of an instance that has ended and that nothing refers to: these may go for room.
  nlohmann::json old = nlohmann::json::array();
  for (std::size_t i = 0; i < 300; ++i)
    old.push_back({{"token", "{OLD" + std::to_string(i) + "}"}, {"path", (outside.Path() / "old").string()},
                   {"folder", false}, {"metadata", ""}, {"added", 1000 + i}, {"owner", "999999:1"}});
  tarvolin::testing::WriteFile(listFile, nlohmann::json{{"format", 1}, {"entries", old}}.dump());

  auto items = ManyFiles(outside.Path(), 1200);
  {
    StorageItemAccessList list(listFile);
    auto tokens = list.AddMany(items);
    std::size_t kept = 0;
    for (const auto& token : tokens) kept += list.ContainsItem(token) ? 1 : 0;
    EXPECT_EQ(kept, 1200u);  // all on the page, all in the archive
    EXPECT_EQ(list.Entries().size(), 1200u);  // the ended instance's went for room
    EXPECT_EQ(list.GetFileAsync(tokens[1199]).Get()->Path(), items[1199]->Path());
  }
  EXPECT_EQ(StorageItemAccessList(listFile).Entries().size(), 1200u);
}

TEST(SharedFileTest, NothingIsReleasedForRoomWhileWhatRefersToEntriesCantBeRead) {
  OutsideFolder outside;
  auto listFile = tarvolin::testing::TestHome() / "list.json";
  nlohmann::json old = nlohmann::json::array();
  for (std::size_t i = 0; i < StorageItemAccessList::MaxEntries; ++i)
    old.push_back({{"token", "{OLD" + std::to_string(i) + "}"}, {"path", (outside.Path() / "old").string()},
                   {"folder", false}, {"metadata", ""}, {"added", 1000 + i}, {"owner", "999999:1"}});
  tarvolin::testing::WriteFile(listFile, nlohmann::json{{"format", 1}, {"entries", old}}.dump());
  StorageItemAccessList list(listFile);
  list.SetReferenceSource([]() -> StorageItemAccessList::ReferenceCheck { throw IOException("settings unreadable"); });
  list.Add(SharedListFileAt(outside.Path() / "new"));
  EXPECT_EQ(list.Entries().size(), StorageItemAccessList::MaxEntries + 1);
  EXPECT_TRUE(list.ContainsItem("{OLD0}"));
}

TEST(SharedFileTest, AChangeThatWouldGrowTheListPastItsCapacityIsRefusedWhole) {
  OutsideFolder outside;
  auto listFile = tarvolin::testing::TestHome() / "list.json";
  StorageItemAccessList::SetCapacityForTesting(100);
  StorageItemAccessList list(listFile);
  list.AddMany(ManyFiles(outside.Path(), 60));
  auto before = tarvolin::testing::ReadFile(listFile);
  try {
    list.AddMany(ManyFiles(outside.Path(), 41));
    ADD_FAILURE() << "grew past the capacity";
  } catch (const AccessListFullException& full) {
    EXPECT_EQ(full.Capacity(), 100u);
    EXPECT_EQ(full.Wanted(), 101u);
  }
  EXPECT_EQ(list.Entries().size(), 60u);
  EXPECT_EQ(tarvolin::testing::ReadFile(listFile), before);
  list.AddMany(ManyFiles(outside.Path(), 40));  // up to the capacity is fine
  StorageItemAccessList::SetCapacityForTesting(0);
  EXPECT_EQ(list.Entries().size(), 100u);
}

TEST(SharedFileTest, TwoInstancesAddingUnderAHeldLockNeverWritePastItAndEndWithEveryEntry) {
  OutsideFolder outside;
  auto listFile = tarvolin::testing::TestHome() / "list.json";
  auto item = SharedListFileAt(outside.Path() / "f");
  tarvolin::testing::WriteFile(listFile, R"({"format":1,"entries":[]})");
  SharedFileLock::SetWaitForTesting(std::chrono::milliseconds(10));
  CapturedWarnings warnings;
  {
    StorageItemAccessList first(listFile);
    StorageItemAccessList second(listFile);
    {
      tarvolin::testing::HeldStoreLock hung(listFile);  // a third instance that hangs holding the lock
      auto adding = [&item](StorageItemAccessList& list) {
        for (int i = 0; i < 400; ++i) list.Add(item);
      };
      std::thread one(adding, std::ref(first));
      std::thread two(adding, std::ref(second));
      one.join();
      two.join();
      EXPECT_EQ(tarvolin::testing::ReadFile(listFile), R"({"format":1,"entries":[]})");  // nothing written past it
      EXPECT_EQ(first.Entries().size(), 400u);  // each instance has its own at once
    }
    // The hung instance let go: what is pending is written, each over the other's. The lock is waited
    // for as long as it is outside tests again: a 10 ms wait would give up while the other instance
    // writes its 400 entries, and that instance's additions would be reported as unsaved.
    SharedFileLock::SetWaitForTesting(std::chrono::milliseconds(0));
  }
  EXPECT_EQ(StorageItemAccessList(listFile).Entries().size(), 800u);
}

TEST(SharedFileTest, AnAdditionNeverWaitsForALockAnotherInstanceHolds) {
  OutsideFolder outside;
  auto listFile = tarvolin::testing::TestHome() / "list.json";
  auto item = SharedListFileAt(outside.Path() / "f");
  // A wait far longer than the test may take: an addition that waited for the lock would show.
  SharedFileLock::SetWaitForTesting(std::chrono::minutes(5));
  CapturedWarnings warnings;
  std::string token;
  {
    StorageItemAccessList list(listFile);
    {
      tarvolin::testing::HeldStoreLock hung(listFile);
      auto started = std::chrono::steady_clock::now();
      token = list.Add(item);
      EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::minutes(1));
      EXPECT_EQ(list.GetFileAsync(token).Get()->Path(), item->Path());
    }
  }
  SharedFileLock::SetWaitForTesting(std::chrono::milliseconds(0));
  EXPECT_TRUE(StorageItemAccessList(listFile).ContainsItem(token));
}
