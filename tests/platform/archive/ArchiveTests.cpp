#include "platform/archive/Archive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "platform/archive/ArchiveException.h"
#include "platform/archive/EngineWorker.h"
#include "platform/archive/detail/FileSystemSeam.h"
#include "tests/platform/archive/ArchiveTestSupport.h"
#include "tests/support/TestSupport.h"

namespace tarvolin::testing::archive {
namespace {

using engine::ArchiveEntry;
using platform::AsyncStatus;

std::size_t OpenDescriptors() {
  std::size_t n = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  while (dirent* e = ::readdir(dir))
    if (e->d_name[0] != '.') ++n;
  ::closedir(dir);
  return n;
}

class ArchiveTests : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = TestHome();
    source_ = MakeSampleTree(home_ / "src");
    zip_ = home_ / "sample.zip";
    ASSERT_EQ(RunToEnd(PackOp({source_}, zip_, ".zip")), AsyncStatus::Completed);
  }
  fs::path home_, source_, zip_;
};

TEST_F(ArchiveTests, OpeningReportsEveryEntryOnceAndListsThemInArchiveOrder) {
  auto op = engine::ArchiveFactory::OpenArchive(engine::FileArchiveInput::Open(zip_), ".zip", nullptr);
  std::vector<std::string> reported;
  // The reports of how far the reading is carry no entry.
  op->Progress.Add([&](const engine::ArchiveProgress& p) {
    if (!p.Entry.Path.empty()) reported.push_back(p.Entry.Path);
  });
  ASSERT_EQ(RunToEnd(op), AsyncStatus::Completed);
  std::vector<std::string> listed;
  for (const auto& e : op->GetResults()->Entries()) listed.emplace_back(e.Path);
  EXPECT_EQ(reported, listed);
  EXPECT_NE(std::find(listed.begin(), listed.end(), "sample/Ünïcødé ñame – 日本.txt"), listed.end());
  auto& entries = op->GetResults()->Entries();
  auto data = std::find_if(entries.begin(), entries.end(), [](auto& e) { return e.Path == "sample/nested/deeper/b.dat"; });
  ASSERT_NE(data, entries.end());
  EXPECT_EQ(data->Name, "b.dat");
  EXPECT_EQ(data->Size, 200000u);
  EXPECT_FALSE(data->IsDir);
}

TEST(ArchiveListingTests, EachEntryCarriesItsModificationTimeWhereTheArchiveGivesOne) {
  auto home = TestHome();
  fs::create_directories(home / "src" / "inner");
  WriteFile(home / "src" / "inner" / "old.txt", "old");
  WriteFile(home / "src" / "data", "plain bytes");
  ASSERT_EQ(Shell(home, "touch -d '2001-02-03 04:05:06 UTC' src/inner/old.txt && "
                        "zip -qr dated.zip src && tar -cf dated.tar src && xz -kc src/data > data.xz"), 0);
  constexpr std::int64_t kStamp = 981173106;  // 2001-02-03 04:05:06 UTC
  struct Case {
    const char* archive;
    const char* path;
    std::optional<std::int64_t> modified;
  } cases[] = {
      {"dated.zip", "src/inner/old.txt", kStamp},  // the zip's extended timestamp, to the second
      {"dated.tar", "src/inner/old.txt", kStamp},
      {"data.xz", "data", std::nullopt},  // a raw stream keeps no time
  };
  bool wasInProcess = engine::EngineWorker::InProcess();
  for (bool inProcess : {false, true}) {
    engine::EngineWorker::SetInProcess(inProcess);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.archive) + (inProcess ? " in process" : " in the worker"));
      auto opened = OpenFile(home / c.archive);
      ASSERT_EQ(opened.status, AsyncStatus::Completed);
      const auto& entries = opened.archive->Entries();
      auto entry = std::find_if(entries.begin(), entries.end(), [&](auto e) { return e.Path == c.path; });
      ASSERT_NE(entry, entries.end());
      EXPECT_EQ(entry->Modified, c.modified);
      EXPECT_EQ(entry->ToEntry().Modified, c.modified);
    }
  }
  engine::EngineWorker::SetInProcess(wasInProcess);
}

