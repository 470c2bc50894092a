/*
 * Checks a get-or-add helper for standard maps: a missing key gets a new value that is stored and
 * returned, while a present key gives what is stored. The maps have no lock of their own and one
 * test calls the helper from eight threads at once, so the helper has to guard the map itself.
 */
#include "foundation/threading/ConcurrentDictionaryExtensions.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "foundation/threading/AsyncLock.h"

using namespace tarvolin::foundation;

TEST(ConcurrentDictionaryExtensionsTests, OneKeyGivesOneObjectAndANewKeyANewOne) {
  std::unordered_map<std::string, std::shared_ptr<AsyncLock>> locks;
  auto first = ConcurrentDictionaryExtensions::GetOrAdd(locks, "settings.json");
  auto again = ConcurrentDictionaryExtensions::GetOrAdd(locks, "settings.json");
  auto other = ConcurrentDictionaryExtensions::GetOrAdd(locks, "recent.json");
  ASSERT_NE(first, nullptr);
  // Shared pointers compare by address, so this means the same lock object.
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
  EXPECT_EQ(locks.size(), 2u);
}

TEST(ConcurrentDictionaryExtensionsTests, AnExistingEntryIsReturnedAsStored) {
  std::map<int, int> counts{{7, 42}};
  EXPECT_EQ(ConcurrentDictionaryExtensions::GetOrAdd(counts, 7), 42);
  EXPECT_EQ(ConcurrentDictionaryExtensions::GetOrAdd(counts, 8), 0);
  // Confirms that the 0 was inserted and not merely returned.
  EXPECT_EQ(counts.at(8), 0);
}

TEST(ConcurrentDictionaryExtensionsTests, RacingCallersNeverCreateTwoValuesForOneKey) {
  std::unordered_map<int, std::shared_ptr<AsyncLock>> locks;
  constexpr int kThreads = 8;
  std::vector<std::vector<std::shared_ptr<AsyncLock>>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread fills its own presized slot, so the map is the only contended object.
      for (int key = 0; key < 200; ++key) seen[t].push_back(ConcurrentDictionaryExtensions::GetOrAdd(locks, key));
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t], seen[0]);
}
