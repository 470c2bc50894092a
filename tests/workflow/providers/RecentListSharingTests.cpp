// The recent list and the access list as a person's data: two running instances, instances killed
// while they write, a damaged file, file names that are not UTF-8, and the access list kept to what the
// application still refers to. The other instances are real processes: this test binary, run again for
// one child test with the parent's data folder.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/AppDataPaths.h"
#include "platform/storage/ApplicationData.h"
#include "platform/storage/StorageApplicationPermissions.h"
#include "platform/storage/StorageFile.h"
#include "tests/support/AsyncTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/workflow/navigation/NavigationTestSupport.h"
#include "platform/storage/FileSystemFaults.h"
#include "workflow/providers/AccessListKeeper.h"
#include "workflow/providers/RecentProvider.h"

namespace tarvolin::workflow {
namespace {

namespace fs = std::filesystem;
namespace storage = platform::storage;
using tarvolin::testing::TestStorage;

constexpr const char* ChildHomeVariable = "TARVOLIN_RECENT_CHILD_HOME";
constexpr const char* ChildNamesVariable = "TARVOLIN_RECENT_CHILD_NAMES";
constexpr const char* ChildTest = "RecentListChild.AddsTheGivenEntries";
constexpr int ReportFd = 63;  // where a child reports its additions

/// A running child instance that adds `names` (comma-separated) to the recent list of `home`, one by
/// one, writing a line to its output after each addition.
struct Child {
  pid_t pid = -1;
  FILE* output = nullptr;

  Child(const fs::path& home, const std::string& names) {
    auto environment = tarvolin::testing::ChildEnvironment(
        {std::string(ChildHomeVariable) + "=" + home.string(), std::string(ChildNamesVariable) + "=" + names});
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = fs::read_symlink("/proc/self/exe").string();
    std::string filter = std::string("--gtest_filter=") + ChildTest;
    char* argv[] = {program.data(), filter.data(), nullptr};
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], ReportFd);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    output = ::fdopen(pipeFds[0], "r");
  }
  ~Child() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      Wait();
    }
    if (output) std::fclose(output);
  }
  /// Blocks until the child reports its next addition; false when it ended.
  bool NextAddition() {
    char line[256];
    return output && std::fgets(line, sizeof line, output) != nullptr;
  }
  int Wait() {
    int status = 0;
    while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
    return status;
  }
};

std::vector<std::string> StoredNames() {
  auto text = tarvolin::testing::ReadFile(storage::AppDataPaths::LocalFolder() / RecentProvider::RecentsOperationsKey);
  auto document = nlohmann::json::parse(text);  // throws on a damaged file
  std::vector<std::string> names;
  for (const auto& item : document) names.push_back(item.at("Name").get<std::string>());
  return names;
}

std::shared_ptr<Operation> Entry(const std::string& name, const std::string& token = {}) {
  auto operation = std::make_shared<Operation>();
  operation->SetName(name);
  operation->SetPath("/archives");
  operation->SetType(OperationType::Unpack);
  operation->SetSize("1024");
  operation->SetDate("14 Dec 2026");
  operation->SetFileToken(token);
  return operation;
}

/// The access list file, written by hand: `entries` of token and owner ("" for an entry of an earlier
/// build), each naming a file below the test's data folder.
void WriteAccessList(const std::vector<std::pair<std::string, std::string>>& entries) {
  nlohmann::json items = nlohmann::json::array();
  for (const auto& [token, owner] : entries) {
    nlohmann::json item{{"token", token}, {"path", (tarvolin::testing::TestHome() / token).string()},
                        {"folder", false}, {"metadata", ""}};
    if (!owner.empty()) item["owner"] = owner;
    items.push_back(item);
  }
  storage::ApplicationData::CloseAll();
  tarvolin::testing::WriteFile(storage::AppDataPaths::SettingsFolder() / "FutureAccessList.json",
                               nlohmann::json{{"format", 1}, {"entries", items}}.dump());
}

std::vector<std::string> AccessTokens() {
  std::vector<std::string> tokens;
  for (const auto& entry : storage::StorageApplicationPermissions::FutureAccessList()->Entries())
    tokens.push_back(entry.Token);
  return tokens;
}

class RecentListSharingTests : public ::testing::Test {
 protected:
  void Add(RecentProvider& provider, std::shared_ptr<Operation> operation) {
    ui.dispatcher->RunUntil(provider.AddRecentOperationAsync(std::move(operation)));
  }
  std::vector<std::string> Names(RecentProvider& provider) {
    std::vector<std::string> names;
    for (const auto& operation : *ui.dispatcher->RunUntil(provider.GetRecentsOperationAsync()))
      names.push_back(operation->Name());
    return names;
  }

  tarvolin::testing::UiThreadScope ui;
  fs::path home = tarvolin::testing::TestHome();
  fs::path listFile = storage::AppDataPaths::LocalFolder() / RecentProvider::RecentsOperationsKey;
};

