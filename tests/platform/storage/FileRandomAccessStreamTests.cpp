/*
 * Checks the streams that read and write stored files: the random access stream with its clones
 * and views, the buffering adapter on top of it, and the transacted write. The tests use one file,
 * f.bin, in the application's local folder; they change it through a stream and then read it
 * directly from disk. Failures are injected at single file operations to see that each reaches the
 * caller with its own error code and leaves the stored file as it was.
 */
#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"
#include "platform/storage/ApplicationData.h"
#include "platform/storage/FileRandomAccessStream.h"
#include "platform/storage/FileSystemFaults.h"
#include "platform/storage/RandomAccessStreamAdapter.h"
#include "platform/storage/StorageFile.h"
#include "platform/storage/StorageStreamTransaction.h"
#include "tests/support/TestSupport.h"

using namespace tarvolin::platform;
using namespace tarvolin::platform::storage;
using tarvolin::testing::ReadFile;
using tarvolin::testing::WriteFile;
namespace fs = std::filesystem;

namespace {

class FileStreamTest : public ::testing::Test {
 protected:
  std::shared_ptr<StorageFile> MakeFile(const std::string& content) {
    WriteFile(localPath / "f.bin", content);
    return local->GetFileAsync("f.bin").Get();
  }
  // Reads the file by its path, past any open stream, so it shows what has really been written and
  // not what a stream still buffers.
  std::string Content() { return ReadFile(localPath / "f.bin"); }

  std::shared_ptr<StorageFolder> local = ApplicationData::Current()->LocalFolder();
  // Has to stay below local: members are initialised in the order they are declared, and this one
  // reads local.
  fs::path localPath = local->Path();
};

std::string ReadAll(IRandomAccessStream& stream) {
  std::string text;
  // The small buffer forces several reads, with a short one at the end. Eleven bytes come as 3, 3,
  // 3 and 2, and then a read of 0 ends the loop. Reading starts at the stream's current position.
  std::uint8_t chunk[3];
  while (std::size_t n = stream.ReadAsync(chunk, sizeof chunk).Get()) text.append(chunk, chunk + n);
  return text;
}

}  // namespace

TEST_F(FileStreamTest, ReadsWritesAndSeeksAtItsOwnPosition) {
  auto stream = MakeFile("hello world")->OpenAsync(FileAccessMode::ReadWrite).Get();
  EXPECT_EQ(stream->Size(), 11u);
  stream->Seek(6);
  const std::uint8_t text[] = {'W', 'O'};
  EXPECT_EQ(stream->WriteAsync(text, 2).Get(), 2u);
  // Writing moves the position by the bytes written: 6 + 2 = 8.
  EXPECT_EQ(stream->Position(), 8u);
  EXPECT_TRUE(stream->FlushAsync().Get());
  stream->Seek(0);
  EXPECT_EQ(ReadAll(*stream), "hello WOrld");
  // Shrinking cuts the file itself, so the direct read finds the first 5 bytes.
  stream->SetSize(5);
  EXPECT_EQ(Content(), "hello");
}

TEST_F(FileStreamTest, ClonesAndSubStreamsShareTheFileButNotThePosition) {
  auto stream = MakeFile("abcdef")->OpenAsync(FileAccessMode::ReadWrite).Get();
  stream->Seek(4);
  auto clone = stream->CloneStream();
  // A clone starts at 0, not at the 4 its source has reached.
  EXPECT_EQ(clone->Position(), 0u);
  auto input = stream->GetInputStreamAt(2);
  std::uint8_t two[2];
  EXPECT_EQ(input->ReadAsync(two, 2).Get(), 2u);
  EXPECT_EQ(std::string(two, two + 2), "cd");
  auto output = stream->GetOutputStreamAt(1);
  const std::uint8_t x = 'X';
  // Replaces the b at offset 1. The clone then reads the X, since it shares the file, while the
  // first stream stays at 4 because each view has its own position.
  output->WriteAsync(&x, 1).Get();
  EXPECT_EQ(ReadAll(*clone), "aXcdef");
  EXPECT_EQ(stream->Position(), 4u);
  // Disposing one leaves the others working; the file closes with the last.
  stream->Dispose();
  // Disposing again must have no effect. If it let go of the shared file a second time, the clone
  // could lose it.
  stream->Dispose();
  EXPECT_THROW(stream->Size(), ObjectDisposedException);
  EXPECT_EQ(clone->Size(), 6u);
}

TEST_F(FileStreamTest, AReadOnlyStreamRefusesWrites) {
  auto stream = MakeFile("abc")->OpenReadAsync().Get();
  EXPECT_FALSE(stream->CanWrite());
  const std::uint8_t x = 'x';
  auto write = stream->WriteAsync(&x, 1);
  write.Wait();
  EXPECT_EQ(HResultOf(write.Exception()), hresult::AccessDenied);
  // Asking for an output stream throws at once, whereas the refused WriteAsync above reports its
  // error through the task.
  EXPECT_THROW(stream->GetOutputStreamAt(0), UnauthorizedAccessException);
  EXPECT_EQ(Content(), "abc");
}

