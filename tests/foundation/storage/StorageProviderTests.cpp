/*
 * Exercises a store for settings and files against a real local folder, with a hand-moved clock
 * and injected file-system faults in place of real delays and disk trouble. Settings calls are
 * synchronous, while file calls return tasks that the tests block on. Several tests look into the
 * folder directly to see what a call left on disk. A test that provokes retries has to start the
 * write first and then move the clock until its task completes, because the pauses between
 * attempts run on that clock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <thread>

#include "foundation/files/FileSystemProvider.h"
#include "foundation/serialization/JsonSerializer.h"
#include "foundation/storage/StorageProvider.h"
#include "platform/async/Tasks.h"
#include "platform/storage/ApplicationData.h"
#include "platform/storage/FileSystemFaults.h"
#include "tests/support/AsyncTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace tarvolin::foundation;
using namespace tarvolin::foundation::storage;
using namespace tarvolin::platform;
using tarvolin::testing::ReadFile;
using tarvolin::testing::WriteFile;
namespace fs = std::filesystem;
namespace ps = tarvolin::platform::storage;

namespace {

using Names = std::vector<std::string>;

// Members are built in declaration order and destroyed in reverse, so the UI-thread scope exists
// before the provider and the folder lookup, and outlives both.
class StorageProviderTest : public ::testing::Test {
 protected:
  // A destructor body runs before the members are destroyed, so the application data is closed
  // while the provider and the UI scope still exist.
  ~StorageProviderTest() override { ps::ApplicationData::CloseAll(); }

  std::shared_ptr<StorageProvider> NewProvider() {
    return std::make_shared<StorageProvider>(std::make_shared<files::FileSystemProvider>());
  }
  /// Moves the manual clock until `task` completes (each retry waits on it).
  template <typename T>
  void DriveUntilDone(const async::Task<T>& task) {
    // The bound turns a write that never finishes into a failed assertion instead of a hang: a
    // million steps of 50 ms cover 50,000 s of manual time. The yield gives other threads a chance
    // to reach their next wait before the clock moves again.
    for (int i = 0; i < 1'000'000 && !task.IsCompleted(); ++i) {
      ui.clock->Advance(std::chrono::milliseconds(50));
      std::this_thread::yield();
    }
    // A fatal assertion returns from this helper only, so after a failure here the calling test
    // still goes on to its next statement.
    ASSERT_TRUE(task.IsCompleted());
  }

  tarvolin::testing::UiThreadScope ui;
  std::shared_ptr<StorageProvider> provider = NewProvider();
  // File keys become paths below this folder, which lets tests check files, or plant broken ones,
  // without going through the provider.
  fs::path local = ps::ApplicationData::Current()->LocalFolder()->Path();
};

}  // namespace

// A key that was never written reads as its type's default, and so does a key whose stored value
// can't serve the type asked for. None of these reads may throw.
TEST_F(StorageProviderTest, SettingsReadBackAsWrittenAndAsDefaultsOtherwise) {
  EXPECT_EQ(provider->ReadFromSettings<std::int32_t>("n"), 0);
  EXPECT_FALSE(provider->ReadFromSettings<bool>("b"));
  EXPECT_EQ(provider->ReadFromSettings<std::string>("s"), "");
  EXPECT_FALSE(provider->ReadFromSettings<std::optional<std::int64_t>>("o").has_value());

  provider->WriteToSettings("n", std::int32_t{7});
  provider->WriteToSettings("b", true);
  provider->WriteToSettings("s", std::string("text"));
  provider->WriteToSettings("o", std::optional<std::int64_t>(637'000'000'000'000'000));
  // The trailing space is part of the key, so the same name without it is still unset and reads as
  // false.
  provider->WriteToSettings("PasswordUseKey ", true);
  EXPECT_EQ(provider->ReadFromSettings<std::int32_t>("n"), 7);
  EXPECT_TRUE(provider->ReadFromSettings<bool>("b"));
  EXPECT_EQ(provider->ReadFromSettings<std::string>("s"), "text");
  EXPECT_EQ(provider->ReadFromSettings<std::optional<std::int64_t>>("o"), 637'000'000'000'000'000);
  EXPECT_TRUE(provider->ReadFromSettings<bool>("PasswordUseKey "));
  EXPECT_FALSE(provider->ReadFromSettings<bool>("PasswordUseKey"));

  // Another type than the stored one reads as that type's default, without an error.
  EXPECT_EQ(provider->ReadFromSettings<std::int64_t>("b"), 0);
  // The stored value is a 32-bit 7. Asking for 64 bits does not widen it; the read gives 0.
  EXPECT_EQ(provider->ReadFromSettings<std::int64_t>("n"), 0);
  EXPECT_EQ(provider->ReadFromSettings<std::string>("n"), "");

  provider->WriteToSettings("o", std::optional<std::int64_t>());
  EXPECT_FALSE(provider->ReadFromSettings<std::optional<std::int64_t>>("o").has_value());
  // The first delete finds the key and says so, the second finds nothing, and the value then reads
  // as 0 again.
  EXPECT_TRUE(provider->DeleteFromSetting("n"));
  EXPECT_FALSE(provider->DeleteFromSetting("n"));
  EXPECT_EQ(provider->ReadFromSettings<std::int32_t>("n"), 0);
  provider->WriteToSettings("", true);  // refused by the container, silently
  // A lone 0xFF byte is not valid UTF-8. The write does not throw, and the key reads back as an
  // empty string.
  provider->WriteToSettings("bad", std::string("\xff"));
  EXPECT_EQ(provider->ReadFromSettings<std::string>("bad"), "");
}

// Writing a type's default value removes the file instead of storing it, so a later read gives
// that same default from the file's absence.
TEST_F(StorageProviderTest, FilesReadBackAndDefaultValuesDeleteThem) {
  provider->WriteToFileAsync("RecentsOperations", Names{"a.zip", "b.7z"}).Get();
  EXPECT_EQ(provider->ReadFromFileAsync<Names>("RecentsOperations").Get(), (Names{"a.zip", "b.7z"}));
  EXPECT_TRUE(fs::exists(local / "RecentsOperations"));
  // The leading slash makes no difference: the value is read back without it, and the file lies in
  // nested folders below the local one.
  provider->WriteToFileAsync("/Cache/nested/count", std::int32_t{42}).Get();
  EXPECT_EQ(provider->ReadFromFileAsync<std::int32_t>("Cache/nested/count").Get(), 42);

  // 0 is the default of this type, so the write deletes the file that held 42.
  provider->WriteToFileAsync("/Cache/nested/count", std::int32_t{0}).Get();
  EXPECT_FALSE(fs::exists(local / "Cache" / "nested" / "count"));
  provider->WriteToFileAsync("shared", std::make_shared<Names>(Names{"x"})).Get();
  EXPECT_EQ(*provider->ReadFromFileAsync<std::shared_ptr<Names>>("shared").Get(), Names{"x"});
  // A null pointer deletes the file as 0 did, and the next read gives null, not an empty list.
  provider->WriteToFileAsync("shared", std::shared_ptr<Names>()).Get();
  EXPECT_FALSE(fs::exists(local / "shared"));
  EXPECT_EQ(provider->ReadFromFileAsync<std::shared_ptr<Names>>("shared").Get(), nullptr);
  // An empty list is a value, not nothing: it is kept.
  provider->WriteToFileAsync("empty", Names{}).Get();
  EXPECT_TRUE(fs::exists(local / "empty"));
}

TEST_F(StorageProviderTest, MissingCorruptAndTruncatedFilesReadAsDefaults) {
  provider->WriteToFileAsync("map", std::map<std::string, std::int32_t>{{"k", 1}, {"l", 2}}).Get();
  auto whole = ReadFile(local / "map");
  // Half of the serialized map starts well but can't be parsed to its end. The read must give an
  // empty map, not one with just the entries that came before the cut.
  WriteFile(local / "truncated", whole.substr(0, whole.size() / 2));
  // The explicit length of 5 keeps the leading zero byte, which would otherwise end the string at
  // once.
  WriteFile(local / "garbage", std::string("\x00\xff{{{", 5));
  // This is well-formed JSON, but a string where the read expects a map.
  WriteFile(local / "wrong type", "\"a string\"");
  for (const char* key : {"missing", "truncated", "garbage", "wrong type", "no/such/folder/file"}) {
    using Map = std::map<std::string, std::int32_t>;
    EXPECT_TRUE(provider->ReadFromFileAsync<Map>(key).Get().empty()) << key;
  }
  EXPECT_EQ(provider->ReadFromFileAsync<std::int32_t>("garbage").Get(), 0);
}

TEST_F(StorageProviderTest, FindsKeysAsBareFileNames) {
  provider->WriteToFileAsync("/Cache/one", std::int32_t{1}).Get();
  provider->WriteToFileAsync("/Cache/two", std::int32_t{2}).Get();
  provider->WriteToFileAsync("/Cache/sub/three", std::int32_t{3}).Get();
  // Only direct children match, so "three" in the subfolder is left out. The comparison is
  // order-sensitive: "one" has to come before "two".
  EXPECT_EQ(provider->FindKeysAsync("/Cache/*").Get(), (Names{"one", "two"}));
  EXPECT_TRUE(provider->FindKeysAsync("/Nothing/*").Get().empty());
  EXPECT_TRUE(provider->DeleteFromFileAsync("/Cache/one").Get());
  EXPECT_FALSE(provider->DeleteFromFileAsync("/Cache/one").Get());
}

TEST_F(StorageProviderTest, SettingsAndFilesSurviveARestartOfTheStore) {
  provider->WriteToSettings("ApplicationInstallDate", std::optional<std::int64_t>(638'000'000'000'000'000));
  provider->WriteToSettings("defaultFolder", std::string("{TOKEN}"));
  provider->WriteToFileAsync("NavigationProviderStack", Names{"Main", "Packing"}).Get();
  // The provider is dropped before the data is closed, so the new one has to load what was saved
  // and can't answer from the earlier instance.
  provider.reset();
  ps::ApplicationData::CloseAll();

  auto restarted = NewProvider();
  EXPECT_EQ(restarted->ReadFromSettings<std::optional<std::int64_t>>("ApplicationInstallDate"),
            638'000'000'000'000'000);
  EXPECT_EQ(restarted->ReadFromSettings<std::string>("defaultFolder"), "{TOKEN}");
  EXPECT_EQ(restarted->ReadFromFileAsync<Names>("NavigationProviderStack").Get(), (Names{"Main", "Packing"}));
}

TEST_F(StorageProviderTest, WritesToOneKeyLandInCallOrder) {
  std::vector<async::Task<>> writes;
  // No write is awaited before the next one starts, so up to 40 are outstanding together. Any
  // final value but 40 would mean that an earlier write landed after the last.
  for (std::int32_t i = 1; i <= 40; ++i) writes.push_back(provider->WriteToFileAsync("counter", i));
  async::WhenAll(writes).Get();
  EXPECT_EQ(provider->ReadFromFileAsync<std::int32_t>("counter").Get(), 40);
  // The value's own file is the sole entry in the folder; a helper file left by any of the writes
  // would raise the count.
  EXPECT_EQ(std::distance(fs::directory_iterator(local), fs::directory_iterator()), 1);
}

TEST_F(StorageProviderTest, SuspensionHoldsWritesBackUntilActivation) {
  provider->SuspendStorage();  // nothing in flight: returns at once
  auto held = provider->WriteToFileAsync("held", std::int32_t{5});
  auto second = provider->WriteToFileAsync("held", std::int32_t{6});
  // The read is not held back. No file exists yet, so it gives 0 while the writes of 5 and 6 still
  // wait.
  EXPECT_EQ(provider->ReadFromFileAsync<std::int32_t>("held").Get(), 0);
  EXPECT_FALSE(held.IsCompleted());
  provider->SuspendStorage();  // a second suspension keeps the signal the writes wait on
  provider->ActivateStorage();
  held.Get();
  second.Get();
  // Held writes are kept, not dropped, and run in call order: 5 lands first and 6 replaces it.
  EXPECT_EQ(provider->ReadFromFileAsync<std::int32_t>("held").Get(), 6);
  // Reads, settings and deletes are not held back.
  provider->SuspendStorage();
  provider->WriteToSettings("during", true);
  EXPECT_TRUE(provider->ReadFromSettings<bool>("during"));
  EXPECT_TRUE(provider->DeleteFromFileAsync("held").Get());
  provider->ActivateStorage();
}

TEST_F(StorageProviderTest, AFailedWriteIsRetriedWithGrowingPausesAndTheOldFileStaysWhole) {
  provider->WriteToFileAsync("value", Names{"old"}).Get();
  std::atomic<int> failuresLeft{3};
  ps::ScopedFaultInjector faults([&](ps::FileOperation operation, const std::string& path) {
    // fetch_sub gives the value before the decrement, so the first three Write operations see 3, 2
    // and 1 and fail, while the fourth sees 0 and passes.
    if (operation == ps::FileOperation::Write && failuresLeft.fetch_sub(1) > 0)
      throw ps::FileSystemFaults::DiskFull(path);
  });
  auto start = ui.clock->Now();
  auto write = provider->WriteToFileAsync("value", Names{"new"});
  DriveUntilDone(write);
  write.Get();
  // The pauses double: 1, 2 and 4 times the first delay, seven in all for three failures. Only a
  // lower bound holds, because the clock moves in fixed steps and may overshoot.
  EXPECT_GE(ui.clock->Now() - start, StorageProvider::FirstRetryDelay * (1 + 2 + 4));
  EXPECT_EQ(provider->ReadFromFileAsync<Names>("value").Get(), Names{"new"});
}

// When every attempt fails, the same error comes out in two places: in the write's task and, once
// per write and not per attempt, in the failure handler.
TEST_F(StorageProviderTest, APersistentFailureEndsTheWriteAndReachesTheHandler) {
  provider->WriteToFileAsync("value", Names{"old"}).Get();
  std::atomic<int> attempts{0};
  std::atomic<int> reported{0};
  provider->SetWriteFailureHandler([&](const std::string& fileName, std::exception_ptr failure) {
    EXPECT_EQ(fileName, "value");
    EXPECT_EQ(HResultOf(failure), hresult::AccessDenied);
    ++reported;
  });
  // Declared after the counters its callback refers to, so it is destroyed before them.
  ps::ScopedFaultInjector faults([&](ps::FileOperation operation, const std::string& path) {
    if (operation == ps::FileOperation::Create) {
      ++attempts;
      throw ps::FileSystemFaults::AccessDenied(path);
    }
  });
  auto write = provider->WriteToFileAsync("value", Names{"new"});
  DriveUntilDone(write);
  // The exception is read from the task, because Get would throw it here.
  EXPECT_EQ(HResultOf(write.Exception()), hresult::AccessDenied);
  EXPECT_EQ(attempts.load(), StorageProvider::MaxWriteAttempts);
  EXPECT_EQ(reported.load(), 1);
  // The failed write never replaced the file, so the old list still reads back and nothing else is
  // left in the folder.
  EXPECT_EQ(provider->ReadFromFileAsync<Names>("value").Get(), Names{"old"});
  EXPECT_EQ(std::distance(fs::directory_iterator(local), fs::directory_iterator()), 1);
}

TEST_F(StorageProviderTest, AFileInUseDelaysTheWriteUntilItIsFree) {
  std::atomic<bool> inUse{true};
  ps::ScopedFaultInjector faults([&](ps::FileOperation operation, const std::string& path) {
    if (operation == ps::FileOperation::Rename && inUse.load()) throw ps::FileSystemFaults::FileInUse(path);
  });
  auto write = provider->WriteToFileAsync("busy", std::int32_t{9});
  ui.clock->Advance(StorageProvider::FirstRetryDelay);
  // How many attempts have failed by now depends on thread timing. Either way a later rename
  // passes, and the drive loop supplies the clock time a pending retry still needs.
  inUse = false;
  DriveUntilDone(write);
  write.Get();
  EXPECT_EQ(provider->ReadFromFileAsync<std::int32_t>("busy").Get(), 9);
}

TEST_F(StorageProviderTest, ASerializerSwapAffectsOnlyLaterCalls) {
  auto json = provider->Serializer();
  ASSERT_NE(std::dynamic_pointer_cast<serialization::JsonSerializer>(json), nullptr);
  // Calls that bring their own serializer still work without a stored one. A plain read gives 0
  // and does not throw, although the file holds 3.
  provider->SetSerializer(nullptr);
  provider->WriteToFileAsync("explicit", std::int32_t{3}, json).Get();
  EXPECT_EQ(provider->ReadFromFileAsync<std::int32_t>("explicit", json).Get(), 3);
  EXPECT_EQ(provider->ReadFromFileAsync<std::int32_t>("explicit").Get(), 0);  // no serializer: the default
  // Reading 3 again shows that the earlier 0 came from the absent serializer and not from a lost
  // file.
  provider->SetSerializer(json);
  EXPECT_EQ(provider->ReadFromFileAsync<std::int32_t>("explicit").Get(), 3);
}
