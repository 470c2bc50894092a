/*
 * Runs BufferedStorageProvider over a real StorageProvider and its local folder to check how
 * cached objects and files stay in step. Tests use the underlying provider to prepare or inspect a
 * file behind the cache, and the buffered one to see what a caller gets. Comparing pointers shows
 * whether an object came from memory, and comparing contents shows what was stored. Get waits for
 * each asynchronous call, except where a test needs calls to overlap.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>

#include "foundation/files/FileSystemProvider.h"
#include "foundation/storage/BufferedStorageProvider.h"
#include "foundation/storage/StorageProvider.h"
#include "platform/async/Tasks.h"
#include "platform/storage/ApplicationData.h"
#include "platform/storage/FileSystemFaults.h"
#include "tests/support/AsyncTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace tarvolin::foundation;
using namespace tarvolin::foundation::storage;
using namespace tarvolin::platform;
namespace fs = std::filesystem;
namespace ps = tarvolin::platform::storage;

namespace {

using Names = std::vector<std::string>;
using NamesPtr = std::shared_ptr<Names>;

class BufferedStorageProviderTest : public ::testing::Test {
 protected:
  // The destructor body runs before the members are destroyed, so storage and buffered still exist
  // while the application data is closed.
  ~BufferedStorageProviderTest() override { ps::ApplicationData::CloseAll(); }

  // Must stay declared before buffered, which is built from it, because members are initialised in
  // order of declaration.
  std::shared_ptr<StorageProvider> storage =
      std::make_shared<StorageProvider>(std::make_shared<files::FileSystemProvider>());
  BufferedStorageProvider buffered{storage};
  fs::path local = ps::ApplicationData::Current()->LocalFolder()->Path();
};

using tarvolin::testing::FailureOf;

}  // namespace

TEST_F(BufferedStorageProviderTest, ASecondReadGivesTheSameObjectWithoutTheFile) {
  storage->WriteToFileAsync("/Cache/list", std::make_shared<Names>(Names{"a"})).Get();
  auto first = buffered.ReadFromFile<NamesPtr>("/Cache/list").Get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(*first, Names{"a"});
  fs::remove(local / "Cache" / "list");
  // With the file gone, the same pointer can only have come from memory.
  EXPECT_EQ(buffered.ReadFromFile<NamesPtr>("/Cache/list").Get(), first);
  // The cached object is a list, so asking for it as a string fails instead of handing out an
  // object of the wrong type.
  EXPECT_EQ(FailureOf(buffered.ReadFromFile<std::shared_ptr<std::string>>("/Cache/list")),
            hresult::NoInterface);
}

TEST_F(BufferedStorageProviderTest, AKeyWithoutFileGivesAnEmptyCollectionButNoPlainObject) {
  auto list = buffered.ReadFromFile<NamesPtr>("none").Get();
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->empty());
  // The empty list is cached, so the second read returns the same object although nothing was
  // written to disk.
  EXPECT_EQ(buffered.ReadFromFile<NamesPtr>("none").Get(), list);
  EXPECT_FALSE(fs::exists(local / "none"));
  EXPECT_EQ(buffered.ReadFromFile<std::shared_ptr<std::string>>("plain").Get(), nullptr);
  EXPECT_EQ(buffered.MemoryCacheKeys(), Names{"none"});

  storage->WriteToFileAsync("present", std::make_shared<Names>(Names{"on disk"})).Get();
  // With false the list comes back empty even though the file exists and has an entry.
  auto unchecked = buffered.ReadFromFile<NamesPtr>("present", false).Get();
  ASSERT_NE(unchecked, nullptr);
  EXPECT_TRUE(unchecked->empty());
}

TEST_F(BufferedStorageProviderTest, AWriteKeepsTheCollectionAsItWasWhenWritten) {
  auto list = std::make_shared<Names>(Names{"first"});
  storage->SuspendStorage();  // hold the file write back
  auto writing = buffered.WriteToFile("list", list);
  // Changes the list after WriteToFile has taken it but before the file is written. If the content
  // were captured only when the write ran, the file would hold both entries.
  list->push_back("added later");
  // Memory keeps the very object the caller passed, later changes included; only the file holds
  // the earlier state.
  EXPECT_EQ(buffered.ReadFromFile<NamesPtr>("list").Get(), list);
  storage->ActivateStorage();
  writing.Get();
  // Forces the next read to go to the file.
  buffered.ClearMemoryCache();
  EXPECT_EQ(*buffered.ReadFromFile<NamesPtr>("list").Get(), Names{"first"});
}

TEST_F(BufferedStorageProviderTest, WritingNothingKeepsAnEmptyListButDeletesOtherFiles) {
  buffered.WriteToFile("list", NamesPtr()).Get();
  EXPECT_EQ(buffered.ReadFromFile<NamesPtr>("list").Get(), nullptr);  // memory holds what was written
  // Reading around the cache gives an empty list rather than null, so memory and storage differ
  // here.
  EXPECT_TRUE(storage->ReadFromFileAsync<NamesPtr>("list").Get()->empty());

  storage->WriteToFileAsync("text", std::make_shared<std::string>("x")).Get();
  // For a type that is not a collection, writing null removes the file.
  buffered.WriteToFile("text", std::shared_ptr<std::string>()).Get();
  EXPECT_FALSE(fs::exists(local / "text"));
  EXPECT_EQ(buffered.ReadFromFile<std::shared_ptr<std::string>>("text").Get(), nullptr);
}

TEST_F(BufferedStorageProviderTest, ConcurrentReadOrCreateBuildsTheValueOnce) {
  std::atomic<int> generated{0};
  std::atomic<int> fileWrites{0};
  // Counts renames onto the final name as the sign of a file write.
  ps::ScopedFaultInjector counter([&](ps::FileOperation operation, const std::string& path) {
    if (operation == ps::FileOperation::Rename && path.ends_with("/made")) ++fileWrites;
  });
  std::function<NamesPtr()> generate = [&] {
    ++generated;
    return std::make_shared<Names>(Names{"made"});
  };
  std::vector<async::Task<NamesPtr>> calls;
  // All eight calls are started before any is waited for, so they compete for the same key. The
  // counters are atomic because the work may run on other threads.
  for (int i = 0; i < 8; ++i) calls.push_back(buffered.ReadOrCreate("made", generate));
  auto results = async::WhenAll(calls).Get();
  EXPECT_EQ(generated.load(), 1);
  EXPECT_EQ(fileWrites.load(), 1);
  // Every caller gets the same object, not merely an equal one.
  for (const auto& result : results) EXPECT_EQ(result, results[0]);
  EXPECT_EQ(*storage->ReadFromFileAsync<NamesPtr>("made").Get(), Names{"made"});
}

TEST_F(BufferedStorageProviderTest, ReadOrCreatePrefersTheFileAndSurvivesAFailingGenerator) {
  storage->WriteToFileAsync("kept", std::make_shared<Names>(Names{"stored"})).Get();
  // Throws if it is run, so the read below succeeds only when the stored file is used without the
  // generator.
  std::function<NamesPtr()> never = []() -> NamesPtr { throw std::runtime_error("must not run"); };
  EXPECT_EQ(*buffered.ReadOrCreate("kept", never).Get(), Names{"stored"});

  std::function<NamesPtr()> failing = []() -> NamesPtr { throw IOException("cannot build"); };
  // The generator's own error reaches the caller, and the key is left out of the cache, so a later
  // call tries again.
  EXPECT_EQ(FailureOf(buffered.ReadOrCreate("fresh", failing)), hresult::IO);
  EXPECT_TRUE(buffered.MemoryCacheKeys() == Names{"kept"});
  std::function<NamesPtr()> works = [] { return std::make_shared<Names>(Names{"second try"}); };
  EXPECT_EQ(*buffered.ReadOrCreate("fresh", works).Get(),
            Names{"second try"});  // the key's turn was given back
}

TEST_F(BufferedStorageProviderTest, RemovingAndClearingGoBackToTheFile) {
  auto cached = std::make_shared<Names>(Names{"v"});
  buffered.WriteToFile("k", cached).Get();
  buffered.ClearInMemoryCache("k");
  auto reread = buffered.ReadFromFile<NamesPtr>("k").Get();
  // A different object with equal content shows that the value was read anew from the file.
  EXPECT_NE(reread, cached);
  EXPECT_EQ(*reread, Names{"v"});
  EXPECT_TRUE(buffered.RemoveFromFile("k").Get());
  EXPECT_FALSE(fs::exists(local / "k"));
  EXPECT_TRUE(buffered.ReadFromFile<NamesPtr>("k").Get()->empty());

  // The asynchronous calls report an empty key through their task, whereas ClearInMemoryCache has
  // no task and throws directly.
  EXPECT_EQ(FailureOf(buffered.ReadFromFile<NamesPtr>("")), hresult::Pointer);
  EXPECT_EQ(FailureOf(buffered.WriteToFile<NamesPtr>("", nullptr)), hresult::Pointer);
  EXPECT_EQ(FailureOf(buffered.RemoveFromFile("")), hresult::Pointer);
  EXPECT_THROW(buffered.ClearInMemoryCache(""), ArgumentNullException);
}

TEST_F(BufferedStorageProviderTest, AKeyWithoutFileIsNeverCachedWhateverItsType) {
  EXPECT_EQ(buffered.ReadFromFile<std::string>("late").Get(), "");
  // Had the empty string been cached, it would hide the file that is written next without the
  // buffered provider knowing.
  EXPECT_TRUE(buffered.MemoryCacheKeys().empty());
  storage->WriteToFileAsync("late", std::string("written behind")).Get();
  EXPECT_EQ(buffered.ReadFromFile<std::string>("late").Get(), "written behind");

  int calls = 0;
  std::function<std::string()> generate = [&] {
    ++calls;
    return std::string("made");
  };
  EXPECT_EQ(buffered.ReadOrCreate("fresh", generate).Get(), "made");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(storage->ReadFromFileAsync<std::string>("fresh").Get(), "made");

  storage->WriteToFileAsync("empty", std::string()).Get();  // a stored empty value counts as stored
  EXPECT_EQ(buffered.ReadOrCreate("empty", generate).Get(), "");
  EXPECT_EQ(calls, 1);
}

TEST_F(BufferedStorageProviderTest, AReadThatFinishesAfterAWriteKeepsTheWrittenValue) {
  storage->WriteToFileAsync("race", std::make_shared<Names>(Names{"old"})).Get();
  // The two promises set the order: reached tells the test that the read has arrived at the file,
  // and release lets it go on.
  std::promise<void> reached, release;
  auto released = release.get_future().share();
  std::atomic<bool> first{true};
  ps::ScopedFaultInjector stall([&](ps::FileOperation operation, const std::string& path) {
    // Only the first read of this path stalls. A second pass would call set_value on reached
    // again, which throws.
    if (operation == ps::FileOperation::Read && path.ends_with("/race") && first.exchange(false)) {
      reached.set_value();
      released.wait();
    }
  });
  auto reading = buffered.ReadFromFile<NamesPtr>("race");
  reached.get_future().wait();
  auto written = std::make_shared<Names>(Names{"new"});
  // Started but not waited for, so the new value is handed over while the read is still held back.
  auto writing = buffered.WriteToFile("race", written);
  release.set_value();
  // The late read may have found "old" in the file, yet it must return the written object and
  // leave it in the cache.
  EXPECT_EQ(reading.Get(), written);
  writing.Get();
  EXPECT_EQ(buffered.ReadFromFile<NamesPtr>("race").Get(), written);

}
