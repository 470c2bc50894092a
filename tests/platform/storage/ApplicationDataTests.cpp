/*
 * Checks what the application stores between runs, settings and remembered files and folders,
 * against real files in a test data folder. CloseAll plays the part of a restart: the next call
 * that goes through ApplicationData::Current loads from disk again, so a test writes, closes and
 * then looks at what came back. Other tests damage the files, inject file system faults, hold a
 * lock or open the same file twice to see that nothing already stored is lost. Some of them change
 * process-wide state, such as fault hooks, notice handlers, the lock wait and environment
 * variables, and this has to be put back before the test ends.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <atomic>
#include <optional>
#include <set>
#include <limits>
#include <thread>

#include "platform/core/Exceptions.h"
#include "platform/storage/AppDataPaths.h"
#include "platform/storage/ApplicationData.h"
#include "platform/storage/FileSystemFaults.h"
#include "platform/storage/SharedFile.h"
#include "platform/storage/StorageApplicationPermissions.h"
#include "platform/storage/StorageFile.h"
#include "platform/storage/StorageItemAccessList.h"
#include "tests/platform/storage/StorageTestSupport.h"

using namespace tarvolin::platform;
using namespace tarvolin::platform::storage;
using tarvolin::testing::OutsideFolder;
using tarvolin::testing::ReadFile;
using tarvolin::testing::WriteFile;
namespace fs = std::filesystem;

namespace {
// Goes through Current on each call, so a call after CloseAll gets the reloaded settings. Tests
// that restart call it anew instead of keeping a reference across the close.
ApplicationDataContainerSettings& Settings() { return ApplicationData::Current()->LocalSettings()->Values(); }

class ApplicationDataTest : public ::testing::Test {
 protected:
  // Closing in the destructor also covers a test that an ASSERT ended early, so the next test
  // doesn't start with this one's settings still open.
  ~ApplicationDataTest() override { ApplicationData::CloseAll(); }
};
}  // namespace

TEST_F(ApplicationDataTest, SettingsKeepTheirTypeAndReadStrictly) {
  auto& values = Settings();
  EXPECT_TRUE(values.Lookup("missing").IsEmpty());
  // Insert returns whether it replaced a value: false for the first "flag", true for the second.
  EXPECT_FALSE(values.Insert("flag", true));
  EXPECT_TRUE(values.Insert("flag", false));
  EXPECT_EQ(values.Lookup("flag").Get<bool>(), false);
  EXPECT_THROW(values.Lookup("flag").Get<std::int64_t>(), InvalidCastException);
  // TryGet reports the same mismatch of types as an empty optional instead of throwing.
  EXPECT_FALSE(values.Lookup("flag").TryGet<std::int32_t>().has_value());
  values.Insert("count", std::int32_t{3});
  // Reads don't widen: 3 would fit an Int64, but it was stored as an Int32 and has to be read as
  // one.
  EXPECT_THROW(values.Lookup("count").Get<std::int64_t>(), InvalidCastException);
  EXPECT_TRUE(values.Remove("count"));
  EXPECT_FALSE(values.Remove("count"));
  values.Insert("gone", "x");
  values.Insert("gone", PropertyValue());  // an empty value removes the key
  EXPECT_FALSE(values.HasKey("gone"));
  EXPECT_THROW(values.Insert("", true), ArgumentException);
  // These two bytes are not valid UTF-8. The value is refused before anything is stored, which the
  // HasKey check after it confirms.
  EXPECT_THROW(values.Insert("bad", std::string("\xff\xfe")), ArgumentException);
  EXPECT_FALSE(values.HasKey("bad"));
}

TEST_F(ApplicationDataTest, SettingsOfEveryTypeSurviveARestart) {
  // The 7 microseconds show whether the part below a second survives the trip through the file.
  auto date = DateTime::FromUtc(
      DateTime::TimePoint(std::chrono::seconds(1'700'000'000) + std::chrono::microseconds(7)));
  // The integers sit mostly at the ends of their ranges, where a detour through double would
  // change the 64-bit ones. Infinity has no number form in JSON, the text needs escaping, and the
  // last key ends in a space that must not be trimmed.
  std::vector<std::pair<std::string, PropertyValue>> written = {
      {"bool", true},
      {"u8", std::uint8_t{255}},
      {"i16", std::int16_t{-32768}},
      {"u16", std::uint16_t{65535}},
      {"i32", std::int32_t{-5}},
      {"u32", std::uint32_t{4'000'000'000u}},
      {"i64", std::int64_t{std::numeric_limits<std::int64_t>::min()}},
      {"u64", std::uint64_t{std::numeric_limits<std::uint64_t>::max()}},
      {"single", 1.5f},
      {"double", 0.1},
      {"infinite", -std::numeric_limits<double>::infinity()},
      {"text", std::string("Grüße \"quoted\"\n")},
      {"date", date},
      {"local date", DateTime::FromLocal(date.Value)},
      {"span", TimeSpan(123456789)},
      {"PasswordUseKey ", true},
  };
  for (const auto& [key, value] : written) Settings().Insert(key, value);
  // NaN is not equal to itself, so it can't go through the EXPECT_EQ loop. It is stored apart and
  // checked with isnan, which is why the expected size is one more than the table's.
  Settings().Insert("nan", std::numeric_limits<double>::quiet_NaN());
  ApplicationData::CloseAll();

  auto& reloaded = Settings();
  for (const auto& [key, value] : written) EXPECT_EQ(reloaded.Lookup(key), value) << key;
  EXPECT_TRUE(std::isnan(reloaded.Lookup("nan").Get<double>()));
  EXPECT_EQ(reloaded.Size(), written.size() + 1);
}

TEST_F(ApplicationDataTest, ABurstOfChangesFromManyThreadsIsAllKept) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      // The thread number is part of the key, so the four threads write 4 * 250 = 1000 different
      // keys and a lost insert shows in the count.
      for (int i = 0; i < 250; ++i)
        Settings().Insert("k" + std::to_string(t) + "-" + std::to_string(i), std::int32_t{i});
    });
  for (auto& thread : threads) thread.join();
  // There is no Flush before this, so everything still waiting to be written has to be on disk by
  // the time CloseAll returns.
  ApplicationData::CloseAll();
  EXPECT_EQ(Settings().Size(), 1000u);
  EXPECT_EQ(Settings().Lookup("k3-249").Get<std::int32_t>(), 249);
}

TEST_F(ApplicationDataTest, ADamagedSettingsFileKeepsTheSettingsBeforeTheDamageAndSaysWhereItWent) {
  Settings().Insert("a", std::int32_t{1});
  // The long values make the cuts land where they should. Taking 30 bytes off the end harms just
  // the entry of c, and the first run of 100 b's is the start of b's value, so a cut there leaves
  // a as the one whole entry.
  Settings().Insert("b", std::string(200, 'b'));
  Settings().Insert("c", std::string(200, 'c'));
  ApplicationData::CloseAll();
  auto file = tarvolin::testing::TestHome() / "Settings" / "settings.json";
  auto full = tarvolin::testing::ReadFile(file);
  struct Case {
    std::string name;
    std::string text;
    std::vector<std::string> kept;
  };
  // The garbage text is built with its length, 9, so that its leading zero byte counts. An empty
  // file is treated as damaged too: it gets its own copy and notice.
  const std::vector<Case> cases{
      {"cut short by 30 bytes", full.substr(0, full.size() - 30), {"a", "b"}},
      {"cut in the middle", full.substr(0, full.find(std::string(100, 'b'))), {"a"}},
      {"garbage", std::string("\x00\x01garbage", 9), {}},
      {"empty", std::string(), {}},
  };
  int copies = 0;
  for (const auto& c : cases) {
    WriteFile(file, c.text);
    EXPECT_EQ(Settings().Keys(), c.kept) << c.name;
    // Copies don't replace each other: the first is settings.json.corrupt, and with copies at 1, 2
    // and 3 the names end in .corrupt.2, .corrupt.3 and .corrupt.4.
    auto aside = fs::path(file.string() + ".corrupt" + (copies == 0 ? "" : "." + std::to_string(copies + 1)));
    ++copies;
    // The damaged file is kept as it was, beside earlier copies, and the person is told where.
    EXPECT_EQ(ReadFile(aside), c.text) << c.name;
    auto notice = Settings().DamageNotice();  // NEW-API
    EXPECT_NE(notice.find("could not be read"), std::string::npos) << c.name;  // NEW-API
    EXPECT_NE(notice.find(aside.string()), std::string::npos) << notice;  // NEW-API
    ApplicationData::CloseAll();
    // What was kept was written anew: the next start reads it whole and says nothing.
    EXPECT_EQ(Settings().Keys(), c.kept) << c.name;
    EXPECT_EQ(Settings().DamageNotice(), "") << c.name;  // NEW-API
    ApplicationData::CloseAll();
  }
  // One bad entry costs only itself.
  WriteFile(file,
            R"({"format":1,"values":{"ok":{"type":"Int32","value":4},"bad":{"type":"Int32","value":"x"},)"
            R"("big":{"type":"UInt8","value":300}}})");
  // "bad" holds a string where a number belongs, and 300 is past the 255 a UInt8 can hold. Both
  // are dropped although the JSON around them is well formed.
  EXPECT_EQ(Settings().Keys(), std::vector<std::string>{"ok"});
}

TEST_F(ApplicationDataTest, ASettingsFileDamagedWhileRunningIsSetAsideAndTheSettingsHeldAreKept) {
  std::vector<std::string> notices;
  // The handler holds a reference to the local vector, so it has to be cleared before the test
  // returns.
  StorageWarnings::SetNoticeHandler([&notices](const std::string& message) { notices.push_back(message); });  // NEW-API
  for (const char* key : {"outputFolder", "servicesAddress", "theme"}) Settings().Insert(key, std::string(40, 'x'));
  // Puts all three settings on disk first, so that the text read next is the complete file.
  Settings().Flush();
  auto file = tarvolin::testing::TestHome() / "Settings" / "settings.json";
  auto full = ReadFile(file);
  auto damaged = full.substr(0, full.size() - 30);
  WriteFile(file, damaged);  // cut short by hand while the application runs

  Settings().Insert("changed", true);
  // This write finds the damaged file while all four settings are in memory. The ones in memory
  // must win: rebuilding from the cut file could lose the last entry, "theme".
  Settings().Flush();
  ApplicationData::CloseAll();
  EXPECT_EQ(Settings().Keys(), (std::vector<std::string>{"changed", "outputFolder", "servicesAddress", "theme"}));
  EXPECT_EQ(ReadFile(file.string() + ".corrupt"), damaged);
  StorageWarnings::SetNoticeHandler(nullptr);  // NEW-API
  // One damaged file gives one notice, although a flush, a close and a reload all came after the
  // damage.
  ASSERT_EQ(notices.size(), 1u);  // NEW-API
  EXPECT_NE(notices[0].find(file.string() + ".corrupt"), std::string::npos) << notices[0];  // NEW-API
}

TEST_F(ApplicationDataTest, ASettingsWriteNeverGoesPastALockAnotherInstanceHolds) {
  Settings().Insert("before", true);
  Settings().Flush();
  auto file = tarvolin::testing::TestHome() / "Settings" / "settings.json";
  auto before = ReadFile(file);
  // Keeps the test quick: a flush that can't get the lock gives up after 20 ms.
  SharedFileLock::SetWaitForTesting(std::chrono::milliseconds(20));
  {
    // Stands for the other instance and keeps the store locked until the end of this block.
    tarvolin::testing::HeldStoreLock other(file);
    Settings().Insert("while held", true);
    // The failed flush has to leave both sides whole: the file stays byte for byte as it was, and
    // the new value stays in memory for a later try.
    EXPECT_THROW(Settings().Flush(), IOException);
    EXPECT_EQ(ReadFile(file), before);
    EXPECT_TRUE(Settings().Lookup("while held").Get<bool>());
  }
  Settings().Flush();  // the other instance let go: written now, over its change, not past it
  SharedFileLock::SetWaitForTesting(std::chrono::milliseconds(0));
  ApplicationData::CloseAll();
  EXPECT_EQ(Settings().Keys(), (std::vector<std::string>{"before", "while held"}));
}

TEST_F(ApplicationDataTest, AFailedSettingsWriteIsReportedByFlushAndRetriedLater) {
  {
    // Fails each write whose path contains settings.json until the injector goes out of scope, as
    // a full disk would.
    ScopedFaultInjector full([](FileOperation operation, const std::string& path) {
      if (operation == FileOperation::Write && path.find("settings.json") != std::string::npos)
        throw FileSystemFaults::DiskFull(path);
    });
    Settings().Insert("kept", true);
    EXPECT_THROW(Settings().Flush(), IOException);
    EXPECT_TRUE(Settings().Lookup("kept").Get<bool>());
  }
  // The fault is gone, and no new Insert or Flush follows. Closing must itself write the change
  // that failed before, or the value would be missing after the reload.
  ApplicationData::CloseAll();
  EXPECT_TRUE(Settings().Lookup("kept").Get<bool>());
}

TEST_F(ApplicationDataTest, TheFutureAccessListRemembersItemsAcrossARestart) {
  OutsideFolder outside;
  WriteFile(outside.Path() / "a.zip", "zip");
  auto file = StorageFile::GetFileFromPathAsync((outside.Path() / "a.zip").string()).Get();
  auto folder = StorageFolder::GetFolderFromPathAsync(outside.Path().string()).Get();
  auto list = StorageApplicationPermissions::FutureAccessList();
  auto fileToken = list->Add(file);
  auto folderToken = list->Add(folder, "output");
  // A token is a GUID in braces: 32 hex digits, 4 hyphens and 2 braces make 38 characters.
  EXPECT_EQ(fileToken.size(), 38u);
  EXPECT_NE(fileToken, folderToken);
  ApplicationData::CloseAll();

  // The list is fetched again because the one held from before belongs to the closed run.
  list = StorageApplicationPermissions::FutureAccessList();
  EXPECT_TRUE(list->ContainsItem(fileToken));
  EXPECT_EQ(list->GetFileAsync(fileToken).Get()->Path(), file->Path());
  EXPECT_EQ(list->GetFolderAsync(folderToken).Get()->Path(), folder->Path());
  EXPECT_TRUE(list->GetItemAsync(folderToken).Get()->IsOfType(StorageItemTypes::Folder));
  // Lookup errors arrive in the task, so the test waits and then reads the exception. A token of
  // the wrong kind and a token never given out both report InvalidArg.
  auto wrongKind = list->GetFolderAsync(fileToken);
  wrongKind.Wait();
  EXPECT_EQ(HResultOf(wrongKind.Exception()), hresult::InvalidArg);
  auto unknown = list->GetFileAsync("{00000000-0000-0000-0000-000000000000}");
  unknown.Wait();
  EXPECT_EQ(HResultOf(unknown.Exception()), hresult::InvalidArg);

  fs::remove(outside.Path() / "a.zip");
  // The token is still known but its file was deleted, which is told apart from an unknown token
  // by FileNotFound.
  auto gone = list->GetFileAsync(fileToken);
  gone.Wait();
  EXPECT_EQ(HResultOf(gone.Exception()), hresult::FileNotFound);
  list->Remove(fileToken);
  ApplicationData::CloseAll();
  EXPECT_FALSE(StorageApplicationPermissions::FutureAccessList()->ContainsItem(fileToken));
  // Removing the file's token must leave the folder's entry in place, and both facts must hold
  // after the reload.
  EXPECT_EQ(StorageApplicationPermissions::FutureAccessList()->Entries().size(), 1u);
}

TEST_F(ApplicationDataTest, ManyItemsOpenedAtOnceAreRememberedInOneWrite) {
  OutsideFolder outside;
  std::vector<std::shared_ptr<IStorageItem>> items;
  for (int i = 0; i < 2000; ++i) {
    WriteFile(outside.Path() / ("f" + std::to_string(i) + ".txt"), "x");
    items.push_back(StorageFile::GetFileFromPathAsync((outside.Path() / ("f" + std::to_string(i) + ".txt")).string()).Get());
  }
  items.push_back(StorageFolder::GetFolderFromPathAsync(outside.Path().string()).Get());
  auto list = StorageApplicationPermissions::FutureAccessList();
  std::atomic<int> commits{0};
  // The hook throws nothing, so the work goes on as usual. It counts the renames that put a new
  // version of the list in place, one for each write of the list.
  FileSystemFaults::SetForTesting([&commits](FileOperation operation, const std::string& path) {
    if (operation == FileOperation::Rename && path.find("FutureAccessList") != std::string::npos) ++commits;
  });
  auto tokens = list->AddMany(items);
  // The hook refers to the local counter, so it is taken off before the counter goes away, and
  // before later writes could be counted.
  FileSystemFaults::SetForTesting(nullptr);
  EXPECT_EQ(commits.load(), 1);
  ASSERT_EQ(tokens.size(), items.size());
  // A set drops duplicates, so equal sizes mean that all 2001 tokens differ.
  EXPECT_EQ(std::set<std::string>(tokens.begin(), tokens.end()).size(), tokens.size());
  ApplicationData::CloseAll();
  list = StorageApplicationPermissions::FutureAccessList();
  // Tokens come back in the order of the items passed in. One from the middle and the folder at
  // the end are checked after a reload.
  EXPECT_EQ(list->GetFileAsync(tokens[1234]).Get()->Path(), items[1234]->Path());
  EXPECT_TRUE(list->GetItemAsync(tokens.back()).Get()->IsOfType(StorageItemTypes::Folder));
}

TEST_F(ApplicationDataTest, SettingsMadeJustBeforeTheProcessExitsAreOnDiskAfterwards) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  // The child process runs this test afresh with a data folder of its own; it is sent to ours.
  setenv("TARVOLIN_EXITING_HOME", tarvolin::testing::TestHome().c_str(), 1);
  EXPECT_EXIT(
      {
        fs::remove_all(tarvolin::testing::TestHome());
        setenv("TARVOLIN_HOME", std::getenv("TARVOLIN_EXITING_HOME"), 1);
        for (int i = 0; i < 100; ++i) Settings().Insert("last-" + std::to_string(i), std::int32_t{i});
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  unsetenv("TARVOLIN_EXITING_HOME");
  // Drops whatever this process may have open, so that the checks read what the child wrote.
  ApplicationData::CloseAll();
  EXPECT_EQ(Settings().Size(), 100u);
  EXPECT_EQ(Settings().Lookup("last-99").Get<std::int32_t>(), 99);
}

namespace {
// The mask keeps the nine read, write and execute bits and leaves out setuid, setgid and sticky,
// which the comparisons don't care about.
fs::perms ModeOf(const fs::path& path) { return fs::status(path).permissions() & fs::perms::all; }

// Sets or clears environment variables for one scope.
class ScopedEnvironment {
 public:
  // A null value clears the variable. List each name once: a second entry would save the value
  // already changed by the first, and the destructor would restore that one last.
  ScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (auto [name, value] : values) {
      const char* old = std::getenv(name);
      // Copies the old value into a string, since the pointer from getenv may no longer be valid
      // once setenv or unsetenv has run.
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      value ? setenv(name, value, 1) : unsetenv(name);
    }
  }
  // Restores the saved state even when the test itself changed one of the variables in between.
  ~ScopedEnvironment() {
    for (auto& [name, old] : saved_) old ? setenv(name.c_str(), old->c_str(), 1) : unsetenv(name.c_str());
  }

 private:
  // An empty optional means that the variable was not set, which is different from set to an empty
  // string.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
}  // namespace

TEST_F(ApplicationDataTest, TheDataFolderIsThisUsersAlone) {
  auto base = fs::path(std::getenv("TARVOLIN_HOME")) / "roots";
  // The folder doesn't exist yet, so it has to be created with mode 0700.
  AppDataPaths::EnsurePrivateRoot(base / "fresh");
  EXPECT_EQ(ModeOf(base / "fresh"), fs::perms::owner_all);

  fs::create_directories(base / "older");  // as an earlier build made it
  fs::permissions(base / "older", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
  // Mode 0755 lets others read but not write. Such a folder is accepted and narrowed to 0700.
  AppDataPaths::EnsurePrivateRoot(base / "older");
  EXPECT_EQ(ModeOf(base / "older"), fs::perms::owner_all);

  fs::create_directories(base / "shared");
  fs::permissions(base / "shared", fs::perms::all);
  // Mode 0777 lets others write, and such a folder is refused instead of narrowed.
  EXPECT_THROW(AppDataPaths::EnsurePrivateRoot(base / "shared"), UnauthorizedAccessException);
  EXPECT_EQ(ModeOf(base / "shared"), fs::perms::all);  // left as it is

  fs::create_directories(base / "foreign");
  // Giving a folder to another user normally takes root rights. Without them the ASSERT ends the
  // test here.
  ASSERT_EQ(::chown((base / "foreign").c_str(), 4242, 4242), 0);
  // A try block instead of EXPECT_THROW, because the message has to be checked as well as the
  // type.
  try {
    AppDataPaths::EnsurePrivateRoot(base / "foreign");
    ADD_FAILURE() << "another user's folder was used";
  } catch (const UnauthorizedAccessException& e) {
    EXPECT_NE(std::string(e.what()).find("belongs to another user"), std::string::npos);
  }

  // The application refuses it too, before reading any setting from it.
  ScopedEnvironment foreignHome{{"TARVOLIN_HOME", (base / "foreign").c_str()}};
  // Nothing in this test has opened the application data yet, so Current has to work out the
  // folder now and meets the foreign one.
  EXPECT_THROW(ApplicationData::Current(), UnauthorizedAccessException);
}

TEST_F(ApplicationDataTest, WithoutAHomeTheDataFolderIsTheSessionsOwnOrNone) {
  // Worked out before the next statement clears TARVOLIN_HOME; after that getenv would return null
  // here.
  auto runtime = fs::path(std::getenv("TARVOLIN_HOME")) / "run";
  ScopedEnvironment noHome{{"TARVOLIN_HOME", nullptr}, {"XDG_DATA_HOME", nullptr}, {"HOME", nullptr},
                           {"XDG_RUNTIME_DIR", runtime.c_str()}};
  EXPECT_EQ(AppDataPaths::DataRoot(), runtime / "tarvolin");
  // With the last of the four variables gone there is no folder left to choose, so the call
  // throws. noHome saved this variable too and puts it back at the end of the test.
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_THROW(AppDataPaths::DataRoot(), UnauthorizedAccessException);
}

TEST_F(ApplicationDataTest, TemporariesOfInterruptedWritesAreSweptAtStart) {
  auto root = fs::path(std::getenv("TARVOLIN_HOME"));
  auto stale = root / "LocalState" / "Cache" / ".~tarvolin-0123456789abcdef.tmp";
  auto fresh = root / "Settings" / ".~tarvolin-fedcba9876543210.tmp";
  auto lookalike = root / "LocalState" / "notes.tmp";
  for (const auto& path : {stale, fresh, lookalike}) WriteFile(path, "half written");
  // A file is swept when both its name and its age fit. The stale file meets both, the fresh one
  // has the name but was written just now, and notes.tmp is three hours old but has another name.
  auto old = fs::file_time_type::clock::now() - std::chrono::hours(3);
  fs::last_write_time(stale, old);
  fs::last_write_time(lookalike, old);

  // Opening the application data is what starts the sweep.
  ApplicationData::Current();
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(fresh));  // may belong to a write running in another instance
  EXPECT_TRUE(fs::exists(lookalike));
}

namespace {
// Writes the file before looking it up, so the item handed to an access list names a file that
// exists.
std::shared_ptr<IStorageItem> FileAt(const fs::path& path) {
  WriteFile(path, "x");
  return StorageFile::GetFileFromPathAsync(path.string()).Get();
}
}  // namespace

TEST_F(ApplicationDataTest, TheAccessListKeepsFileNamesThatAreNotUtf8ByteForByte) {
  OutsideFolder outside;
  auto listFile = fs::path(std::getenv("TARVOLIN_HOME")) / "list.json";
  std::string name = "caf\xe9 \xff.txt";  // Latin-1 bytes, as an old disk may hold
  // The list is a temporary that is gone at the end of this statement, so the second one can know
  // the token just from the file.
  std::string token = StorageItemAccessList(listFile).Add(FileAt(outside.Path() / name));
  StorageItemAccessList reloaded(listFile);
  EXPECT_EQ(reloaded.GetFileAsync(token).Get()->Path(), (outside.Path() / name).string());
}

TEST_F(ApplicationDataTest, ADamagedAccessListKeepsWhatCanBeReadAndACopy) {
  OutsideFolder outside;
  auto listFile = fs::path(std::getenv("TARVOLIN_HOME")) / "list.json";
  std::vector<std::string> tokens;
  {
    StorageItemAccessList list(listFile);
    for (const char* name : {"a", "b", "c"}) tokens.push_back(list.Add(FileAt(outside.Path() / name)));
  }
  auto text = ReadFile(listFile);
  // Finds the last "token" key and cuts four characters into it, so the file ends in the middle of
  // the key's name, after its opening quote and "tok".
  auto cut = text.rfind("\"token\"") + 4;
  // The stream is a temporary too: it closes at the end of the statement, so the cut text is on
  // disk before the next list loads it.
  std::ofstream(listFile, std::ios::trunc) << text.substr(0, cut);  // cut off inside the last entry

  StorageItemAccessList damaged(listFile);
  int recovered = 0;
  // Counts the tokens instead of naming them, because the order of entries in the file need not be
  // the order in which they were added.
  for (const auto& token : tokens) recovered += damaged.ContainsItem(token) ? 1 : 0;
  EXPECT_EQ(recovered, 2);
  EXPECT_EQ(ReadFile(fs::path(listFile.string() + ".corrupt")), text.substr(0, cut));
  StorageItemAccessList restarted(listFile);  // what was recovered was written anew
  for (const auto& token : tokens) EXPECT_EQ(restarted.ContainsItem(token), damaged.ContainsItem(token));
}

TEST_F(ApplicationDataTest, TwoInstancesChangingTheAccessListKeepEachOthersChanges) {
  OutsideFolder outside;
  auto listFile = fs::path(std::getenv("TARVOLIN_HOME")) / "list.json";
  StorageItemAccessList first(listFile);
  StorageItemAccessList second(listFile);  // both loaded the same (empty) list at start
  auto a = first.Add(FileAt(outside.Path() / "a"));
  auto b = second.Add(FileAt(outside.Path() / "b"));
  // The first list was loaded before b was added by the second. Writing its own view alone would
  // drop b, so a change has to be merged with what the file holds by now.
  auto c = first.Add(FileAt(outside.Path() / "c"));
  // The reverse case: the second list removes b and must not lose c, which the first has just
  // written.
  second.Remove(b);
  StorageItemAccessList later(listFile);
  EXPECT_TRUE(later.ContainsItem(a));
  EXPECT_FALSE(later.ContainsItem(b));
  EXPECT_TRUE(later.ContainsItem(c));
}

TEST_F(ApplicationDataTest, ASettingsFileThatCantBeReadIsNeverWrittenOver) {
  for (int i = 0; i < 20; ++i) Settings().Insert("setting" + std::to_string(i), std::int32_t{i});
  ApplicationData::CloseAll();
  auto file = tarvolin::testing::TestHome() / "Settings" / "settings.json";
  auto before = tarvolin::testing::ReadFile(file);
  {
    // Fails the opening of settings.json with a general read error, which differs from a file that
    // isn't there: the settings exist but their content is unknown.
    ScopedFaultInjector unreadable([](FileOperation operation, const std::string& path) {
      if (operation == FileOperation::Open && path.ends_with("settings.json"))
        throw IOException("Input/output error: " + path);
    });
    // The first use loads the file and fails. The settings start out empty and say why through
    // ReadProblem instead of throwing.
    EXPECT_EQ(Settings().Size(), 0u);
    EXPECT_NE(Settings().ReadProblem().find("can't be read"), std::string::npos);
  }
  Settings().Insert("written at start", true);  // kept for this run only
  // The fault is over, but this container never read the file, so it must not write. Flush returns
  // without an error, and the value is still there in memory.
  Settings().Flush();
  EXPECT_TRUE(Settings().Lookup("written at start").Get<bool>());
  ApplicationData::CloseAll();
  EXPECT_EQ(tarvolin::testing::ReadFile(file), before);
  // A new start reads the file normally and finds the 20 old settings, without the one made during
  // the failed run.
  EXPECT_EQ(Settings().Size(), 20u);
}

TEST_F(ApplicationDataTest, TwoInstancesWritingSettingsKeepEachOthersKeys) {
  auto file = tarvolin::testing::TestHome() / "two.json";
  // Load gives a container of its own for each call, so two of them on one path act like two
  // running instances.
  auto first = ApplicationDataContainerSettings::Load(file);
  first->Insert("shared", std::int32_t{1});
  first->Insert("gone", true);
  first->Flush();
  auto second = ApplicationDataContainerSettings::Load(file);  // the other terminal
  first->Insert("first's", std::string("a"));
  first->Flush();
  second->Insert("second's", std::string("b"));
  second->Remove("gone");
  // The second container was loaded before "first's" was written. Its flush has to add its key and
  // take out "gone" while leaving the first container's new key alone.
  second->Flush();
  first->Insert("shared", std::int32_t{2});
  // The first container was loaded with "gone" and has not removed it itself. Its flush must not
  // bring the key back, nor drop "second's".
  first->Flush();
  auto later = ApplicationDataContainerSettings::Load(file);
  EXPECT_EQ(later->Keys(), (std::vector<std::string>{"first's", "second's", "shared"}));
  EXPECT_EQ(later->Lookup("shared").Get<std::int32_t>(), 2);
  EXPECT_EQ(first->Lookup("second's").Get<std::string>(), "b");  // each instance sees the other's keys
}
