/*
 * Runs FileSystemProvider against real folders and compares its results with what is then on disk.
 * Paths go in as strings that select the local, roaming or package root, and operations come back
 * as tasks, whose failures are compared by HRESULT. An opened stream keeps its file locked until
 * it is disposed, so tests must dispose it, or read it through Text, before waiting for another
 * operation on the same file. Injected faults stand for busy files and full disks.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/files/FileSystemProvider.h"
#include "foundation/files/StreamExtentions.h"
#include "platform/async/Tasks.h"
#include "platform/core/Exceptions.h"
#include "platform/storage/ApplicationData.h"
#include "platform/storage/FileSystemFaults.h"
#include "tests/support/AsyncTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace tarvolin::foundation::files;
using namespace tarvolin::platform;
using tarvolin::testing::ReadFile;
using tarvolin::testing::WriteFile;
namespace fs = std::filesystem;
namespace storage = tarvolin::platform::storage;

namespace {

using tarvolin::testing::FailureOf;

// GetString also disposes the stream and thereby releases the file's lock, so callers of Text need
// no Dispose of their own.
std::string Text(const std::shared_ptr<io::Stream>& stream) { return StreamExtentions::GetString(stream); }

void Write(io::Stream& stream, const std::string& text) {
  stream.Write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

class FileSystemProviderTest : public ::testing::Test {
 protected:
  FileSystemProviderTest() {
    package_ = tarvolin::testing::MakeScratchFolder("package");
    // The variable points the package root at a scratch folder. The destructor removes it again so
    // that it does not leak into later tests of the same process.
    setenv("TARVOLIN_PACKAGE", package_.c_str(), 1);
  }
  ~FileSystemProviderTest() override { unsetenv("TARVOLIN_PACKAGE"); }

  // Member initialisers run before the constructor body, so these paths and the provider are made
  // before TARVOLIN_PACKAGE is set.
  fs::path local_ = tarvolin::platform::storage::ApplicationData::Current()->LocalFolder()->Path();
  fs::path roaming_ = tarvolin::platform::storage::ApplicationData::Current()->RoamingFolder()->Path();
  fs::path package_;
  FileSystemProvider provider_;
};

}  // namespace

TEST_F(FileSystemProviderTest, OpensFilesAsEachModeSays) {
  WriteFile(local_ / "dir" / "ten.bin", "0123456789");
  WriteFile(local_ / "dir" / "empty.bin", "");
  // A row with no stream and error 0 expects the task to succeed with a null stream. That is the
  // answer when the parent folder is missing, except for Create, which makes the folders. When
  // only the file is missing, Open and Truncate fail with FileNotFound, while OpenIfExist still
  // gives null.
  struct Case {
    std::string path;
    FileMode mode;
    bool stream;            // a stream comes back
    std::int32_t error;     // or this failure
    std::int64_t position;  // where the stream starts
    std::int64_t length;    // and how long the file then is
  } cases[] = {
      {"new/sub/file.txt", FileMode::Create, true, 0, 0, 0},
      {"missing/file.txt", FileMode::Open, false, 0, 0, 0},
      {"missing/file.txt", FileMode::OpenIfExist, false, 0, 0, 0},
      {"missing/file.txt", FileMode::CreateNew, false, 0, 0, 0},
      {"dir/none.txt", FileMode::Open, false, hresult::FileNotFound, 0, 0},
      {"dir/none.txt", FileMode::Truncate, false, hresult::FileNotFound, 0, 0},
      {"dir/none.txt", FileMode::OpenIfExist, false, 0, 0, 0},
      {"dir/ten.bin", FileMode::CreateNew, false, hresult::AlreadyExists, 0, 0},
      {"dir/ten.bin", FileMode::Open, true, 0, 0, 10},
      {"dir/ten.bin", FileMode::Append, true, 0, 10, 10},
      {"dir/empty.bin", FileMode::Append, true, 0, 0, 0},
      {"dir/ten.bin", FileMode::Truncate, true, 0, 0, 0},
      {"dir/ten.bin", FileMode::Create, true, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " mode " + std::to_string(static_cast<int>(c.mode)));
    // Restores the ten bytes first, since the Truncate row leaves the file empty. Without this the
    // Create row would find length 0 whether or not it cuts the file.
    if (c.mode == FileMode::Truncate || c.mode == FileMode::Create)
      WriteFile(local_ / "dir" / "ten.bin", "0123456789");
    auto task = provider_.OpenFileAsync(c.path, c.mode);
    // Rows use 0 for "no failure", which is translated here to the code that HResultOf gives for
    // no exception.
    EXPECT_EQ(FailureOf(task), c.error ? c.error : HResultOf(nullptr));
    if (c.error) continue;
    auto stream = task.Get();
    ASSERT_EQ(stream != nullptr, c.stream);
    if (!stream) continue;
    EXPECT_EQ(stream->Position(), c.position);
    EXPECT_EQ(stream->Length(), c.length);
    // Several rows open the same file, so keeping this stream open would leave the next row
    // waiting for the lock.
    stream->Dispose();
  }
  EXPECT_TRUE(fs::is_regular_file(local_ / "new" / "sub" / "file.txt"));
  // None of the other modes tried on the missing folder may create it as a side effect.
  EXPECT_FALSE(fs::exists(local_ / "missing"));
}

TEST_F(FileSystemProviderTest, AnOpenStreamHoldsItsFileUntilDisposed) {
  auto stream = provider_.OpenFileAsync("x", FileMode::OpenOrCreate).Get();
  Write(*stream, "written");
  // Three operations on the open file are started without waiting for them. They spell the path in
  // three ways, and must still meet at the same lock.
  auto exists = provider_.IsFileExist("x");
  auto second = provider_.OpenFileAsync("ms-appdata:///Local/x", FileMode::Open);
  auto deleted = provider_.DeleteFileAsync("/x");
  // Another file, and the same name in another case, do not wait.
  EXPECT_FALSE(provider_.IsFileExist("X").Get());
  EXPECT_FALSE(exists.IsCompleted());
  EXPECT_FALSE(second.IsCompleted());
  EXPECT_FALSE(deleted.IsCompleted());

  stream->Dispose();
  EXPECT_TRUE(exists.Get());
  // Waiting operations run in the order they were requested. If the delete went ahead of this
  // open, the open would fail with FileNotFound instead of reading the text.
  auto reopened = second.Get();
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(Text(reopened), "written");  // reading to the end gives the file back
  // The delete can finish now because Text disposed the reopened stream.
  EXPECT_TRUE(deleted.Get());
  EXPECT_FALSE(fs::exists(local_ / "x"));
}

TEST_F(FileSystemProviderTest, AFailedOpenLeavesNoLockHeld) {
  WriteFile(local_ / "f", "data");
  {
    // The fault applies within this block, so the same file can be opened normally afterwards.
    tarvolin::platform::storage::ScopedFaultInjector busy([](tarvolin::platform::storage::FileOperation operation, const std::string& path) {
      if (operation == tarvolin::platform::storage::FileOperation::Open) throw tarvolin::platform::storage::FileSystemFaults::FileInUse(path);
    });
    EXPECT_EQ(FailureOf(provider_.OpenFileAsync("f", FileMode::Open)), hresult::SharingViolation);
    // OpenIfExist turns a missing file into null, but a busy file still has to be reported as a
    // failure.
    EXPECT_EQ(FailureOf(provider_.OpenFileAsync("f", FileMode::OpenIfExist)), hresult::SharingViolation);
  }
  // If either failed open had kept its lock, this Get would wait forever.
  auto stream = provider_.OpenFileAsync("f", FileMode::Open).Get();
  EXPECT_EQ(Text(stream), "data");
}

TEST_F(FileSystemProviderTest, ThePackageRootIsReadOnly) {
  WriteFile(package_ / "Assets" / "x.png", "png");
  // Create would normally empty the file. On the package root it opens the existing file for
  // reading, so the three bytes are still there.
  auto stream = provider_.OpenFileAsync("ms-appx:///Assets/x.png", FileMode::Create).Get();
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->Length(), 3);
  EXPECT_FALSE(stream->CanWrite());
  stream->Dispose();
  EXPECT_EQ(FailureOf(provider_.OpenFileAsync("ms-appx:///Assets/new.png", FileMode::Create)),
            hresult::FileNotFound);
  // A creating mode opens like Open there: a missing folder gives no stream, and none is made.
  EXPECT_EQ(provider_.OpenFileAsync("ms-appx:///New/new.png", FileMode::OpenOrCreate).Get(), nullptr);
  EXPECT_FALSE(fs::exists(package_ / "New"));
  for (auto task : {provider_.DeleteFileAsync("ms-appx:///Assets/x.png"),
                    provider_.DeleteFolderAsync("ms-appx:///Assets")}) {
    // Wait lets the task finish without rethrowing, so that the message can be read from its
    // exception.
    task.Wait();
    EXPECT_EQ(MessageOf(task.Exception()), "Can't change read only file");
  }
  EXPECT_EQ(FailureOf(provider_.CreateDirectoryAsync("ms-appx:///New")), hresult::InvalidOperation);
  // The test writes no source file "a", so InvalidOperation rather than FileNotFound means the
  // read-only destination is refused first.
  EXPECT_EQ(FailureOf(provider_.CopyAsync("a", "ms-appx:///a")), hresult::InvalidOperation);
  EXPECT_EQ(FailureOf(provider_.ReplaceFileAsync("ms-appx:///a", [](io::Stream&) {})),
            hresult::InvalidOperation);
  EXPECT_TRUE(fs::exists(package_ / "Assets" / "x.png"));
}

TEST_F(FileSystemProviderTest, TheRoamingRootIsWritableLikeTheLocalOne) {
  for (auto mode : {FileMode::Create, FileMode::OpenOrCreate, FileMode::Append}) {
    // Removing the folder before each mode makes all three start from a missing folder and show
    // that they create it.
    fs::remove_all(roaming_ / "Made");
    auto stream = provider_.OpenFileAsync("ms-appdata:///Roaming/Made/file", mode).Get();
    ASSERT_NE(stream, nullptr) << static_cast<int>(mode);
    EXPECT_TRUE(stream->CanWrite());
    stream->Dispose();
    EXPECT_TRUE(fs::exists(roaming_ / "Made" / "file"));
  }
}

TEST_F(FileSystemProviderTest, CopiesFilesBetweenRootsAndLeavesASelfCopyAlone) {
  WriteFile(local_ / "Cache" / "k", "value");
  // Both spellings name one file. Locking source and destination separately would make the copy
  // wait for itself, and emptying the destination first would lose the value.
  provider_.CopyAsync("Cache/k", "/Cache\\k").Get();
  EXPECT_EQ(ReadFile(local_ / "Cache" / "k"), "value");
  // Copying does not create the destination folder: the same call fails here and succeeds once
  // CreateDirectoryAsync has made it.
  EXPECT_EQ(FailureOf(provider_.CopyAsync("Cache/k", "ms-appdata:///Roaming/Cache/k")),
            hresult::FileNotFound);
  provider_.CreateDirectoryAsync("ms-appdata:///Roaming/Cache").Get();
  provider_.CopyAsync("Cache/k", "ms-appdata:///Roaming/Cache/k").Get();
  EXPECT_EQ(ReadFile(roaming_ / "Cache" / "k"), "value");
  EXPECT_EQ(FailureOf(provider_.CopyAsync("Cache/none", "Cache/other")), hresult::FileNotFound);
}

TEST_F(FileSystemProviderTest, OppositeCopiesRunningTogetherBothFinish) {
  WriteFile(local_ / "a", std::string(50000, 'a'));
  WriteFile(local_ / "b", std::string(50000, 'b'));
  std::vector<async::Task<>> copies;
  // A hundred copies compete for the same two files in opposite directions. If each held its
  // source while waiting for its destination, two of them could block each other and WhenAll would
  // never finish.
  for (int i = 0; i < 50; ++i) {
    copies.push_back(provider_.CopyAsync("a", "b"));
    copies.push_back(provider_.CopyAsync("b", "a"));
  }
  async::WhenAll(copies).Get();
  // Whichever copy runs first makes the files equal, and later copies keep them so. Which letter
  // wins is left open, but a mixed or shortened file would show that copies overlapped.
  auto a = ReadFile(local_ / "a");
  EXPECT_EQ(a.size(), 50000u);
  EXPECT_EQ(a, ReadFile(local_ / "b"));
}

TEST_F(FileSystemProviderTest, FindsTheFilesOfThePatternsFolder) {
  WriteFile(local_ / "Cache" / "one", "1");
  WriteFile(local_ / "Cache" / "two", "2");
  WriteFile(local_ / "Cache" / "deeper" / "three", "3");
  // The last step of the pattern is not used as a filter: "anything.txt" finds the same two files
  // as "*". It only marks where the folder path ends, and files in subfolders are left out.
  for (std::string pattern : {"/Cache/*", "/Cache/anything.txt", "ms-appdata:///Local/Cache/x"}) {
    auto files = provider_.FindFilesAsync(pattern).Get();
    ASSERT_EQ(files.size(), 2u) << pattern;
    EXPECT_EQ(files[0]->Name(), "one");
    EXPECT_EQ(files[1]->Name(), "two");
  }
  // A missing folder gives an empty list, not a failure.
  EXPECT_TRUE(provider_.FindFilesAsync("/Missing/*").Get().empty());
}

TEST_F(FileSystemProviderTest, CreatesDeletesAndChecksFolders) {
  provider_.CreateDirectoryAsync("Cache").Get();
  // Creating an existing folder again is accepted, unless the second argument asks for an error.
  provider_.CreateDirectoryAsync("Cache").Get();
  EXPECT_EQ(FailureOf(provider_.CreateDirectoryAsync("Cache", true)), hresult::AlreadyExists);
  // The parent must already exist; unlike opening with Create, this call does not build the
  // missing levels.
  EXPECT_EQ(FailureOf(provider_.CreateDirectoryAsync("a/b")), hresult::FileNotFound);
  EXPECT_TRUE(provider_.IsDirectoryExist("Cache").Get());
  EXPECT_FALSE(provider_.IsFileExist("Cache").Get());
  EXPECT_FALSE(provider_.IsDirectoryExist("a/b").Get());
  WriteFile(local_ / "Cache" / "f", "x");
  // Deleting checks the kind of item: a file is not deleted as a folder, nor a folder as a file.
  // Both answer false without failing, as does deleting something already gone.
  EXPECT_FALSE(provider_.DeleteFolderAsync("Cache/f").Get());
  EXPECT_FALSE(provider_.DeleteFileAsync("Cache").Get());
  // The folder still holds "f" at this point, so deletion includes its contents.
  EXPECT_TRUE(provider_.DeleteFolderAsync("Cache").Get());
  EXPECT_FALSE(provider_.DeleteFolderAsync("Cache").Get());
  EXPECT_FALSE(provider_.DeleteFileAsync("Cache/f").Get());
  EXPECT_EQ(provider_.GetFileAsync("Cache/f").Get(), nullptr);
}

TEST_F(FileSystemProviderTest, CopiesFolderTreesButNotIntoThemselves) {
  WriteFile(local_ / "src" / "a.txt", "a");
  WriteFile(local_ / "src" / "sub" / "b.txt", "b");
  WriteFile(local_ / "dst" / "old.txt", "old");
  // With false the source is merged into the destination and old.txt survives; with true, below,
  // the destination's previous contents are removed.
  provider_.CopyFolderAsync("src", "dst", false).Get();
  EXPECT_EQ(ReadFile(local_ / "dst" / "a.txt"), "a");
  EXPECT_EQ(ReadFile(local_ / "dst" / "sub" / "b.txt"), "b");
  EXPECT_TRUE(fs::exists(local_ / "dst" / "old.txt"));
  provider_.CopyFolderAsync("src", "dst", true).Get();
  EXPECT_FALSE(fs::exists(local_ / "dst" / "old.txt"));
  EXPECT_EQ(ReadFile(local_ / "dst" / "sub" / "b.txt"), "b");

  // A copy into its own subtree would keep meeting the files it has just made.
  EXPECT_EQ(FailureOf(provider_.CopyFolderAsync("src", "src/sub/copy", false)), hresult::InvalidOperation);
  EXPECT_EQ(FailureOf(provider_.CopyFolderAsync("src", "src", true)), hresult::InvalidOperation);
  // Replacing "src" would delete "src/sub" before it could be copied, so the overlap is refused in
  // this direction too.
  EXPECT_EQ(FailureOf(provider_.CopyFolderAsync("src/sub", "src", true)), hresult::InvalidOperation);
  EXPECT_EQ(ReadFile(local_ / "src" / "sub" / "b.txt"), "b");
  provider_.CopyFolderAsync("missing/src", "dst", false).Get();  // nothing to copy
  // Here the parent is the root, which exists, so the missing folder itself is an error; above,
  // the missing parent made the copy a successful no-op.
  EXPECT_EQ(FailureOf(provider_.CopyFolderAsync("nosuch", "dst", false)), hresult::FileNotFound);
}

TEST_F(FileSystemProviderTest, ReplacingAFileIsAllOrNothing) {
  // Missing parent folders are created on the way, and the callback fills the new contents through
  // the stream it is given.
  provider_.ReplaceFileAsync("deep/er/file", [](io::Stream& stream) { Write(stream, "first"); }).Get();
  EXPECT_EQ(ReadFile(local_ / "deep" / "er" / "file"), "first");

  // The callback fails after writing a good deal of data. The old contents must survive this, so
  // the new data may not go straight into the target file.
  auto failing = provider_.ReplaceFileAsync("deep/er/file", [](io::Stream& stream) {
    Write(stream, std::string(100000, 'x'));
    throw SerializationException("cannot write this value");
  });
  EXPECT_EQ(FailureOf(failing), hresult::Serialization);
  {
    tarvolin::platform::storage::ScopedFaultInjector full([](tarvolin::platform::storage::FileOperation operation, const std::string& path) {
      if (operation == tarvolin::platform::storage::FileOperation::Write) throw tarvolin::platform::storage::FileSystemFaults::DiskFull(path);
    });
    EXPECT_EQ(
        FailureOf(provider_.ReplaceFileAsync("deep/er/file", [](io::Stream& s) { Write(s, "second"); })),
        hresult::DiskFull);
    // A failed first write must not leave a file behind under the new name.
    EXPECT_EQ(FailureOf(provider_.ReplaceFileAsync("deep/er/new", [](io::Stream& s) { Write(s, "second"); })),
              hresult::DiskFull);
  }
  EXPECT_EQ(ReadFile(local_ / "deep" / "er" / "file"), "first");
  // A single remaining entry shows that neither "new" nor any temporary file from the three failed
  // replacements is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(local_ / "deep" / "er"), fs::directory_iterator()), 1);
}