TEST_F(FileStreamTest, AdapterBuffersSmallWritesAndReadsBackWhatItWrote) {
  auto file = MakeFile("");
  auto stream = file->OpenStreamForWriteAsync().Get();
  for (int i = 0; i < 5000; ++i) {
    // The bytes run through the alphabet, so the file starts with "abcde" and a byte in the wrong
    // place can be seen.
    std::uint8_t b = static_cast<std::uint8_t>('a' + i % 26);
    stream->Write(&b, 1);
  }
  // Position and length must count bytes that may still be in the buffer, before anything is
  // flushed.
  EXPECT_EQ(stream->Position(), 5000);
  EXPECT_EQ(stream->Length(), 5000);
  stream->Seek(-2, io::SeekOrigin::End);
  std::uint8_t last[4];
  // From two bytes before the end, at 4998, a read of four gets the two that are left.
  EXPECT_EQ(stream->Read(last, 4), 2u);
  stream->SetPosition(0);
  std::uint8_t first[3];
  ASSERT_EQ(stream->Read(first, 3), 3u);
  const std::uint8_t over[] = {'Z'};
  stream->Write(over, 1);  // lands after the three bytes read, not after the read-ahead
  stream->Dispose();
  stream->Dispose();
  auto content = Content();
  ASSERT_EQ(content.size(), 5000u);
  // The Z replaces the d at offset 3 and nothing is inserted, so the size stays 5000.
  EXPECT_EQ(content.substr(0, 5), "abcZe");
}

TEST_F(FileStreamTest, AdapterReportsAFailedFinalWriteFromDispose) {
  auto stream = MakeFile("")->OpenStreamForWriteAsync().Get();
  const std::uint8_t bytes[10] = {};
  // Succeeds because ten bytes fit in the adapter's buffer. The fault is set up after this, so the
  // write to the file that fails is the one made by Dispose.
  stream->Write(bytes, sizeof bytes);
  ScopedFaultInjector full([](FileOperation operation, const std::string& path) {
    if (operation == FileOperation::Write) throw FileSystemFaults::DiskFull(path);
  });
  try {
    stream->Dispose();
    FAIL() << "a lost write must not pass silently";
  } catch (const IOException& error) {
    EXPECT_EQ(error.HResult(), hresult::DiskFull);
  }
  // The stream counts as disposed even though its last write failed.
  EXPECT_TRUE(stream->IsDisposed());
}

TEST_F(FileStreamTest, ATransactionReplacesTheFileOnlyWhenCommitted) {
  auto file = MakeFile("old content");
  {
    auto transaction = file->OpenTransactedWriteAsync().Get();
    const std::uint8_t part[] = {'n', 'e', 'w'};
    transaction->Stream()->Write(part, 3);
    // Until the commit the new bytes are kept apart from the file, so a reader still finds the old
    // text.
    EXPECT_EQ(Content(), "old content");
  }  // dropped without commit
  EXPECT_EQ(Content(), "old content");

  auto transaction = file->OpenTransactedWriteAsync().Get();
  const std::uint8_t part[] = {'n', 'e', 'w'};
  transaction->Stream()->Write(part, 3);
  transaction->CommitAsync().Get();
  // The commit replaces the whole file: 3 bytes stand where 11 were, with no tail of the old text.
  EXPECT_EQ(Content(), "new");
  // One entry in the folder means that neither the dropped nor the committed transaction left a
  // temporary file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(localPath), fs::directory_iterator()), 1);
}

TEST_F(FileStreamTest, FaultsReachTheCallerAsTheirOwnErrorsAndLeaveNoPartialFile) {
  auto file = MakeFile("data");
  // Takes a task of whatever result type and returns the error code of its failure, so all cases
  // can share one table.
  auto failureOf = [](auto task) {
    task.Wait();
    return HResultOf(task.Exception());
  };
  // raise throws the fault when the named operation is reached, and act runs the call under test
  // and returns the code it failed with.
  struct Case {
    const char* name;
    FileOperation operation;
    std::function<void(const std::string&)> raise;
    std::function<std::int32_t()> act;
    std::int32_t expected;
  } cases[] = {
      {"access denied on open", FileOperation::Open, [](auto& p) { throw FileSystemFaults::AccessDenied(p); },
       [&] { return failureOf(file->OpenReadAsync()); }, hresult::AccessDenied},
      {"file in use on open", FileOperation::Open, [](auto& p) { throw FileSystemFaults::FileInUse(p); },
       [&] { return failureOf(file->OpenStreamForWriteAsync()); }, hresult::SharingViolation},
      {"disk full on create", FileOperation::Create, [](auto& p) { throw FileSystemFaults::DiskFull(p); },
       [&] { return failureOf(local->CreateFileAsync("new.txt")); }, hresult::DiskFull},
      {"disk full while copying", FileOperation::Write, [](auto& p) { throw FileSystemFaults::DiskFull(p); },
       [&] { return failureOf(file->CopyAsync(local, "copy.bin")); }, hresult::DiskFull},
      {"access denied on delete", FileOperation::Delete,
       [](auto& p) { throw FileSystemFaults::AccessDenied(p); },
       [&] { return failureOf(file->DeleteAsync()); }, hresult::AccessDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedFaultInjector faults([&c](FileOperation operation, const std::string& path) {
      // Other operations go through untouched. In the copying case the target can be created and
      // the failure comes at the first write, so a partial file has to be cleaned up.
      if (operation == c.operation) c.raise(path);
    });
    EXPECT_EQ(c.act(), c.expected);
  }
  EXPECT_EQ(Content(), "data");
  // After all five cases f.bin is alone in the folder: the delete didn't happen, and neither
  // new.txt nor copy.bin was left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(localPath), fs::directory_iterator()), 1);
}
