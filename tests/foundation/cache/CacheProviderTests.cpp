/*
 * Tests the cache over real files, with a manual clock deciding what has expired. A value written
 * goes to memory and to a file under the Cache folder, while its load time goes into a lifetime
 * map that is saved separately and in the background. Tests that count saves or start over
 * therefore flush the lifetimes first. The fixture can rebuild the providers over the same folder,
 * which shows what was really saved, and its storage provider can hold a save back to make the
 * timing of a burst predictable.
 */
#include "foundation/cache/CacheProvider.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>

#include "foundation/files/FileSystemProvider.h"
#include "foundation/hashing/MD5Calculator.h"
#include "foundation/injection/DeriziVazovizFactoryInitializer.h"
#include "foundation/injection/Factory.h"
#include "foundation/storage/StorageProvider.h"
#include "platform/core/Exceptions.h"
#include "platform/storage/ApplicationData.h"
#include "platform/storage/FileSystemFaults.h"
#include "tests/support/LoopbackHttpServer.h"

namespace tarvolin::foundation::cache {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Strings = std::shared_ptr<std::vector<std::string>>;

/// The real storage provider, counting (and on request holding back) the saves of the lifetime map.
class ObservedStorageProvider final : public storage::StorageProvider {
 public:
  using StorageProvider::StorageProvider;

  // Counts a save when it starts, not when it ends. The wait blocks the calling thread before the
  // real write begins, so a held save has written nothing yet.
  platform::async::Task<> WriteFileAsync(std::string fileName, Writer write) override {
    if (fileName == CacheProvider::CacheLifetimeMapStorageKey) {
      // The number is taken from the increment itself, so just one call can see 1 even when saves
      // start on different threads.
      const int number = ++lifetimeSaves;
      if (holdFirstSave && number == 1) firstSave.Wait();
    }
    return StorageProvider::WriteFileAsync(std::move(fileName), std::move(write));
  }

  std::atomic<int> lifetimeSaves{0};
  bool holdFirstSave = false;
  testing::Gate firstSave;
};

class CacheProviderTests : public ::testing::Test {
 protected:
  CacheProviderTests() {
    platform::storage::ApplicationData::CloseAll();
    // Starting at the real time keeps the cache's own times close to the dates the file system
    // gives to new files.
    clock->SetUtcNow(std::chrono::system_clock::now());
    Restart();
  }
  ~CacheProviderTests() override {
    // The gate is opened first: a test that ends early, at a failed ASSERT for example, may leave
    // a save held, and the flush would then wait for it forever.
    storageProvider->firstSave.Open();
    if (cache) cache->FlushLifetimesAsync().Wait();
    platform::storage::ApplicationData::CloseAll();
  }

  /// A new process, as far as the cache is concerned: new providers over the same folder.
  void Restart() {
    // The flush puts pending lifetimes on disk before their owner goes. On the first call, from
    // the constructor, there is no cache yet. The storage provider is new as well, so
    // lifetimeSaves starts again at 0 and holdFirstSave at false.
    if (cache) cache->FlushLifetimesAsync().Get();
    cache.reset();
    buffered.reset();
    fileSystem = std::make_shared<files::FileSystemProvider>();
    storageProvider = std::make_shared<ObservedStorageProvider>(fileSystem);
    buffered = std::make_unique<storage::BufferedStorageProvider>(storageProvider);
    cache = std::make_unique<CacheProvider>(storageProvider, fileSystem, *buffered, clock);
  }

  fs::path LocalFolder() const { return platform::storage::ApplicationData::Current()->LocalFolder()->Path(); }
  fs::path CacheFolder() const { return LocalFolder() / "Cache"; }

