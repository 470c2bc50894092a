/*
 * Runs the archive provider against real files: it packs a sample folder, opens the result,
 * unpacks it and compares the two trees. The provider remembers the archive opened last, and the
 * unpack calls work on that one, so the usual order is Pack, Open, then UnpackAll or
 * UnpackSelected. Progress, password requests and analytics hits can arrive while a run is going
 * on, which is why counters are atomic and lists are locked. The tests cover results and events of
 * complete runs as well as refusals, wrong passwords, broken archives, cancelling and a provider
 * dropped in the middle of a run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/archive/detail/FileSystemSeam.h"
#include "platform/storage/StorageFile.h"
#include "platform/storage/StorageFolder.h"
#include "platform/system/AnalyticsTracker.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestSupport.h"
#include "workflow/engine/FileExplorerProvider.h"
#include "workflow/engine/TarvolinProvider.h"
#include "workflow/providers/GoogleAnalyticsProvider.h"
#include "workflow/providers/ShareProvider.h"

namespace tarvolin::testing {
namespace {

namespace fs = std::filesystem;
using platform::AsyncStatus;
using platform::async::CancellationTokenSource;
using platform::storage::StorageFile;
using platform::storage::StorageFolder;
using workflow::ErrorType;

/// relative path -> content ("<dir>" for folders) of everything below `root`.

/// How many of this process's descriptors are open on `file`.
std::size_t DescriptorsOn(const fs::path& file) {
  std::size_t n = 0;
  // On Linux each entry here is a link to an open file. A link that cannot be read sets the error
  // code and yields an empty path, which does not match, instead of throwing.
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (fs::read_symlink(e.path(), error) == file) ++n;
  }
  return n;
}

/// Records what the bridge hands to the share panel.
class RecordingShareHolder : public workflow::IShareArchiveHolder {
 public:
  void SetShareArchive(std::shared_ptr<StorageFile> file) override {
    std::lock_guard lock(mutex_);
    // A null file is kept as an empty string, so a call without an archive still counts as a call.
    files.push_back(file ? file->Path() : "");
  }
  // Returns a copy made under the lock, so a caller can go through it while a run hands over
  // another file.
  std::vector<std::string> Files() {
    std::lock_guard lock(mutex_);
    return files;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> files;
};

// A bridge over the real engine, a sample tree on disk, and an analytics endpoint on loopback that
// keeps the hits it receives.
class TarvolinProviderTests : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = TestHome();
    source_ = home_ / "src" / "sample";
    // The analytics checks depend on this set: four .txt files, one .log and one .bin. Changing it
    // changes the expected hits.
    WriteFile(source_ / "a.txt", "hello, archive\n");
    WriteFile(source_ / "b.txt", "second\n");
    WriteFile(source_ / "empty.bin", "");
    WriteFile(source_ / "nested" / "deeper" / "c.txt", tarvolin::testing::SampleData(300000, 3));
    WriteFile(source_ / "nested" / "d.log", std::string(5000, 'z'));
    WriteFile(source_ / "Ünïcødé – 日本.txt", "non-ascii\n");
    // Nothing lies inside this folder, so it survives a round trip only if the archive has an
    // entry for the folder itself.
    fs::create_directories(source_ / "empty-folder");

    server_.Server().Post("/collect", [this](const httplib::Request& request, httplib::Response&) {
      // Requests are served apart from the test's own thread. Each hit becomes one line of
      // category, action and value, such as Pack .txt 4.
      std::lock_guard lock(mutex_);
      hits_.push_back(request.get_param_value("ec") + " " + request.get_param_value("ea") + " " +
                      request.get_param_value("ev"));
    });
    // The route is in place before the server starts, so no hit can arrive without being recorded.
    server_.Start();
    platform::system::AnalyticsConfiguration configuration;
    configuration.Endpoint = server_.BaseUrl() + "/collect";
    tracker_ = std::make_shared<platform::system::AnalyticsTracker>(configuration);
    workflow::GoogleAnalyticsProvider::Instance().SetTraker(tracker_);
    provider_ = std::make_unique<workflow::TarvolinProvider>(
        std::make_shared<workflow::FileExplorerProvider>(), share_);
  }

  void TearDown() override {
    // The provider goes first, so it starts nothing more. The shared analytics instance then lets
    // go of this tracker, which would otherwise still point at this test's server during the next
    // test.
    provider_.reset();
    workflow::GoogleAnalyticsProvider::Instance().SetTraker(nullptr);
    tracker_->Flush().Get();  // no hit may reach the server once the fixture is going away
  }

  /// The analytics hits so far, as "category action value", in the order they arrived.
  std::vector<std::string> Hits() {
    // Waits for hits still on their way before reading. The copy is sorted, so a comparison does
    // not depend on which request came in first.
    tracker_->Flush().Get();
    std::lock_guard lock(mutex_);
    auto hits = hits_;
    std::sort(hits.begin(), hits.end());
    return hits;
  }

  static std::shared_ptr<StorageFolder> Folder(const fs::path& path) {
    // Makes the folder if needed, so a test can name a destination that does not exist yet. A run
    // that is refused therefore still leaves an empty folder behind.
    fs::create_directories(path);
    return StorageFolder::GetFolderFromPathAsync(path.string()).Get();
  }

  static std::shared_ptr<StorageFile> File(const fs::path& path) {
    return StorageFile::GetFileFromPathAsync(path.string()).Get();
  }

  /// Packs the sample folder into `name` the way the packing page does: nothing of that name is made
  /// before the run.
  workflow::ResultInfo Pack(
      const std::string& name, const std::string& password = {},
      std::shared_ptr<CancellationTokenSource> cancel = std::make_shared<CancellationTokenSource>()) {
    // The default cancellation source is made anew for each call, so cancelling one run cannot
    // affect another. The extension in the name selects the format, and an empty password means
    // none.
    workflow::CreateArchiveSettings settings;
    settings.ItemsForCompression().push_back(Folder(source_));
    settings.SetSaveTarget(Folder(home_), name);
    settings.SetExtensions(fs::path(name).extension().string());
    return provider_->Archiving(settings, std::move(cancel), password).Get();
  }

  workflow::OpenArchiveResultInfo Open(const std::string& name) {
    // After a successful open the provider keeps this archive for the unpack calls that follow, in
    // place of the one it had before.
    return provider_
        ->OpenArchive(File(home_ / name)->OpenReadAsync().Get(), fs::path(name).extension().string(), name)
        .Get();
  }

  workflow::ResultInfo UnpackAll(const fs::path& dest) {
    // Names no archive: it unpacks whatever the provider has open at this moment.
    return provider_->UnpackAll(Folder(dest), std::make_shared<CancellationTokenSource>()).Get();
  }

  /// Answers every password request with `answer` and counts the requests.
  void AnswerPasswordsWith(std::string answer) {
    // Takes away the handler of an earlier call first, so that one request is counted and answered
    // once, with the newest answer.
    provider_->ArchivePassword().Remove(answerToken_);
    answerToken_ =
        provider_->ArchivePassword().Add([this, answer](const std::any&, const workflow::PasswordEventArgs& args) {
          ++asked_;
          args.PasswordTaskSource.TrySetResult(answer);
        });
  }

  fs::path home_, source_;
  // The hits outlive the server that records them.
  std::mutex mutex_;
  std::vector<std::string> hits_;
  LoopbackHttpServer server_;
  std::shared_ptr<platform::system::AnalyticsTracker> tracker_;
  std::shared_ptr<RecordingShareHolder> share_ = std::make_shared<RecordingShareHolder>();
  std::unique_ptr<workflow::TarvolinProvider> provider_;
  std::atomic<int> asked_{0};
  platform::EventToken answerToken_ = 0;
};

TEST_F(TarvolinProviderTests, APackedArchiveOpensAsATreeAndUnpacksUnchangedWithProgressAndCounts) {
  std::atomic<int> packReports{0}, unpackReports{0};
  provider_->PackingProgressChanged().Add([&](const std::any&, const workflow::ArchiveProgressEventArgs& e) {
    // Counts only reports that carry a total number of entries.
    if (e.ArchiveProgress.EntryProgress.Denominator > 0) ++packReports;
  });
  provider_->ArchiveProgress().Add(
      [&](const std::any&, const workflow::ArchiveProgressEventArgs&) { ++unpackReports; });
  for (const std::string ext : {".zip", ".gz", ".7z"}) {
    SCOPED_TRACE(ext);
    // The handlers stay subscribed through all three formats, so the counters start again for each
    // one.
    packReports = 0;
    unpackReports = 0;
    auto packed = Pack("out" + ext);
    ASSERT_EQ(packed.Status(), AsyncStatus::Completed);
    EXPECT_EQ(packed.Error(), ErrorType::None);
    EXPECT_GE(packReports, 8);

    auto opened = Open("out" + ext);
    ASSERT_EQ(opened.Status(), AsyncStatus::Completed);
    ASSERT_NE(opened.ResultDirectory(), nullptr);
    EXPECT_EQ(opened.ResultDirectory()->Name(), "out" + ext);
    ASSERT_EQ(opened.ResultDirectory()->Directories().size(), 1u);
    EXPECT_EQ(opened.ResultDirectory()->Directories()[0]->Name(), "sample");

    auto dest = home_ / ("dest" + ext);
    auto unpacked = UnpackAll(dest);
    ASSERT_EQ(unpacked.Status(), AsyncStatus::Completed);
    // Compares relative paths together with contents, so a lost empty folder or a changed
    // non-ASCII name shows as well as changed bytes.
    EXPECT_EQ(TreeContents(dest / "sample"), TreeContents(source_));
    EXPECT_GE(unpackReports, 8);
  }
  // Every completed run sends one event per extension: three runs of each kind, .txt 4, .log 1, .bin 1.
  std::vector<std::string> expected;
  for (const char* category : {"Pack", "Unpack"})
    for (int run = 0; run < 3; ++run)
      for (const char* hit : {" .bin 1", " .log 1", " .txt 4"})
        expected.push_back(category + std::string(hit));
  // Two categories, three runs and three extensions give 18 hits. They are sorted because the
  // recorded ones are sorted too.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Hits(), expected);
  // One archive for each pack; opening and unpacking hand nothing to the share panel.
  EXPECT_EQ(share_->Files().size(), 3u);
}

TEST_F(TarvolinProviderTests, UnpackingASelectionWritesOnlyTheChosenFileAndFolderSubtree) {
  ASSERT_EQ(Pack("s.zip").Status(), AsyncStatus::Completed);
  auto opened = Open("s.zip");
  ASSERT_EQ(opened.Status(), AsyncStatus::Completed);
  auto sample = opened.ResultDirectory()->Directories().at(0);
  auto file = *std::find_if(sample->Files().begin(), sample->Files().end(),
                            [](auto& f) { return f->Name() == "a.txt"; });
  auto folder = *std::find_if(sample->Directories().begin(), sample->Directories().end(),
                              [](auto& d) { return d->Name() == "nested"; });
  auto result = provider_
                    ->UnpackSelected({file, folder}, Folder(home_ / "dest"),
                                     std::make_shared<CancellationTokenSource>())
                    .Get();
  ASSERT_EQ(result.Status(), AsyncStatus::Completed);
  std::vector<std::string> written;
  for (const auto& [path, content] : TreeContents(home_ / "dest")) written.push_back(path);
  // The chosen items keep their full place in the archive, so their parent folder sample appears
  // although it was not chosen. The files b.txt and empty.bin and the empty folder beside them do
  // not.
  EXPECT_EQ(written,
            (std::vector<std::string>{"sample", "sample/a.txt", "sample/nested", "sample/nested/d.log",
                                      "sample/nested/deeper", "sample/nested/deeper/c.txt"}));
}

TEST_F(TarvolinProviderTests,
       AnUnpackWithoutSelectionArchiveOrCancellationSourceIsAnErrorWithoutCallingTheEngine) {
  auto cancel = std::make_shared<CancellationTokenSource>();
  // Nothing has been opened yet at this point.
  auto before = provider_->UnpackAll(Folder(home_ / "none"), cancel).Get();
  EXPECT_EQ(before.Status(), AsyncStatus::Error);
  // An error status without an error type marks a run that was turned away before it began; a
  // failure inside the engine brings a type with it.
  EXPECT_EQ(before.Error(), ErrorType::None);

  ASSERT_EQ(Pack("p.zip").Status(), AsyncStatus::Completed);
  ASSERT_EQ(Open("p.zip").Status(), AsyncStatus::Completed);
  auto empty = provider_->UnpackSelected({}, Folder(home_ / "empty"), cancel).Get();
  auto noSource = provider_->UnpackAll(Folder(home_ / "no-source"), nullptr).Get();
  for (const auto& result : {empty, noSource}) {
    EXPECT_EQ(result.Status(), AsyncStatus::Error);
    EXPECT_EQ(result.Error(), ErrorType::None);
  }
  // The folders exist, because the helper made them, but nothing was written into them.
  EXPECT_TRUE(TreeContents(home_ / "none").empty());
  EXPECT_TRUE(TreeContents(home_ / "empty").empty());
  EXPECT_TRUE(TreeContents(home_ / "no-source").empty());
}

TEST_F(TarvolinProviderTests, PasswordsAreAskedWhenNeededAndAskedAgainAfterAWrongOne) {
  ASSERT_EQ(Pack("locked.zip", "s3cret").Status(), AsyncStatus::Completed);
  auto opened = Open("locked.zip");  // the names of a ZipCrypt archive are readable without a password
  ASSERT_EQ(opened.Status(), AsyncStatus::Completed);

  // No handler: the request counts as refused instead of waiting for ever.
  auto refused = UnpackAll(home_ / "refused");
  EXPECT_EQ(refused.Status(), AsyncStatus::Error);
  EXPECT_EQ(refused.Error(), ErrorType::CancelEnteringPassword);

  AnswerPasswordsWith("wrong");
  auto wrong = UnpackAll(home_ / "wrong");
  EXPECT_EQ(wrong.Status(), AsyncStatus::Error);
  EXPECT_EQ(wrong.Error(), ErrorType::BadEnteredPassword);
  // One request for the whole run: a wrong password ends it and does not lead to a second
  // question.
  EXPECT_EQ(asked_, 1);

  AnswerPasswordsWith("s3cret");
  auto right = UnpackAll(home_ / "right");
  EXPECT_EQ(right.Status(), AsyncStatus::Completed);
  EXPECT_EQ(asked_, 2);  // asked again after the wrong one
  EXPECT_EQ(TreeContents(home_ / "right" / "sample"), TreeContents(source_));
  ASSERT_EQ(UnpackAll(home_ / "again").Status(), AsyncStatus::Completed);
  EXPECT_EQ(asked_, 2);  // a right password is remembered for the open archive

  // An empty answer counts as declining to give a password, just like having no handler. The
  // archive is opened again first, since the remembered password would let the unpack succeed
  // without asking.
  AnswerPasswordsWith("");
  ASSERT_EQ(Open("locked.zip").Status(), AsyncStatus::Completed);  // every open forgets it
  EXPECT_EQ(UnpackAll(home_ / "empty-answer").Error(), ErrorType::CancelEnteringPassword);
  EXPECT_EQ(asked_, 3);
}

TEST_F(TarvolinProviderTests, APasswordWithAFormatThatCannotEncryptIsRefusedBeforeAnythingIsWritten) {
  auto result = Pack("plain.7z", "s3cret");
  EXPECT_EQ(result.Status(), AsyncStatus::Error);
  EXPECT_EQ(result.Error(), ErrorType::Unknown);
  EXPECT_FALSE(fs::exists(home_ / "plain.7z"));
  // Looks for working files left beside the target. Searching backwards from position 0 finds the
  // prefix only at the start of a name, so npos means that the name does not begin with it.
  for (const auto& e : fs::directory_iterator(home_))
    EXPECT_EQ(e.path().filename().string().rfind(".tarvolin-", 0), std::string::npos) << e.path();
  // The run never completed, and only completed runs send hits.
  EXPECT_TRUE(Hits().empty());
}

TEST_F(TarvolinProviderTests, AnArchiveThatCannotBeOpenedRaisesTheOpenErrorOnceAndHasNoTree) {
  // The first four bytes are those of a zip entry, so the file looks right at its start and fails
  // on what follows.
  WriteFile(home_ / "broken.zip", "PK\x03\x04 this is not really a zip archive at all");
  int raised = 0;
  provider_->OpenArchiveErrorOccurred().Add([&](const std::any&, const platform::EventArgs&) { ++raised; });
  auto opened = Open("broken.zip");
  EXPECT_EQ(opened.Status(), AsyncStatus::Error);
  EXPECT_EQ(opened.Error(), ErrorType::Unknown);
  EXPECT_EQ(opened.ResultDirectory(), nullptr);
  EXPECT_EQ(raised, 1);
  // No error type again: the failed open left no archive, so this unpack is turned away before it
  // starts.
  EXPECT_EQ(UnpackAll(home_ / "dest").Error(), ErrorType::None);  // nothing is open
}

/// A tree builder that runs out of memory, as a listing too large for the machine would make it.
class ExhaustedExplorer : public workflow::FileExplorerProvider {
 public:
  using FileExplorerProvider::ParseArchive;
  // Overrides the form that fetches entries by index, so the archive itself opens well and the
  // failure comes from building the tree. The using declaration above keeps the inherited form
  // from being hidden by this one.
  std::shared_ptr<workflow::Directory> ParseArchive(std::size_t, const std::function<workflow::ArchiveEntryView(std::size_t)>&,
                                                    const std::string&) override {
    throw std::bad_alloc();
  }
};

TEST_F(TarvolinProviderTests, AnOpenWhoseTreeCannotBeBuiltEndsInTheOpenErrorAndNeverThrows) {
  ASSERT_EQ(Pack("fine.zip").Status(), AsyncStatus::Completed);
  // The archive was packed with the fixture's provider, so the replacement is involved only in
  // opening and unpacking.
  provider_ = std::make_unique<workflow::TarvolinProvider>(std::make_shared<ExhaustedExplorer>(), share_);
  int raised = 0;
  provider_->OpenArchiveErrorOccurred().Add([&](const std::any&, const platform::EventArgs&) { ++raised; });
  auto opened = Open("fine.zip");  // a thrown failure would fail the test here
  EXPECT_EQ(opened.Status(), AsyncStatus::Error);
  EXPECT_EQ(opened.Error(), ErrorType::Unknown);
  EXPECT_EQ(opened.ResultDirectory(), nullptr);
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(UnpackAll(home_ / "dest").Error(), ErrorType::None);  // nothing stays open
}

TEST_F(TarvolinProviderTests, UnsafeEntriesAreLeftOutAndCountedWhileTheRestUnpacks) {
  // One link climbs out of the destination by a relative path, the other names an absolute one.
  // Both are packed as links and are held back when unpacking.
  fs::create_symlink("../../../../../outside", source_ / "escape");
  fs::create_symlink("/etc/passwd", source_ / "absolute");
  ASSERT_EQ(Pack("links.gz").Status(), AsyncStatus::Completed);
  ASSERT_EQ(Open("links.gz").Status(), AsyncStatus::Completed);
  auto unpacked = UnpackAll(home_ / "dest");
  EXPECT_EQ(unpacked.Status(), AsyncStatus::Completed);
  // Leaving entries out does not turn the run into an error; this count is how a caller learns of
  // it.
  EXPECT_EQ(unpacked.SkippedEntries(), 2u);
  EXPECT_EQ(ReadFile(home_ / "dest" / "sample" / "a.txt"), "hello, archive\n");
  // Looks at the link itself. A check that follows links would report a link with a missing target
  // as absent even if it had been written.
  EXPECT_FALSE(fs::exists(fs::symlink_status(home_ / "dest" / "sample" / "escape")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(home_ / "dest" / "sample" / "absolute")));
  // Each run counts for itself: the second one reports 2 again, not 4.
  EXPECT_EQ(UnpackAll(home_ / "again").SkippedEntries(), 2u);
}

TEST_F(TarvolinProviderTests, CancellingDuringAnUnpackStopsForwardingProgressAndEndsCanceled) {
  // Nine mebibytes more give the run enough work that it is still going on when the first report
  // cancels it.
  WriteFile(source_ / "nested" / "huge.bin", tarvolin::testing::SampleData(9u << 20, 5));
  ASSERT_EQ(Pack("big.gz").Status(), AsyncStatus::Completed);
  ASSERT_EQ(Open("big.gz").Status(), AsyncStatus::Completed);
  auto hitsBefore = Hits().size();
  auto cancel = std::make_shared<CancellationTokenSource>();
  std::atomic<int> forwardedAfterCancel{0};
  // The first report cancels the run from inside the handler. Every report after that would find
  // the request already made and be counted.
  provider_->ArchiveProgress().Add([&](const std::any&, const workflow::ArchiveProgressEventArgs&) {
    if (cancel->IsCancellationRequested())
      ++forwardedAfterCancel;
    else
      cancel->Cancel();
  });
  auto result = provider_->UnpackAll(Folder(home_ / "dest"), cancel).Get();
  EXPECT_EQ(result.Status(), AsyncStatus::Canceled);
  EXPECT_EQ(result.Error(), ErrorType::None);
  EXPECT_EQ(forwardedAfterCancel, 0);
  // The hit count was taken after the pack, so an unchanged number means that the canceled unpack
  // sent none.
  EXPECT_EQ(Hits().size(), hitsBefore);
}

TEST_F(TarvolinProviderTests, OpeningReportsTheArchiveBytesReadAndAStoppedOpenEndsCanceledWithoutAnOpenError) {
  // A tar.bz2 made by GNU tar whose one long entry is read through before the listing can go on.
  WriteFile(home_ / "long" / "long.bin", tarvolin::testing::SampleData(6u << 20, 7));
  auto archive = home_ / "long.tar.bz2";
  // Needs the tar command with bzip2 support on the machine. The quotes keep spaces in the paths
  // from splitting the arguments.
  std::string command = "tar -cjf '" + archive.string() + "' -C '" + (home_ / "long").string() + "' long.bin";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  // The size of the compressed file. Reading progress is measured against this number and not
  // against the unpacked content.
  const std::uint64_t size = fs::file_size(archive);
  int raised = 0;
  provider_->OpenArchiveErrorOccurred().Add([&](const std::any&, const platform::EventArgs&) { ++raised; });
  std::mutex mutex;
  std::vector<std::uint64_t> read;
  auto cancel = std::make_shared<CancellationTokenSource>();
  // Lets one handler serve both opens: it only records during the first and cancels past the
  // middle during the second.
  bool stopHalfway = false;
  provider_->ReadingProgress().Add([&](const std::any&, const workflow::ArchiveProgressEventArgs& e) {
    std::lock_guard lock(mutex);
    EXPECT_EQ(e.ArchiveProgress.BytesProgress.Denominator, size);
    read.push_back(e.ArchiveProgress.BytesProgress.Numerator);
    if (stopHalfway && e.ArchiveProgress.BytesProgress.Numerator > size / 2) cancel->Cancel();
  });
  EXPECT_EQ(Open("long.tar.bz2").Status(), AsyncStatus::Completed);
  {
    std::lock_guard lock(mutex);
    EXPECT_TRUE(std::is_sorted(read.begin(), read.end()));
    // At least three reports must lie strictly between a tenth of the file and its end, which
    // shows that progress moves during the long read instead of jumping to the total.
    EXPECT_GE(std::count_if(read.begin(), read.end(), [&](std::uint64_t n) { return n > size / 10 && n < size; }), 3);
    ASSERT_FALSE(read.empty());
    EXPECT_EQ(read.back(), size);
    // Cleared under the lock and before the second open, so the last check sees only the reports
    // of the stopped one.
    read.clear();
    stopHalfway = true;
  }
  // Calls the provider directly, because the fixture's helper passes no cancellation source.
  auto stopped = provider_->OpenArchive(File(archive)->OpenReadAsync().Get(), ".bz2", "long.tar.bz2", cancel).Get();
  EXPECT_EQ(stopped.Status(), AsyncStatus::Canceled);
  EXPECT_EQ(stopped.ResultDirectory(), nullptr);
  // A stop that was asked for is not a failed open, so the error event stays silent through both
  // opens.
  EXPECT_EQ(raised, 0);
  std::lock_guard lock(mutex);
  EXPECT_LT(read.back(), size);
}

TEST_F(TarvolinProviderTests, AFullDiskWhileUnpackingIsReportedAsNotEnoughSpace) {
  ASSERT_EQ(Pack("full.zip").Status(), AsyncStatus::Completed);
  ASSERT_EQ(Open("full.zip").Status(), AsyncStatus::Completed);
  // Takes the place of the write call used by the archive code and fails as a full disk would. It
  // is set only after packing and opening, so the unpack alone meets it.
  platform::archive::detail::SetPwriteForTesting([](int, const void*, std::size_t, off_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  });
  auto result = UnpackAll(home_ / "dest");
  // Put back before the checks, because the replacement applies to the whole process and would
  // also fail the writes of later tests.
  platform::archive::detail::SetPwriteForTesting(nullptr);
  EXPECT_EQ(result.Status(), AsyncStatus::Error);
  EXPECT_EQ(result.Error(), ErrorType::NotEnoughSpaceOnDisk);
}

TEST_F(TarvolinProviderTests, ACancelledPackEndsCanceledLeavingNothingToShareAndNoFile) {
  auto cancel = std::make_shared<CancellationTokenSource>();
  // Cancels on the first report, when the pack has begun but is not finished. Later calls to
  // cancel would change nothing.
  provider_->PackingProgressChanged().Add(
      [&](const std::any&, const workflow::ArchiveProgressEventArgs&) { cancel->Cancel(); });
  auto result = Pack("stopped.zip", {}, cancel);
  EXPECT_EQ(result.Status(), AsyncStatus::Canceled);
  EXPECT_TRUE(share_->Files().empty());
  EXPECT_FALSE(fs::exists(home_ / "stopped.zip"));
  // Without a finished file the result must not name one, or a caller could offer a path that does
  // not exist.
  EXPECT_TRUE(result.ArchivePath().empty());
  EXPECT_TRUE(Hits().empty());
}

TEST_F(TarvolinProviderTests, WithoutAHolderOfItsOwnThePackedArchiveGoesToTheShareProvider) {
  // No holder is passed, so the provider falls back to the process-wide share provider.
  provider_ = std::make_unique<workflow::TarvolinProvider>(std::make_shared<workflow::FileExplorerProvider>());
  // Emptied first, so that an archive left there by another test cannot be taken for this one's.
  workflow::ShareProvider::Instance().SetShareArchive(nullptr);
  ASSERT_EQ(Pack("shared.zip").Status(), AsyncStatus::Completed);
  auto shared = workflow::ShareProvider::Instance().ShareArchive();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->Path(), (home_ / "shared.zip").string());
  // The share provider outlives the test and would otherwise go on holding a file from this test's
  // folder.
  workflow::ShareProvider::Instance().SetShareArchive(nullptr);
}

TEST_F(TarvolinProviderTests, ClearingDropsAndClosesTheOpenArchive) {
  ASSERT_EQ(Pack("c.zip").Status(), AsyncStatus::Completed);
  ASSERT_EQ(Open("c.zip").Status(), AsyncStatus::Completed);
  // An open archive keeps exactly one descriptor on its file. It is checked before clearing, so
  // that the zero afterwards means something.
  EXPECT_EQ(DescriptorsOn(home_ / "c.zip"), 1u);
  provider_->ClearProvider();
  EXPECT_EQ(DescriptorsOn(home_ / "c.zip"), 0u);
  EXPECT_EQ(UnpackAll(home_ / "after-clear").Status(), AsyncStatus::Error);
}

TEST_F(TarvolinProviderTests, AnOpenOvertakenByALaterOneLeavesTheLaterArchiveForTheRuns) {
  // Two pages opening at once (one restored, one for the file just opened): whichever open ends last,
  // the runs unpack the archive of the later open, the one the shown page lists.
  ASSERT_EQ(Pack("first.zip").Status(), AsyncStatus::Completed);
  WriteFile(home_ / "other" / "only-in-second.txt", "second\n");
  // Needs the zip command. The archive holds a single file and no sample folder, so one name in
  // the output tells which of the two archives was unpacked.
  std::string zip = "cd '" + (home_ / "other").string() + "' && zip -q -r '" + (home_ / "second.zip").string() +
                    "' . >/dev/null 2>&1";
  ASSERT_EQ(std::system(zip.c_str()), 0);
  // Both opens are started before either is waited for, so they can overlap and end in either
  // order.
  auto first = provider_->OpenArchive(File(home_ / "first.zip")->OpenReadAsync().Get(), ".zip", "first.zip");
  auto second = provider_->OpenArchive(File(home_ / "second.zip")->OpenReadAsync().Get(), ".zip", "second.zip");
  // Waited for but not checked, since an open that was overtaken may end either way. What counts
  // is which archive the unpack uses.
  first.Get();
  ASSERT_EQ(second.Get().Status(), AsyncStatus::Completed);
  ASSERT_EQ(UnpackAll(home_ / "out").Status(), AsyncStatus::Completed);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(home_ / "out")) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"only-in-second.txt"});
}

TEST_F(TarvolinProviderTests, AMultiPartArchiveOpensFromItsVolumesInAnyOrder) {
  ASSERT_EQ(Pack("whole.7z").Status(), AsyncStatus::Completed);
  std::string bytes = ReadFile(home_ / "whole.7z");
  std::vector<std::shared_ptr<StorageFile>> parts;
  // One more than a third, so that three parts always reach the end: 10 bytes split into 4, 4 and
  // 2. The last part is simply shorter.
  std::size_t third = bytes.size() / 3 + 1;
  for (int i = 0; i < 3; ++i) {
    auto part = home_ / ("split.7z.00" + std::to_string(i + 1));
    WriteFile(part, bytes.substr(i * third, third));
    parts.push_back(File(part));
  }
  // The volumes are now given as 003, 002, 001.
  std::swap(parts[0], parts[2]);
  int raised = 0;
  provider_->OpenArchiveErrorOccurred().Add([&](const std::any&, const platform::EventArgs&) { ++raised; });
  auto root = provider_->OpenMultipartArchive(parts).Get();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Name(), "split.7z");  // the whole archive's name, whichever part came first
  ASSERT_EQ(UnpackAll(home_ / "dest").Status(), AsyncStatus::Completed);
  EXPECT_EQ(TreeContents(home_ / "dest" / "sample"), TreeContents(source_));

  // After the swap the last element is volume 001, so 003 and 002 remain and the start of the
  // archive is gone.
  parts.pop_back();  // a volume missing
  EXPECT_EQ(provider_->OpenMultipartArchive(parts).Get(), nullptr);
  // The complete set raised nothing, so the one event belongs to the incomplete set, whose tree is
  // null.
  EXPECT_EQ(raised, 1);
}

TEST_F(TarvolinProviderTests, SubscribersAddAndRemoveTheirOwnHandlersInAnyOrderFromAnyThread) {
  std::atomic<int> first{0}, second{0}, third{0};
  // Makes a handler that holds its counter by reference; the counters are declared before all
  // subscriptions and outlive the runs that use them.
  auto count = [](std::atomic<int>& n) {
    return [&n](const std::any&, const workflow::ArchiveProgressEventArgs&) { ++n; };
  };
  auto a = provider_->PackingProgressChanged().Add(count(first));
  auto b = provider_->PackingProgressChanged().Add(count(second));
  provider_->PackingProgressChanged().Remove(a);  // the first subscriber leaves before the second
  ASSERT_EQ(Pack("one.zip").Status(), AsyncStatus::Completed);
  EXPECT_EQ(first, 0);
  EXPECT_GT(second, 0);

  auto c = provider_->PackingProgressChanged().Add(count(third));
  provider_->PackingProgressChanged().Remove(b);
  // Noted after the second handler has been removed, so any later call to it would show as a
  // difference.
  int secondBefore = second;
  // Another thread keeps subscribing and leaving while the engine raises.
  std::atomic<bool> stop{false};
  // Changes the list of handlers while the engine goes through it. The event has to cope with that
  // without losing the third handler, which stays subscribed the whole time.
  std::thread churn([&] {
    while (!stop) {
      auto token = provider_->PackingProgressChanged().Add([](const std::any&, const auto&) {});
      provider_->PackingProgressChanged().Remove(token);
    }
  });
  auto packed = Pack("two.zip");
  // The thread is stopped and joined before the next ASSERT, because a failing ASSERT leaves the
  // function, and destroying a thread that is still joinable ends the process.
  stop = true;
  churn.join();
  ASSERT_EQ(packed.Status(), AsyncStatus::Completed);
  EXPECT_EQ(second, secondBefore);
  EXPECT_GT(third, 0);
  provider_->PackingProgressChanged().Remove(c);
  // Each subscriber has removed its own token, including those of the other thread, so nothing may
  // be left over.
  EXPECT_FALSE(provider_->PackingProgressChanged().HasHandlers());
}

TEST_F(TarvolinProviderTests, ProgressIsCoalescedSoAManyEntryArchiveRaisesAboutAThousandReports) {
  // Well above the expected number of reports: one report per entry would give at least 2,500 and
  // break the upper limit.
  constexpr int kFiles = 2500;
  for (int i = 0; i < kFiles; ++i) WriteFile(source_ / "many" / ("f" + std::to_string(i) + ".txt"), "x");
  std::atomic<int> packReports{0}, unpackReports{0};
  provider_->PackingProgressChanged().Add([&](const std::any&, const auto&) { ++packReports; });
  provider_->ArchiveProgress().Add([&](const std::any&, const auto&) { ++unpackReports; });
  ASSERT_EQ(Pack("many.gz").Status(), AsyncStatus::Completed);
  auto opened = Open("many.gz");
  ASSERT_EQ(opened.Status(), AsyncStatus::Completed);
  auto sample = opened.ResultDirectory()->Directories().at(0);
  auto many = *std::find_if(sample->Directories().begin(), sample->Directories().end(),
                            [](auto& d) { return d->Name() == "many"; });
  EXPECT_EQ(many->Files().size(), static_cast<std::size_t>(kFiles));
  ASSERT_EQ(UnpackAll(home_ / "dest").Status(), AsyncStatus::Completed);
  EXPECT_EQ(TreeContents(home_ / "dest" / "sample"), TreeContents(source_));
  // The lower limit shows that progress still flows steadily, the upper one that entries are
  // grouped. It leaves room for ten reports beyond a thousand.
  for (int reports : {packReports.load(), unpackReports.load()}) {
    EXPECT_GT(reports, 100);
    EXPECT_LE(reports, 1010);
  }
}

TEST_F(TarvolinProviderTests, DroppingTheProviderMidRunCancelsTheRunAndRaisesNothingMore) {
  WriteFile(source_ / "nested" / "huge.bin", tarvolin::testing::SampleData(9u << 20, 5));
  ASSERT_EQ(Pack("big.gz").Status(), AsyncStatus::Completed);
  ASSERT_EQ(Open("big.gz").Status(), AsyncStatus::Completed);
  // Two signals fix the order between the threads: the first says that the handler has been
  // entered, the second that the provider is gone.
  std::promise<void> inside, dropped;
  auto droppedSignal = dropped.get_future().share();
  std::atomic<int> reports{0};
  provider_->ArchiveProgress().Add([&](const std::any&, const workflow::ArchiveProgressEventArgs&) {
    // Only the first report signals and waits. Setting the same promise a second time would throw.
    if (reports++ == 0) {
      inside.set_value();
      droppedSignal.wait();  // the engine stays inside this handler while the provider goes away
    }
  });
  auto run = provider_->UnpackAll(Folder(home_ / "dest"), std::make_shared<CancellationTokenSource>());
  inside.get_future().wait();
  // The handler is still blocked here and is released only on the next line, so dropping the
  // provider must not wait for a running handler; otherwise neither side could go on.
  provider_.reset();
  dropped.set_value();
  // The task outlives the provider and still delivers a result. Waiting for it also keeps the
  // locals that the handler refers to alive until the run is over.
  auto result = run.Get();
  EXPECT_EQ(result.Status(), AsyncStatus::Canceled);
  // The one report is the blocked one; once the provider is gone no other may follow.
  EXPECT_EQ(reports, 1);
}

TEST_F(TarvolinProviderTests, CancellingWhileThePasswordIsAskedEndsTheRunWithoutAnAnswer) {
  ASSERT_EQ(Pack("locked.zip", "s3cret").Status(), AsyncStatus::Completed);
  ASSERT_EQ(Open("locked.zip").Status(), AsyncStatus::Completed);
  // Carries the pending request out of the handler to the test, which then knows that the run has
  // reached the question.
  std::promise<platform::async::TaskCompletionSource<std::string>> asked;
  provider_->ArchivePassword().Add([&](const std::any& sender, const workflow::PasswordEventArgs& args) {
    // The sender travels as a pointer to the interface. The cast must name exactly this type, as a
    // pointer to the concrete class would make it throw.
    EXPECT_EQ(std::any_cast<workflow::ITarvolinProvider*>(sender), provider_.get());
    asked.set_value(args.PasswordTaskSource);  // kept, never answered: the dialog stays open
  });
  auto cancel = std::make_shared<CancellationTokenSource>();
  auto run = provider_->UnpackAll(Folder(home_ / "dest"), cancel);
  // Waits until the question has been asked, so the cancel falls into the wait for an answer and
  // not before it.
  auto pending = asked.get_future().get();
  cancel->Cancel();
  auto result = run.Get();
  EXPECT_EQ(result.Status(), AsyncStatus::Canceled);
  // The run ended through the cancel alone. The request itself is still open, so a late answer
  // from the dialog would meet a task that is not yet completed.
  EXPECT_FALSE(pending.GetTask().IsCompleted());
}

}  // namespace
}  // namespace tarvolin::testing