TEST(RecentListChild, AddsTheGivenEntries) {
  const char* home = std::getenv(ChildHomeVariable);
  if (home == nullptr) GTEST_SKIP() << "runs only as a child of RecentListSharingTests";
  fs::remove_all(tarvolin::testing::TestHome());
  setenv("TARVOLIN_HOME", home, 1);
  tarvolin::testing::UiThreadScope ui;
  RecentProvider provider(TestStorage());
  std::string names = std::getenv(ChildNamesVariable);
  for (std::size_t start = 0; start < names.size();) {
    auto end = names.find(',', start);
    if (end == std::string::npos) end = names.size();
    ui.dispatcher->RunUntil(provider.AddRecentOperationAsync(Entry(names.substr(start, end - start))));
    [[maybe_unused]] auto written = ::write(ReportFd, "added\n", 6);
    start = end + 1;
  }
}

TEST_F(RecentListSharingTests, TwoInstancesKeepEachOthersEntries) {
  // A has the list open; B adds an entry meanwhile; A's next addition keeps B's.
  RecentProvider a(TestStorage());
  Add(a, Entry("small.zip"));
  {
    Child b(home, "case.zip");
    EXPECT_TRUE(b.NextAddition());
    EXPECT_EQ(b.Wait(), 0);
  }
  Add(a, Entry("big.zip"));
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"big.zip", "case.zip", "small.zip"}));
  EXPECT_EQ(Names(a), StoredNames());

  // Two instances adding at the same time lose nothing either.
  std::string first, second;
  for (int i = 0; i < 12; ++i) {
    first += (i ? "," : "") + std::string("one-") + std::to_string(i);
    second += (i ? "," : "") + std::string("two-") + std::to_string(i);
  }
  {
    Child one(home, first);
    Child two(home, second);
    EXPECT_EQ(one.Wait(), 0);
    EXPECT_EQ(two.Wait(), 0);
  }
  auto names = StoredNames();
  ASSERT_EQ(names.size(), 27u);
  for (int i = 0; i < 12; ++i) {
    EXPECT_NE(std::find(names.begin(), names.end(), "one-" + std::to_string(i)), names.end()) << i;
    EXPECT_NE(std::find(names.begin(), names.end(), "two-" + std::to_string(i)), names.end()) << i;
  }
}

TEST_F(RecentListSharingTests, AnInstanceKilledWhileWritingLeavesAWholeListWithEveryEntryItAdded) {
  RecentProvider a(TestStorage());
  Add(a, Entry("kept.zip"));
  std::mt19937 random(25);
  std::size_t acknowledged = 1;
  for (int run = 0; run < 8; ++run) {
    std::string names;
    for (int i = 0; i < 20; ++i) names += (i ? "," : "") + ("r" + std::to_string(run) + "-" + std::to_string(i));
    Child child(home, names);
    int additions = std::uniform_int_distribution<int>(0, 6)(random);
    for (int i = 0; i < additions && child.NextAddition(); ++i) ++acknowledged;
    ::kill(child.pid, SIGKILL);
    child.Wait();
    auto stored = StoredNames();  // parses whole: never a damaged or partial file
    EXPECT_GE(stored.size(), std::min<std::size_t>(acknowledged, 30)) << run;
    if (stored.size() < 30) {  // nothing dropped for the limit yet
      EXPECT_EQ(stored.back(), "kept.zip");
    }
    acknowledged = stored.size();
  }
  EXPECT_FALSE(fs::exists(listFile.string() + ".corrupt"));
}

TEST_F(RecentListSharingTests, ADamagedListKeepsEveryWholeEntryAndIsSetAside) {
  {
    RecentProvider writer(TestStorage());
    for (int i = 0; i < 30; ++i) Add(writer, Entry("a" + std::to_string(i) + ".zip"));
  }
  auto text = tarvolin::testing::ReadFile(listFile);
  auto damaged = text.substr(0, text.size() - 40);
  tarvolin::testing::WriteFile(listFile, damaged);

  RecentProvider reader(TestStorage());
  auto names = Names(reader);
  ASSERT_EQ(names.size(), 29u);  // the last entry was cut
  EXPECT_EQ(names.front(), "a29.zip");
  EXPECT_EQ(names.back(), "a1.zip");
  EXPECT_EQ(tarvolin::testing::ReadFile(listFile.string() + ".corrupt"), damaged);
  EXPECT_EQ(StoredNames(), names);  // written anew

  Add(reader, Entry("after.zip"));
  EXPECT_EQ(StoredNames().size(), 30u);
}

