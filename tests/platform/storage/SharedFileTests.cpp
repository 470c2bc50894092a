// Files several running instances change: the lock beside them is never followed through a link and
// never waited for without end; the access list keeps a file it can't read and stays bounded.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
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
  CapturedWarnings warnings;
  {
    SharedFileLock held(file);
    EXPECT_FALSE(held.Held());
  }
  ChangeSharedFile(file, [](const std::optional<std::string>&) { return Write("kept"); });
  SharedFileLock::SetWaitForTesting(std::chrono::milliseconds(0));
  EXPECT_EQ(tarvolin::testing::ReadFile(file), "kept");  // not lost, not hung
  ASSERT_EQ(warnings.messages.size(), 2u);
  EXPECT_NE(warnings.messages[0].find("Another instance"), std::string::npos);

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