  std::shared_ptr<platform::async::ManualClock> clock = std::make_shared<platform::async::ManualClock>();
  std::shared_ptr<files::FileSystemProvider> fileSystem;
  std::shared_ptr<ObservedStorageProvider> storageProvider;
  std::unique_ptr<storage::BufferedStorageProvider> buffered;
  // Declared last and so destroyed first, before the buffered provider, which it is given as a
  // plain object and not as a shared pointer. Restart resets the two in the same order.
  std::unique_ptr<CacheProvider> cache;
};

TEST_F(CacheProviderTests, AValueIsFreshForTheCacheDurationAndExpiredAfterIt) {
  EXPECT_TRUE(cache->IsExpired("feed").Get());
  cache->WriteIntoCache<std::string>("feed", "answer").Get();
  EXPECT_FALSE(cache->IsExpired("feed").Get());
  EXPECT_EQ(cache->ReadFromCache<std::string>("feed").Get(), "answer");
  EXPECT_TRUE(fs::exists(CacheFolder() / "feed"));

  clock->Advance(30min);
  EXPECT_FALSE(cache->IsExpired("feed").Get());  // exactly the duration: not yet
  clock->Advance(1ns);
  EXPECT_TRUE(cache->IsExpired("feed").Get());
  EXPECT_EQ(cache->ReadFromCache<std::string>("feed").Get(), "answer");  // expired values are still there

  cache->WriteIntoCache<std::string>("feed", "newer").Get();
  // The value was written while the duration was still 30 minutes, yet the new duration applies to
  // it. Expiry is worked out from the load time when asked, so changing the duration affects
  // entries already written. At age 0 the entry is still fresh, since the age has to exceed the
  // duration.
  cache->SetCacheDuration(0s);
  EXPECT_FALSE(cache->IsExpired("feed").Get());
  clock->Advance(1ns);
  EXPECT_TRUE(cache->IsExpired("feed").Get());
}

TEST_F(CacheProviderTests, MarkingExpiredKeepsTheValueAndIgnoresUnknownKeys) {
  cache->WriteIntoCache<std::string>("banner", "v").Get();
  // Without this flush, the save started by the write could come after the count is taken and look
  // like one caused by the unknown key.
  cache->FlushLifetimesAsync().Get();
  const int saves = storageProvider->lifetimeSaves;

  cache->MarkAsExpired("never-written").Get();
  EXPECT_EQ(storageProvider->lifetimeSaves, saves);
  EXPECT_TRUE(cache->IsExpired("never-written").Get());

  cache->MarkAsExpired("banner").Get();
  EXPECT_TRUE(cache->IsExpired("banner").Get());
  EXPECT_EQ(cache->ReadFromCache<std::string>("banner").Get(), "v");
}

TEST_F(CacheProviderTests, MarksExpiredEveryKeyTheExpressionMatchesOnItsFilePath) {
  for (const char* key : {"teaser-1", "teaser-2", "banner-1"}) cache->WriteIntoCache<std::string>(key, "x").Get();
  // The expression is searched for in the file path and need not cover all of it: this one stops
  // at the dash but still finds "/Cache/teaser-1".
  cache->MarkAsExpired(std::regex("^/Cache/teaser-")).Get();
  EXPECT_TRUE(cache->IsExpired("teaser-1").Get());
  EXPECT_TRUE(cache->IsExpired("teaser-2").Get());
  EXPECT_FALSE(cache->IsExpired("banner-1").Get());
}

TEST_F(CacheProviderTests, KeysThatDifferOnlyInDroppedCharactersShareOneEntry) {
  cache->WriteIntoCache<std::string>("a/b", "first").Get();
  EXPECT_FALSE(cache->IsExpired("ab").Get());
  EXPECT_EQ(cache->ReadFromCache<std::string>("ab").Get(), "first");
  EXPECT_EQ(cache->ConvertToFilePath("api?id=7&x y"), "/Cache/apiid%3D7%26x%2520y");
  EXPECT_EQ(cache->ConvertToFilePath(".."), "/Cache/%2E%2E");
  // Unescaped, this key would name the folder above Cache instead of a file inside it.
  cache->WriteIntoCache<std::string>("..", "dots").Get();
  EXPECT_TRUE(fs::is_regular_file(CacheFolder() / "%2E%2E"));
  EXPECT_THROW(cache->IsExpired("//").Get(), platform::ArgumentException);
}

TEST_F(CacheProviderTests, AKeyThatMakesThePathTooLongIsStoredUnderItsMD5) {
  const std::size_t folder = LocalFolder().string().size();
  // Keeps the subtraction below from wrapping around in unsigned arithmetic and leaves at least 11
  // characters for the longest name. With a folder of 100 characters, longest has 153 and fits has
  // 152.
  ASSERT_LT(folder + 7, 250u);
  const std::string longest(260 - folder - 7, 'k');  // the full path reaches 260
  const std::string fits(longest.size() - 1, 'k');
  cache->WriteIntoCache<std::string>(longest, "long").Get();
  cache->WriteIntoCache<std::string>(fits, "fits").Get();
  EXPECT_TRUE(fs::exists(CacheFolder() / hashing::MD5Calculator::GetMD5Hash(longest)));
  EXPECT_TRUE(fs::exists(CacheFolder() / fits));
  EXPECT_EQ(cache->ReadFromCache<std::string>(longest).Get(), "long");
}

TEST_F(CacheProviderTests, ABurstOfWritesSavesTheLifetimesAtMostTwiceMore) {
  storageProvider->holdFirstSave = true;
  cache->WriteIntoCache<std::string>("k0", "v").Get();
  // The burst may begin only once the first save is held; otherwise some of its writes could still
  // be part of that save. The write of "k0" has already returned, so writers do not wait for the
  // lifetimes.
  ASSERT_TRUE(storageProvider->firstSave.WaitForEntered(1));
  for (int i = 1; i < 20; ++i) cache->WriteIntoCache<std::string>("k" + std::to_string(i), "v").Get();
  // Nineteen more writes have finished and none of them started a second save while the first was
  // under way.
  EXPECT_EQ(storageProvider->lifetimeSaves, 1);
  storageProvider->firstSave.Open();
  cache->FlushLifetimesAsync().Get();
  // The held save, one save for the whole burst, and the flush's own.
  EXPECT_LE(storageProvider->lifetimeSaves, 3);

  Restart();
  // Fewer saves must not mean lost entries: all twenty load times have to be found by the new
  // cache.
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(cache->IsExpired("k" + std::to_string(i)).Get()) << i;
}

TEST_F(CacheProviderTests, LifetimesAndValuesSurviveARestart) {
  cache->WriteIntoCache<std::string>("fresh", "kept").Get();
  cache->WriteIntoCache<Strings>("list", std::make_shared<std::vector<std::string>>(std::vector<std::string>{"a", "b"})).Get();
  cache->WriteIntoCache<std::string>("stale", "old").Get();
  cache->MarkAsExpired("stale").Get();
  Restart();

  EXPECT_FALSE(cache->IsExpired("fresh").Get());
  EXPECT_TRUE(cache->IsExpired("stale").Get());
  EXPECT_EQ(cache->ReadFromCache<std::string>("fresh").Get(), "kept");
  // Both sides are compared by content, because the value is a shared pointer and the one read
  // back points to another vector.
  EXPECT_EQ(*cache->ReadFromCache<Strings>("list").Get(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(CacheProviderTests, OnlyKeysWithALoadTimeAreReadFromTheirFiles) {
  // Written past the cache, so the file exists but has no load time. Reading such a key gives an
  // empty value, which for Strings is a pointer to an empty vector and not a null pointer.
  storageProvider->WriteToFileAsync<std::string>("/Cache/orphan", "on disk").Get();
  EXPECT_EQ(cache->ReadFromCache<std::string>("orphan").Get(), "");
  EXPECT_TRUE(cache->ReadFromCache<Strings>("orphan-list").Get()->empty());

  cache->WriteIntoCache<std::string>("known", "memory").Get();
  // Changes the file behind the cache's back. The copy in memory wins until it is cleared; the
  // load time survives the clearing, so the file is read after that.
  storageProvider->WriteToFileAsync<std::string>("/Cache/known", "file").Get();
  EXPECT_EQ(cache->ReadFromCache<std::string>("known").Get(), "memory");
  cache->ClearMemoryCache();
  EXPECT_EQ(cache->ReadFromCache<std::string>("known").Get(), "file");
  EXPECT_TRUE(fs::exists(CacheFolder() / "known"));
}

// Sets the access time, which utimensat takes first, and the modification time to the same whole
// second; any fraction is cut. A failed ASSERT in here leaves just this helper, and the test goes
// on.
void SetFileTimes(const fs::path& path, std::chrono::system_clock::time_point when) {
  const auto since = when.time_since_epoch();
  timespec time{};
  time.tv_sec = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  const timespec times[2] = {time, time};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

TEST_F(CacheProviderTests, TheSweepRemovesFilesUnusedForThirtyDaysAndTheirLifetimes) {
  cache->WriteIntoCache<std::string>("old", "1").Get();
  cache->WriteIntoCache<std::string>("recent", "2").Get();
  storageProvider->WriteToFileAsync<std::string>("/Cache/stray", "3").Get();
  const auto now = clock->UtcNow();
  // The limit of thirty days lies between 29 and 31. The file "stray" has no load time and must be
  // removed all the same.
  SetFileTimes(CacheFolder() / "old", now - 31 * 24h);
  SetFileTimes(CacheFolder() / "stray", now - 40 * 24h);
  SetFileTimes(CacheFolder() / "recent", now - 29 * 24h);

  cache->DeleteOldCacheFiles().Get();

  EXPECT_FALSE(fs::exists(CacheFolder() / "old"));
  EXPECT_FALSE(fs::exists(CacheFolder() / "stray"));
  EXPECT_TRUE(fs::exists(CacheFolder() / "recent"));
  // The clock has not moved since the write, so the entry would still be fresh if its load time
  // had stayed behind.
  EXPECT_TRUE(cache->IsExpired("old").Get());
  EXPECT_EQ(cache->ReadFromCache<std::string>("old").Get(), "");
  EXPECT_FALSE(cache->IsExpired("recent").Get());
}

TEST_F(CacheProviderTests, TheSweepPassesOverFilesWhoseDatesCannotBeRead) {
  cache->WriteIntoCache<std::string>("unreadable", "1").Get();
  cache->WriteIntoCache<std::string>("old", "2").Get();
  const auto now = clock->UtcNow();
  SetFileTimes(CacheFolder() / "unreadable", now - 60 * 24h);
  SetFileTimes(CacheFolder() / "old", now - 60 * 24h);
  {
    // The listing looks each file up once; every later look at "unreadable" (its dates) is refused.
    auto lookups = std::make_shared<std::atomic<int>>(0);
    platform::storage::ScopedFaultInjector denied([lookups](platform::storage::FileOperation operation, const std::string& path) {
      // The path is tested before the counter is raised, so lookups of other files do not use up
      // the one that is allowed.
      if (operation == platform::storage::FileOperation::Query && path.ends_with("unreadable") && ++*lookups > 1)
        throw platform::storage::FileSystemFaults::AccessDenied(path);
    });
    try {
      cache->DeleteOldCacheFiles().Get();
    } catch (const std::exception& error) {
      FAIL() << error.what();
    }
  }
  EXPECT_TRUE(fs::exists(CacheFolder() / "unreadable"));
  // This file is as old as the unreadable one, so its removal shows that the sweep went on after
  // the refusal.
  EXPECT_FALSE(fs::exists(CacheFolder() / "old"));
  EXPECT_TRUE(cache->IsExpired("old").Get());
}

TEST_F(CacheProviderTests, ClearingRemovesEveryFileValueAndLifetime) {
  cache->WriteIntoCache<std::string>("one", "1").Get();
  cache->WriteIntoCache<std::string>("two", "2").Get();
  cache->ClearCache().Get();
  EXPECT_TRUE(fs::is_empty(CacheFolder()));
  EXPECT_TRUE(cache->IsExpired("one").Get());
  EXPECT_EQ(cache->ReadFromCache<std::string>("two").Get(), "");
  // A new cache knows only what was saved, so this shows that the lifetimes were cleared on disk
  // too and not just in memory.
  Restart();
  EXPECT_TRUE(cache->IsExpired("two").Get());
}

TEST(CacheProviderInstanceTests, TheProcessCacheWorksOverTheFactorysProviders) {
  Factory::CommonFactory().Initialize(DeriziVazovizFactoryInitializer());
  auto& cache = CacheProvider::Instance();
  EXPECT_EQ(&cache, &CacheProvider::Instance());
  cache.WriteIntoCache<std::string>("instance", "value").Get();
  EXPECT_FALSE(cache.IsExpired("instance").Get());
  EXPECT_EQ(cache.ReadFromCache<std::string>("instance").Get(), "value");
  // The instance outlives this test, so its pending save is finished here instead of running on
  // into whatever comes next.
  cache.FlushLifetimesAsync().Get();
}

}  // namespace
}  // namespace tarvolin::foundation::cache