TEST_F(RecentListSharingTests, NamesThatAreNotUtf8ComeBackByteForByte) {
  const std::string name = "caf\xe9.zip";
  const std::string path = "/home/p\xe4ivi/arkisto";
  {
    RecentProvider writer(TestStorage());
    auto operation = Entry(name);
    operation->SetPath(path);
    Add(writer, operation);
  }
  auto document = nlohmann::json::parse(tarvolin::testing::ReadFile(listFile));  // still valid JSON
  EXPECT_EQ(document[0]["Name"], "caf\xef\xbf\xbd.zip");  // a readable form for people
  EXPECT_TRUE(document[0].contains("NameBytes"));
  RecentProvider reader(TestStorage());
  auto list = ui.dispatcher->RunUntil(reader.GetRecentsOperationAsync());
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0]->Name(), name);
  EXPECT_EQ((*list)[0]->Path(), path);

  // A list of an earlier build, without the bytes, reads as it always did.
  tarvolin::testing::WriteFile(
      listFile, R"([{"Date":"1 Dec 2026","FileToken":"","IsFileDeleted":false,"Name":"old.zip","Path":"/x","Size":"1 MB","Type":1}])");
  RecentProvider older(TestStorage());
  EXPECT_EQ(Names(older), std::vector<std::string>{"old.zip"});
}

TEST_F(RecentListSharingTests, TheAccessListKeepsOnlyWhatSomethingRefersTo) {
  const std::string dead = "999999:1";  // a process that has ended
  WriteAccessList({{"{RECENT}", dead},
                   {"{SETTING}", dead},
                   {"{PAGE}", dead},
                   {"{HANDED-OVER}", dead},
                   {"{EARLIER-BUILD}", ""}});
  {
    RecentProvider writer(TestStorage());
    tarvolin::testing::WriteFile(listFile, "[]");
    Add(writer, Entry("r.zip", "{RECENT}"));
  }
  storage::ApplicationData::Current()->LocalSettings()->Values().Insert("defaultFolder",
                                                                       storage::PropertyValue(std::string("{SETTING}")));
  tarvolin::testing::WriteFile(storage::AppDataPaths::LocalFolder() / "NavigationProviderStack",
                               "<Token>{PAGE}</Token>");
  // Added by this running instance: it may still use it.
  tarvolin::testing::WriteFile(home / "live.txt", "x");
  auto live = storage::StorageApplicationPermissions::FutureAccessList()->Add(
      storage::StorageFile::GetFileFromPathAsync((home / "live.txt").string()).Get());

  EXPECT_EQ(AccessListKeeper::ReleaseUnreferenced(), 2u);
  auto tokens = AccessTokens();
  std::sort(tokens.begin(), tokens.end());
  std::vector<std::string> expected{"{PAGE}", "{RECENT}", "{SETTING}", live};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(tokens, expected);

  // Clearing the recent list releases what only it held, and what this instance no longer needs.
  RecentProvider provider(TestStorage());
  Add(provider, Entry("mine.zip", live));
  ui.dispatcher->RunUntil(provider.ClearRecentsOperationsAsync());
  tokens = AccessTokens();
  std::sort(tokens.begin(), tokens.end());
  EXPECT_EQ(tokens, (std::vector<std::string>{"{PAGE}", "{SETTING}"}));
}

TEST_F(RecentListSharingTests, NothingIsReleasedWhileTheSettingsThatMayReferToItCouldNotBeRead) {
  const std::string dead = "999999:1";  // a process that has ended
  WriteAccessList({{"{OUTPUT-FOLDER}", dead}, {"{UNUSED}", dead}});
  storage::ApplicationData::Current()->LocalSettings()->Values().Insert(
      "defaultFolder", storage::PropertyValue(std::string("{OUTPUT-FOLDER}")));
  storage::ApplicationData::CloseAll();
  {
    // The settings file is there but can't be read in this run (its mode 000, an I/O error).
    storage::ScopedFaultInjector unreadable([](storage::FileOperation operation, const std::string& path) {
      if (operation == storage::FileOperation::Open && path.ends_with("settings.json"))
        throw platform::IOException("Permission denied: " + path);
    });
    storage::ApplicationData::Current();
  }
  EXPECT_EQ(AccessListKeeper::ReleaseUnreferenced(), 0u);
  auto tokens = AccessTokens();
  std::sort(tokens.begin(), tokens.end());
  EXPECT_EQ(tokens, (std::vector<std::string>{"{OUTPUT-FOLDER}", "{UNUSED}"}));
  EXPECT_TRUE(AccessListKeeper::IsReferencedOutsideRecents("{UNUSED}"));  // unknown counts as used

  storage::ApplicationData::CloseAll();  // readable again: only what nothing refers to goes
  EXPECT_EQ(AccessListKeeper::ReleaseUnreferenced(), 1u);
  EXPECT_EQ(AccessTokens(), std::vector<std::string>{"{OUTPUT-FOLDER}"});
}

}  // namespace
}  // namespace tarvolin::workflow