TEST_F(ArchiveTests, UnpackingASelectionWritesOnlyTheChosenFileOrFolderSubtree) {
  auto opened = OpenFile(zip_);
  ASSERT_EQ(opened.status, AsyncStatus::Completed);
  struct Case {
    const char* name;
    std::vector<ArchiveEntry> items;
    std::vector<std::string> expected;
  } cases[] = {
      {"file", {ArchiveEntry("sample/a.txt", "a.txt", false)}, {"sample", "sample/a.txt"}},
      {"folder",
       {ArchiveEntry("sample\\nested", "nested", true)},
       {"sample", "sample/nested", "sample/nested/c.log", "sample/nested/deeper", "sample/nested/deeper/b.dat",
        "sample/nested/empty-inner"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto dest = home_ / c.name;
    auto counts = std::make_shared<engine::ExtensionCountMap>();
    ASSERT_EQ(RunToEnd(UnpackOp(opened.archive, dest, c.items, counts)), AsyncStatus::Completed);
    std::vector<std::string> written;
    for (const auto& [path, content] : Snapshot(dest)) written.push_back(path);
    EXPECT_EQ(written, c.expected);
    if (std::string(c.name) == "folder") {
      EXPECT_EQ(*counts, (engine::ExtensionCountMap{{".dat", 1}, {".log", 1}}));
    }
  }
  EXPECT_TRUE(ReadFile(home_ / "folder" / "sample" / "nested" / "deeper" / "b.dat") ==
            ReadFile(source_ / "nested" / "deeper" / "b.dat"));
}

TEST_F(ArchiveTests, OneOpenArchiveCanBeUnpackedManyTimesAndClosedWithoutLeakingDescriptors) {
  std::size_t before = OpenDescriptors();
  {
    auto opened = OpenFile(zip_);
    ASSERT_EQ(opened.status, AsyncStatus::Completed);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(RunToEnd(UnpackOp(opened.archive, home_ / "d" / std::to_string(i))), AsyncStatus::Completed);
    opened.archive->Close();
    EXPECT_EQ(RunToEnd(UnpackOp(opened.archive, home_ / "after-close")), AsyncStatus::Error);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

struct TraversalCase {
  const char* name;
  std::vector<FixtureEntry> entries;
  std::vector<std::string> skipped;  // left out as unsafe; the run still completes
};

TEST(ArchiveTraversalTests, HostileEntriesAreSkippedAndNothingIsWrittenOutsideTheDestination) {
  auto home = TestHome();
  auto outside = home / "outside";
  std::string absolute = (outside / "abs.txt").string();
  std::vector<TraversalCase> cases = {
      {"dotdot", {{"../outside/evil.txt", 'f', "x"}}, {"../outside/evil.txt"}},
      {"nested-dotdot", {{"a/../../outside/evil.txt", 'f', "x"}}, {"a/../../outside/evil.txt"}},
      {"absolute", {{absolute, 'f', "x"}}, {absolute}},
      {"link-out-then-write-through",
       {{"escape", 'l', "../outside"}, {"escape/evil.txt", 'f', "x"}},
       {"escape"}},
      {"absolute-link", {{"abs-link", 'l', outside.string()}, {"abs-link/evil.txt", 'f', "x"}}, {"abs-link"}},
      {"link-through-sibling-link", {{"d/x", 'l', "."}, {"d/y", 'l', "x/../../outside"}}, {"d/y"}},
      {"write-through-inner-link", {{"in", 'd', ""}, {"via", 'l', "in"}, {"via/f.txt", 'f', "x"}}, {"via/f.txt"}},
      {"hard-link-out", {{"hl", 'h', "../outside/secret.txt"}}, {"hl"}},
      {"hard-link-absolute", {{"hl", 'h', (outside / "secret.txt").string()}}, {"hl"}},
      // The link is safe where it first stands; a hard link to it, one level up, would climb out.
      {"hard-link-to-link", {{"a/b/s", 'l', "../../x"}, {"h", 'h', "a/b/s"}, {"ok.txt", 'f', "fine"}}, {"h"}},
      {"device-and-fifo", {{"dev", 'c', ""}, {"fifo", 'p', ""}, {"ok.txt", 'f', "fine"}}, {"dev", "fifo"}},
      {"link-inside", {{"real.txt", 'f', "fine"}, {"sub/alias", 'l', "../real.txt"}, {"sub/copy", 'h', "real.txt"}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(outside);
    fs::create_directories(outside);
    WriteFile(outside / "secret.txt", "secret");
    auto before = Snapshot(home / "outside");
    auto tar = home / (std::string(c.name) + ".tar");
    WriteTar(tar, c.entries);
    auto opened = OpenFile(tar);
    ASSERT_EQ(opened.status, AsyncStatus::Completed) << platform::MessageOf(opened.op->Error());
    auto dest = home / "dest" / c.name;
    auto skipped = std::make_shared<engine::EntryPaths>();
    auto op = opened.archive->Unpack({{ArchiveEntry::Root()}, dest, nullptr, skipped});
    EXPECT_EQ(RunToEnd(op), AsyncStatus::Completed) << platform::MessageOf(op->Error());
    EXPECT_EQ(skipped->First, c.skipped);
    EXPECT_EQ(Snapshot(outside), before);
    EXPECT_FALSE(fs::exists(home / "dest" / "outside"));
    EXPECT_FALSE(fs::exists(home / "evil.txt"));
    for (const auto& e : fs::recursive_directory_iterator(dest)) {
      EXPECT_FALSE(e.is_character_file() || e.is_fifo()) << e.path();
      if (e.is_symlink()) {
        auto target = fs::read_symlink(e.path());
        auto resolved = target.is_absolute() ? target : (e.path().parent_path() / target).lexically_normal();
        EXPECT_EQ(resolved.string().rfind(dest.string(), 0), 0u) << e.path() << " leads outside";
      }
      if (e.is_regular_file()) {
        EXPECT_EQ(e.status().permissions() & fs::perms::set_uid, fs::perms::none);
      }
    }
  }
  EXPECT_EQ(ReadFile(home / "dest" / "link-inside" / "sub" / "alias"), "fine");
  EXPECT_EQ(ReadFile(home / "dest" / "link-inside" / "sub" / "copy"), "fine");
  EXPECT_EQ(ReadFile(home / "dest" / "hard-link-to-link" / "ok.txt"), "fine");
}

TEST(ArchiveNoReplaceTests, UnpackingNeverReplacesAFileAndWritesEachClashUnderTheNextFreeName) {
  auto home = TestHome();
  auto outside = home / "outside.txt";
  WriteFile(outside, "outside");
  auto dest = home / "dest";
  WriteFile(dest / "file1.txt", "edited by the person");
  WriteFile(dest / "sub" / "deep.txt", "the person's too");
  fs::create_symlink(outside, dest / "link.txt");  // a link at the destination is never followed
  auto tar = home / "clash.tar";
  WriteTar(tar, {{"file1.txt", 'f', "archive one"},
                 {"sub", 'd', ""},
                 {"sub/deep.txt", 'f', "archive deep"},
                 {"twice.txt", 'f', "first"},
                 {"twice.txt", 'f', "second"},  // two entries of one name: both are kept
                 {"link.txt", 'f', "archive link"},
                 {"new.txt", 'f', "new"},
                 // A hard link to a renamed entry follows it, never reaching the person's file.
                 {"copy.txt", 'h', "file1.txt"}});
  auto opened = OpenFile(tar);
  ASSERT_EQ(opened.status, AsyncStatus::Completed) << platform::MessageOf(opened.op->Error());
  auto unpack = [&] {
    auto renamed = std::make_shared<engine::RenamedEntries>();
    auto op = opened.archive->Unpack({{ArchiveEntry::Root()}, dest, nullptr, nullptr, renamed});
    EXPECT_EQ(RunToEnd(op), AsyncStatus::Completed) << platform::MessageOf(op->Error());
    return *renamed;
  };

  auto renamed = unpack();
  std::map<std::string, std::string> expected = {
      {"file1.txt", "edited by the person"}, {"file1 (2).txt", "archive one"},
      {"sub/deep.txt", "the person's too"},   {"sub/deep (2).txt", "archive deep"},
      {"twice.txt", "first"},                 {"twice (2).txt", "second"},
      {"link (2).txt", "archive link"},       {"new.txt", "new"},
      {"copy.txt", "archive one"}};
  for (const auto& [path, content] : expected) EXPECT_EQ(ReadFile(dest / path), content) << path;
  EXPECT_TRUE(fs::is_symlink(dest / "link.txt"));
  EXPECT_EQ(ReadFile(outside), "outside");
  EXPECT_EQ(fs::hard_link_count(dest / "file1.txt"), 1u);
  EXPECT_EQ(renamed.Count, 4u);
  EXPECT_EQ(renamed.First, "file1 (2).txt");
  EXPECT_TRUE(LeftoverTemporaries(dest).empty());

  // The same archive again: every file entry lands beside what is there, nothing there changes.
  auto before = Snapshot(dest);
  renamed = unpack();
  auto after = Snapshot(dest);
  for (const auto& [path, digest] : before) EXPECT_EQ(after[path], digest) << path;
  EXPECT_EQ(after.size(), before.size() + 7);
  EXPECT_EQ(renamed.Count, 7u);
  // Entries are moved into place by name, folder by folder: the first renamed is the first by name.
  EXPECT_EQ(renamed.First, "copy (2).txt");
  EXPECT_EQ(ReadFile(dest / "copy (2).txt"), "archive one");
  EXPECT_EQ(ReadFile(dest / "file1 (3).txt"), "archive one");
}

// The person's folder as it was: where they have a file and the archive a folder of that name, the
// folder comes out beside the file as "docs (2)" with all it holds; the folders that were there keep
// their times and modes, whatever the archive says of its own folders of those names.
TEST(ArchiveNoReplaceTests, AFolderMeetingAPersonsFileComesOutBesideItAndThePersonsFoldersKeepTheirTimesAndModes) {
  auto home = TestHome();
  auto dest = home / "dest";
  WriteFile(dest / "docs", "a file of the person's");
  WriteFile(dest / "sub" / "own.txt", "own");
  fs::create_directories(dest / "perm");
  fs::permissions(dest / "perm", fs::perms(0750), fs::perm_options::replace);
  constexpr std::time_t kTheirs = 981173106;  // 2001, against the archive's 2023
  for (const char* folder : {"sub", "perm"}) {
    struct timespec times[2] = {{kTheirs, 0}, {kTheirs, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dest / folder).c_str(), times, 0), 0);
  }
  auto tar = home / "folders.tar";
  WriteTar(tar, {{"docs", 'd', ""},
                 {"docs/readme.txt", 'f', "read me"},
                 {"docs/deep/inner.txt", 'f', "inner"},
                 {"sub", 'd', ""},
                 {"sub/a.txt", 'f', "a"},
                 {"perm", 'd', ""},
                 {"perm/b.txt", 'f', "b"}});
  auto opened = OpenFile(tar);
  ASSERT_EQ(opened.status, AsyncStatus::Completed) << platform::MessageOf(opened.op->Error());
  auto renamed = std::make_shared<engine::RenamedEntries>();
  auto op = opened.archive->Unpack({{ArchiveEntry::Root()}, dest, nullptr, nullptr, renamed});
  ASSERT_EQ(RunToEnd(op), AsyncStatus::Completed) << platform::MessageOf(op->Error());

  EXPECT_EQ(ReadFile(dest / "docs"), "a file of the person's");
  EXPECT_EQ(ReadFile(dest / "docs (2)" / "readme.txt"), "read me");
  EXPECT_EQ(ReadFile(dest / "docs (2)" / "deep" / "inner.txt"), "inner");
  EXPECT_EQ(renamed->Count, 1u);
  EXPECT_EQ(renamed->First, "docs (2)");
  EXPECT_EQ(ReadFile(dest / "sub" / "own.txt"), "own");
  EXPECT_EQ(ReadFile(dest / "sub" / "a.txt"), "a");
  EXPECT_EQ(ReadFile(dest / "perm" / "b.txt"), "b");
  for (const char* folder : {"sub", "perm"}) {
    struct stat st {};
    ASSERT_EQ(::stat((dest / folder).c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, kTheirs) << folder;
  }
  EXPECT_EQ(fs::status(dest / "perm").permissions(), fs::perms(0750));
  // A folder the run made has the archive's time.
  struct stat made {};
  ASSERT_EQ(::stat((dest / "docs (2)").c_str(), &made), 0);
  EXPECT_EQ(made.st_mtim.tv_sec, 1700000000);
  EXPECT_TRUE(LeftoverTemporaries(dest).empty());
  EXPECT_EQ(std::distance(fs::directory_iterator(dest), fs::directory_iterator()), 4);
}

TEST(ArchivePermissionTests, ExtractedFilesKeepTheirPermissionBitsLessSetuidAndTheUmask) {
  auto home = TestHome();
  struct Case {
    const char* name;
    unsigned stored;
    fs::perms expected;  // under the umask 022 the test sets
  } cases[] = {
      {"plain.txt", 0644, fs::perms(0644)},
      {"private.txt", 0600, fs::perms(0600)},
      {"tool.sh", 0755, fs::perms(0755)},
      {"setuid.bin", 04755, fs::perms(0755)},
      {"group-write.txt", 0664, fs::perms(0644)},
      {"no-bits.txt", 0000, fs::perms(0000)},
      {"read-only.txt", 0444, fs::perms(0444)},
      {"others-read.txt", 0604, fs::perms(0604)},
      {"sticky-group.bin", 03750, fs::perms(0750)},
  };
  std::vector<FixtureEntry> entries;
  for (const auto& c : cases) entries.push_back({c.name, 'f', "data", c.stored});
  WriteTar(home / "modes.tar", entries);
  auto opened = OpenFile(home / "modes.tar");
  ASSERT_EQ(opened.status, AsyncStatus::Completed);
  mode_t previous = ::umask(022);
  auto status = RunToEnd(UnpackOp(opened.archive, home / "dest"));
  ::umask(previous);
  ASSERT_EQ(status, AsyncStatus::Completed);
  for (const auto& c : cases)
    EXPECT_EQ(fs::status(home / "dest" / c.name).permissions(), c.expected) << c.name;
}

TEST_F(ArchiveTests, CancellingFromTheProgressHandlerStopsTheRunAndLeavesNoPartialFile) {
  auto big = home_ / "big";
  std::string data(9u << 20, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 2654435761u) >> 13);
  WriteFile(big / "first.txt", "first");
  WriteFile(big / "huge.bin", data);
  WriteFile(big / "last.txt", "last");
  auto gz = home_ / "big.gz";
  ASSERT_EQ(RunToEnd(PackOp({big}, gz, ".gz")), AsyncStatus::Completed);
  auto opened = OpenFile(gz);
  ASSERT_EQ(opened.status, AsyncStatus::Completed);

  struct Case {
    const char* name;
    std::function<bool(const engine::ArchiveProgress&)> stopAt;
  } cases[] = {
      {"at-an-entry", [](const engine::ArchiveProgress& p) { return p.Entry.Name == "huge.bin"; }},
      {"inside-a-file", [](const engine::ArchiveProgress& p) { return p.FileBytesProgress.Numerator > 0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto dest = home_ / c.name;
    auto op = UnpackOp(opened.archive, dest);
    int reportsAfterCancel = 0;
    std::map<std::string, std::uintmax_t> seenWhileStopping;
    op->Progress.Add([&, op = op.get()](const engine::ArchiveProgress& p) {
      if (op->IsCancellationRequested()) {
        ++reportsAfterCancel;
      } else if (c.stopAt(p)) {
        // What anyone looking at the folder sees while the big file is being written, hidden folders
        // included: the entries go into place only once the engine is done.
        EXPECT_FALSE(fs::exists(dest / "big"));
        for (const auto& e : fs::recursive_directory_iterator(dest))
          if (e.is_regular_file()) seenWhileStopping[e.path().filename()] = e.file_size();
        op->Cancel();
      }
    });
    AsyncStatus completed = AsyncStatus::Started;
    op->Completed.Add([&](AsyncStatus s) { completed = s; });
    EXPECT_EQ(RunToEnd(op), AsyncStatus::Canceled);
    EXPECT_EQ(completed, AsyncStatus::Canceled);
    EXPECT_EQ(reportsAfterCancel, 0);
    // The worker process runs ahead of the reports it sends: the entry it was writing when the cancel
    // came may be finished already, but nothing partial is ever seen or left. The last entry waits
    // until every report before it was handled, so it is never reached.
    EXPECT_EQ(seenWhileStopping.extract("first.txt").mapped(), 5u);
    if (seenWhileStopping.count("huge.bin")) {
      EXPECT_EQ(seenWhileStopping.extract("huge.bin").mapped(), data.size());
    }
    EXPECT_TRUE(seenWhileStopping.empty());
    EXPECT_EQ(ReadFile(dest / "big" / "first.txt"), "first");
    if (fs::exists(dest / "big" / "huge.bin")) {
      EXPECT_EQ(ReadFile(dest / "big" / "huge.bin").size(), data.size());
    }
    EXPECT_FALSE(fs::exists(dest / "big" / "last.txt"));
    EXPECT_TRUE(LeftoverTemporaries(dest).empty());
    EXPECT_EQ(op->Error(), nullptr);
  }
}

TEST_F(ArchiveTests, AFullDiskWhileExtractingEndsTheRunWithTheDiskFullCodeAndNoPartialFile) {
  auto opened = OpenFile(zip_);
  ASSERT_EQ(opened.status, AsyncStatus::Completed);
  std::size_t writes = 0;
  engine::detail::SetPwriteForTesting([&](int fd, const void* data, std::size_t size, off_t offset) -> ssize_t {
    // The first file fits; the disk fills up in the middle of the second.
    if (++writes >= 2) {
      errno = ENOSPC;
      return -1;
    }
    return ::pwrite(fd, data, size, offset);
  });
  auto op = UnpackOp(opened.archive, home_ / "dest");
  auto status = RunToEnd(op);
  engine::detail::SetPwriteForTesting(nullptr);
  ASSERT_EQ(status, AsyncStatus::Error);
  EXPECT_EQ(op->ErrorCode(), static_cast<std::int32_t>(0x80070070));
  EXPECT_EQ(opened.archive->LastExceptionErrorCode(), engine::ArchiveError::FAILED);
  EXPECT_TRUE(LeftoverTemporaries(home_ / "dest").empty());
  std::size_t files = 0;
  for (const auto& [path, content] : Snapshot(home_ / "dest" / "sample"))
    if (content != "<dir>") {
      ++files;
      EXPECT_EQ(content, Digest(ReadFile(source_ / path))) << path;
    }
  EXPECT_GE(files, 1u);
  EXPECT_FALSE(fs::exists(home_ / "dest" / "sample" / "nested" / "c.log"));
}

TEST_F(ArchiveTests, HandlersAttachedBeforeStartSeeEveryReportAndTheCompletionOnAWorkerThread) {
  auto opened = OpenFile(zip_);
  ASSERT_EQ(opened.status, AsyncStatus::Completed);
  auto op = UnpackOp(opened.archive, home_ / "dest");
  auto caller = std::this_thread::get_id();
  std::vector<std::uint64_t> numerators;
  bool onWorker = true;
  int completions = 0;
  op->Progress.Add([&](const engine::ArchiveProgress& p) {
    onWorker = onWorker && std::this_thread::get_id() != caller;
    if (p.FileBytesProgress.Numerator == 0) numerators.push_back(p.EntryProgress.Numerator);
    EXPECT_EQ(p.EntryProgress.Denominator, opened.archive->Entries().size());
  });
  op->Completed.Add([&](AsyncStatus) {
    onWorker = onWorker && std::this_thread::get_id() != caller;
    ++completions;
  });
  ASSERT_EQ(RunToEnd(op), AsyncStatus::Completed);
  EXPECT_TRUE(onWorker);
  EXPECT_EQ(completions, 1);
  ASSERT_EQ(numerators.size(), opened.archive->Entries().size());
  for (std::size_t i = 0; i < numerators.size(); ++i) EXPECT_EQ(numerators[i], i + 1);
}

}  // namespace
}  // namespace tarvolin::testing::archive
