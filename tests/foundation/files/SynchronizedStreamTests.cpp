/*
 * Checks that a stream wrapper which is given an AsyncLock releaser keeps the lock for as long as
 * the stream is in use and frees it exactly once. The lock is taken first and the result of
 * LockAsync().Get() goes into the wrapper along with the inner stream. A further LockAsync() then
 * acts as the probe, since its IsCompleted() tells whether the lock has become free.
 */
#include <gtest/gtest.h>

#include "foundation/files/RandomAccessSynchronizedStream.h"
#include "foundation/files/SynchronizedStream.h"
#include "foundation/threading/AsyncLock.h"
#include "platform/core/Exceptions.h"
#include "platform/io/MemoryStream.h"
#include "platform/storage/ApplicationData.h"
#include "platform/storage/FileSystemFaults.h"
#include "platform/storage/StorageFile.h"
#include "tests/support/TestSupport.h"

using namespace tarvolin::foundation;
using namespace tarvolin::foundation::files;
using namespace tarvolin::platform;
namespace storage = tarvolin::platform::storage;

namespace {

/// A stream whose Dispose fails, standing for a last write that hits a full disk.
class FailingDisposeStream final : public io::Stream {
 public:
  bool CanRead() const override { return true; }
  bool CanWrite() const override { return true; }
  bool CanSeek() const override { return true; }
  std::int64_t Length() const override { return 0; }
  std::int64_t Position() const override { return 0; }
  void SetPosition(std::int64_t) override {}
  std::size_t Read(std::uint8_t*, std::size_t) override { return 0; }
  void Write(const std::uint8_t*, std::size_t) override {}
  std::int64_t Seek(std::int64_t, io::SeekOrigin) override { return 0; }
  void SetLength(std::int64_t) override {}
  void Flush() override {}

 protected:
  // Dispose is expected to arrive here, so this is the one member that has to misbehave; the
  // others are stubs that keep the stream usable until then.
  void DisposeCore() override { throw IOException("disk full", hresult::DiskFull); }
};

}  // namespace

TEST(SynchronizedStreamTests, ForwardsToTheWrappedStreamAndReleasesTheLockOnceOnDispose) {
  AsyncLock lock;
  auto inner = std::make_shared<io::MemoryStream>();
  SynchronizedStream stream(inner, lock.LockAsync().Get());
  const std::uint8_t bytes[] = {1, 2, 3};
  stream.Write(bytes, 3);
  EXPECT_EQ(stream.Length(), 3);
  EXPECT_EQ(stream.Seek(1, io::SeekOrigin::Begin), 1);

  // Queued while the stream holds the lock, so it stays incomplete until Dispose passes the lock
  // on.
  auto waiting = lock.LockAsync();
  EXPECT_FALSE(waiting.IsCompleted());
  stream.Dispose();
  EXPECT_TRUE(inner->IsDisposed());
  ASSERT_TRUE(waiting.IsCompleted());
  // The lock now belongs to waiting, so this request queues behind it and would complete too early
  // if the repeated Dispose released again.
  auto next = lock.LockAsync();
  stream.Dispose();  // a second dispose must not free the lock its successor holds
  EXPECT_FALSE(next.IsCompleted());
  waiting.Get()->Dispose();
  EXPECT_TRUE(next.IsCompleted());
  EXPECT_THROW(stream.Length(), ObjectDisposedException);
}

TEST(SynchronizedStreamTests, ReleasesTheLockEvenWhenTheLastWriteFails) {
  AsyncLock lock;
  SynchronizedStream stream(std::make_shared<FailingDisposeStream>(), lock.LockAsync().Get());
  // The exception has to reach the caller, yet the release must happen on that path too, or the
  // request below would stay pending.
  EXPECT_THROW(stream.Dispose(), IOException);
  EXPECT_TRUE(lock.LockAsync().IsCompleted());
}

TEST(SynchronizedStreamTests, ClonesShareTheLockAndTheLastDisposeReleasesIt) {
  tarvolin::testing::WriteFile(tarvolin::platform::storage::ApplicationData::Current()->LocalFolder()->Path() + "/f", "abc");
  auto file = tarvolin::platform::storage::ApplicationData::Current()->LocalFolder()->GetFileAsync("f").Get();
  AsyncLock lock;
  auto original = std::make_shared<RandomAccessSynchronizedStream>(
      file->OpenAsync(tarvolin::platform::storage::FileAccessMode::Read).Get(), lock.LockAsync().Get());
  auto clone = original->CloneStream();
  auto waiting = lock.LockAsync();
  original->Dispose();
  // The repeat must not be counted as the clone's dispose, which would free the lock while the
  // clone is still reading.
  original->Dispose();
  EXPECT_FALSE(waiting.IsCompleted());
  EXPECT_THROW(original->Size(), ObjectDisposedException);
  EXPECT_EQ(clone->Size(), 3u);  // the file stream stays open for the clone
  clone->Dispose();
  EXPECT_TRUE(waiting.IsCompleted());
}
