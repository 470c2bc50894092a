/*
 * Packs, opens and unpacks real archives in a fresh folder and compares the files on disk with
 * what went in. The usual path is a sample tree, a pack operation run to its end, an open, an
 * unpack into another folder, and a comparison of the two snapshots. Tests of failure and
 * cancelling look at the operation's status, the error code and what is left on disk. Progress
 * handlers serve as the hook for acting in the middle of a run: cancelling it, taking its file
 * name or killing its process. Some tests change settings of the whole process, such as TMPDIR or
 * where the engine runs, and set them back at their end.
 */
#include "platform/archive/ArchiveFactory.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <optional>
#include <random>

#include "platform/archive/ArchiveException.h"
#include "platform/archive/EngineWorker.h"
#include "platform/async/ThreadPool.h"
#include "tests/platform/archive/ArchiveTestSupport.h"
#include "tests/support/TestSupport.h"

// POSIX leaves this declaration to the program. The killed-pack test copies the list to build its
// child's environment.
extern char** environ;

namespace tarvolin::testing::archive {
namespace {

using platform::AsyncStatus;

// GoogleTest allows only letters, digits and underscores in the name of a parameterized test, so
// the dot goes: ".7z" becomes "7z".
std::string Param(const ::testing::TestParamInfo<std::string>& info) { return info.param.substr(1); }

class ArchiveFactoryRoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(ArchiveFactoryRoundTrip, PacksTheTreeAndUnpacksItUnchanged) {
  const std::string ext = GetParam();
  auto home = TestHome();
  auto source = MakeSampleTree(home / "src");
  auto archivePath = home / ("out" + ext);
  // The pack fills this map while it runs, so it is read only after RunToEnd has returned.
  auto counts = std::make_shared<engine::ExtensionCountMap>();
  auto pack = engine::ArchiveFactory::CreateArchive({source}, archivePath,
                                                     engine::ArchiveFactory::CreateWriteOptions(ext), counts);
  ASSERT_EQ(RunToEnd(pack), AsyncStatus::Completed) << platform::MessageOf(pack->Error());
  EXPECT_EQ((*counts)[".txt"], 2);
  EXPECT_EQ((*counts)[".dat"], 1);

  auto opened = OpenFile(archivePath);
  ASSERT_EQ(opened.status, AsyncStatus::Completed) << platform::MessageOf(opened.op->Error());
  auto dest = home / "dest";
  auto unpack = UnpackOp(opened.archive, dest);
  ASSERT_EQ(RunToEnd(unpack), AsyncStatus::Completed) << platform::MessageOf(unpack->Error());

  // The other formats keep the packed folder's own name, so the tree comes out one level down, in
  // dest/sample.
  if (ext == ".ar") {
    // ar holds regular files only, side by side: folders are flattened away.
    EXPECT_EQ(Snapshot(dest), FlatFiles(Snapshot(source)));
  } else {
    EXPECT_EQ(Snapshot(dest / "sample"), Snapshot(source));
  }
  EXPECT_TRUE(LeftoverTemporaries(home).empty());
}

// The list comes from the factory itself, so a write format added there is tested here without a
// change.
INSTANTIATE_TEST_SUITE_P(EveryWriteFormat, ArchiveFactoryRoundTrip,
                         ::testing::ValuesIn(engine::ArchiveFactory::WriteExtensions()), Param);

TEST(ArchiveFactoryTests, OnlyZipOffersEncryptionAndAPasswordWithAnotherFormatIsRefusedBeforeWriting) {
  for (const auto& ext : engine::ArchiveFactory::WriteExtensions())
    EXPECT_EQ(engine::ArchiveFactory::SupportsEncryption(ext), ext == ".zip") << ext;
  auto zip = engine::ArchiveFactory::CreateWriteOptions(".zip");
  // The assertion ends the test before the next line could dereference a null option.
  ASSERT_NE(zip.Find<engine::OptionEnum>("encrypting"), nullptr);
  EXPECT_EQ(zip.Find<engine::OptionEnum>("encrypting")->Value(), "None");
  // RAR can be read but not written, so there are no write options to hand out for it.
  EXPECT_THROW(engine::ArchiveFactory::CreateWriteOptions(".rar"), platform::NotSupportedException);

  auto home = TestHome();
  auto source = MakeSampleTree(home / "src");
  auto options = engine::ArchiveFactory::CreateWriteOptions(".7z");
  // The password is put in by hand, under the key the writer reads, although .7z does not offer
  // encryption. The pack has to fail rather than write an archive that the caller wrongly takes
  // for encrypted.
  options.Options()["password"] = std::make_shared<engine::OptionString>("secret");
  auto target = home / "out.7z";
  auto op = engine::ArchiveFactory::CreateArchive({source}, target, options, nullptr);
  EXPECT_EQ(RunToEnd(op), AsyncStatus::Error);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(LeftoverTemporaries(home).empty());
}

// On Linux, /dev/full accepts an open and fails each write with "no space left on device", so the
// error path runs without filling a disk.
TEST(ArchiveFactoryTests, PackingToAFullDiskFailsWithTheDiskFullCode) {
  auto source = MakeSampleTree(TestHome() / "src");
  for (const std::string ext : {".zip", ".gz", ".7z", ".cpio"}) {
    auto op = PackOp({source}, "/dev/full", ext);
    ASSERT_EQ(RunToEnd(op), AsyncStatus::Error) << ext;
    // 0x80070070 is the HRESULT form of the Win32 disk-full error. The literal does not fit a
    // signed 32-bit integer, hence the cast to the negative value that ErrorCode returns.
    EXPECT_EQ(op->ErrorCode(), static_cast<std::int32_t>(0x80070070)) << ext << ": " << platform::MessageOf(op->Error());
  }
}

TEST(ArchiveFactoryTests, PackingAFolderNeverTakesInTheArchiveBeingWritten) {
  auto source = MakeSampleTree(TestHome() / "src");
  // The target lies in the folder being packed, so a walk over that folder could meet the
  // unfinished archive. Neither its final name nor a temporary name starting with ".tarvolin-" may
  // show up as an entry.
  auto target = source / "inside.zip";
  ASSERT_EQ(RunToEnd(PackOp({source}, target, ".zip")), AsyncStatus::Completed);
  auto opened = OpenFile(target);
  ASSERT_EQ(opened.status, AsyncStatus::Completed);
  for (const auto& entry : opened.archive->Entries()) {
    EXPECT_EQ(entry.Path.find("inside.zip"), std::string::npos);
    EXPECT_EQ(entry.Path.find(".tarvolin-"), std::string::npos);
  }
}

TEST(ArchiveFactoryTests, PackingStoresLinksAsLinksAndLeavesFifosOut) {
  auto home = TestHome();
  auto source = MakeSampleTree(home / "src");
  WriteFile(home / "secret.txt", "outside the chosen items");
  fs::create_symlink(home / "secret.txt", source / "link-out");
  // Opening a FIFO for reading blocks until somebody writes to it, so a pack that tried to read
  // this one would hang instead of failing.
  ASSERT_EQ(::mkfifo((source / "pipe").c_str(), 0600), 0);
  auto target = home / "out.gz";
  ASSERT_EQ(RunToEnd(PackOp({source}, target, ".gz")), AsyncStatus::Completed);

  // The archive is read with libarchive directly, so the check sees the raw entry types and does
  // not depend on how the application's own reader presents links.
  struct ::archive* a = archive_read_new();
  archive_read_support_filter_all(a);
  archive_read_support_format_all(a);
  ASSERT_EQ(archive_read_open_filename(a, target.c_str(), 65536), ARCHIVE_OK);
  struct ::archive_entry* e = nullptr;
  bool sawLink = false;
  // The entry belongs to the reader and is overwritten by the next header, so the path is copied
  // into a string before it is examined.
  while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
    std::string path = archive_entry_pathname(e);
    EXPECT_EQ(path.find("pipe"), std::string::npos);
    if (path == "sample/link-out") {
      sawLink = true;
      EXPECT_EQ(archive_entry_filetype(e), static_cast<unsigned>(AE_IFLNK));
      // A size of zero shows that the text of secret.txt, which lies outside the packed folder,
      // did not come along.
      EXPECT_EQ(archive_entry_size(e), 0);
    }
  }
  archive_read_free(a);
  EXPECT_TRUE(sawLink);
}

TEST(ArchiveFactoryTests, CancellingAPackFromItsProgressLeavesNoArchive) {
  auto home = TestHome();
  auto source = MakeSampleTree(home / "src");
  auto target = home / "out.zip";
  auto op = PackOp({source}, target, ".zip");
  // The handler below captures these locals by reference. That holds because they outlive
  // RunToEnd, during which the handler is called.
  int reports = 0;
  std::vector<std::string> seenWhilePacking;
  op->Progress.Add([&](const engine::ArchiveProgress&) {
    if (++reports == 3) {
      // Nothing of the archive being written is visible, not even under a temporary name.
      for (const auto& e : fs::directory_iterator(home)) seenWhilePacking.push_back(e.path().filename());
      op->Cancel();
    }
  });
  EXPECT_EQ(RunToEnd(op), AsyncStatus::Canceled);
  // The cancel is made inside the third report, and the count stays at three: no further report
  // follows a cancel.
  EXPECT_EQ(reports, 3);
  EXPECT_EQ(seenWhilePacking, std::vector<std::string>{"src"});
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(LeftoverTemporaries(home).empty());
}

TEST(ArchiveFactoryTests, APackNeverReplacesAFileAndTakesTheNextFreeNameEvenWhenTakenMeanwhile) {
  auto home = TestHome();
  auto source = MakeSampleTree(home / "src");
  // Packs under the wanted name and returns the file name the archive really got, which the
  // factory stores in `placed`. The callback runs in the middle of the pack, so a test can take
  // the name after the run has begun.
  auto pack = [&](const std::string& name, const std::function<void()>& whilePacking) {
    auto placed = std::make_shared<fs::path>();
    auto op = engine::ArchiveFactory::CreateArchive({source}, home / name, engine::ArchiveFactory::CreateWriteOptions(".zip"),
                                                    nullptr, placed);
    // Whether the name was in use is noted before the run, because the handler must see the same
    // state: an existing file is still there, and a free name is still free.
    bool seen = false, taken = fs::exists(home / name);
    op->Progress.Add([&](const engine::ArchiveProgress&) {
      // exchange returns the old value, so the first report goes on and later ones return here.
      // Without it, the check above would fail for u.zip as soon as the callback had created that
      // file.
      if (std::exchange(seen, true)) return;
      // Nothing of the archive is there under its name while it is written.
      EXPECT_EQ(fs::exists(home / name), taken);
      whilePacking();
    });
    EXPECT_EQ(RunToEnd(op), AsyncStatus::Completed) << platform::MessageOf(op->Error());
    return placed->filename().string();
  };
  WriteFile(home / "t.zip", "mine");
  // The name was taken before the run, so the archive gets the next free one and the file "mine"
  // stays as it was.
  EXPECT_EQ(pack("t.zip", [] {}), "t (2).zip");
  // Another program takes the name while the run goes: the archive still gets a free one.
  EXPECT_EQ(pack("u.zip", [&] { WriteFile(home / "u.zip", "another program's"); }), "u (2).zip");
  EXPECT_EQ(ReadFile(home / "t.zip"), "mine");
  EXPECT_EQ(ReadFile(home / "u.zip"), "another program's");
  for (const char* name : {"t (2).zip", "u (2).zip"}) {
    auto opened = OpenFile(home / name);
    ASSERT_EQ(opened.status, AsyncStatus::Completed) << name;
    // Both archives hold the ten entries of the sample tree, so taking another name changed
    // nothing in the content.
    EXPECT_EQ(opened.archive->Entries().size(), 10u) << name;
  }
  EXPECT_TRUE(LeftoverTemporaries(home).empty());
}

// Runs only as the child process of the test below: packs what it is told and says when the run has
// begun, then waits to be killed.
TEST(ArchiveKilledPackChild, PacksUntilKilled) {
  const char* source = std::getenv("TARVOLIN_TEST_KILL_SOURCE");
  const char* target = std::getenv("TARVOLIN_TEST_KILL_TARGET");
  const char* report = std::getenv("TARVOLIN_TEST_KILL_FD");
  // In an ordinary run of the test program these variables are not set, and the test is skipped.
  if (!source || !target || !report) GTEST_SKIP() << "run by AKilledPackLeavesNoArchiveAndItsScratchFolderIsSwept";
  int fd = std::atoi(report);
  std::atomic<int> worker{0};
  // The hook receives the worker's process id when the worker starts. The id goes into an atomic,
  // since the progress handler that reads it may run on another thread.
  engine::EngineWorker::SetStartedForTesting([&worker](int pid) { worker = pid; });
  auto op = PackOp({fs::path(source)}, target, ".7z");
  std::atomic<bool> told{false};
  op->Progress.Add([&](const engine::ArchiveProgress&) {
    int pid = worker;
    // Only the first report writes to the pipe. The id is copied to a plain int first, because
    // write sends the raw bytes that the parent reads back into an int of the same size.
    if (!told.exchange(true)) (void)!::write(fd, &pid, sizeof pid);
  });
  RunToEnd(op);
}

TEST(ArchiveFactoryTests, AKilledPackLeavesNoArchiveAndItsScratchFolderIsSweptAtTheNextStart) {
  auto home = TestHome();
  auto source = home / "src";
  // 8u << 20 is 8 MiB, so the eight parts make 64 MiB. The pack must still be going when the kill
  // arrives, for a finished one would leave big.7z in the output folder and fail the test.
  for (int i = 0; i < 8; ++i) WriteFile(source / ("part" + std::to_string(i) + ".bin"), SampleData(8u << 20, i));
  auto out = home / "out";
  auto temporary = home / "tmp";
  fs::create_directories(out);
  fs::create_directories(temporary);
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  // The worker the child starts is handed to this process when the child dies, so its end can be waited for.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  std::vector<std::string> environment;
  // The child runs one test by its name: a shard's settings inherited from the runner would leave it out.
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).rfind("GTEST_", 0) != 0) environment.emplace_back(*e);
  environment.push_back("TMPDIR=" + temporary.string());
  environment.push_back("TARVOLIN_TEST_KILL_SOURCE=" + source.string());
  environment.push_back("TARVOLIN_TEST_KILL_TARGET=" + (out / "big.7z").string());
  // The child can use this descriptor by its number: pipe() does not mark its ends close-on-exec,
  // so they stay open across the spawn.
  environment.push_back("TARVOLIN_TEST_KILL_FD=" + std::to_string(pipe[1]));
  // The pointers lead into the strings of `environment`. Nothing may be added to that vector from
  // here on, since growing it could move the strings and leave the pointers dangling.
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  // The child is this same test program, found through /proc, started again with a filter that
  // picks the one child test.
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=ArchiveKilledPackChild.PacksUntilKilled";
  char* argv[] = {self.data(), filter.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 1 is the child's standard output. Sending it to /dev/null keeps the child's own
  // test report out of this one.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  ASSERT_EQ(::posix_spawn(&child, self.c_str(), &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe[1]);
  int worker = 0;
  // Blocks until the child reports that its pack is under way. The parent has closed its own write
  // end above, so if the child ends without writing, read returns 0 and the test fails instead of
  // waiting forever.
  ASSERT_EQ(::read(pipe[0], &worker, sizeof worker), static_cast<ssize_t>(sizeof worker)) << "the child's pack never began";
  ::close(pipe[0]);
  ASSERT_GT(worker, 0);
  ::kill(child, SIGKILL);
  // The child, then its worker (which ends once the child's side of its socket is gone).
  int status = 0;
  // Each of the two waits is repeated only when a signal interrupts it. Once both processes have
  // ended, nothing is writing any more and the folders below can be examined.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  while (::waitpid(worker, &status, 0) < 0 && errno == EINTR) {
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);

  EXPECT_TRUE(fs::is_empty(out)) << "a killed pack left something in the output folder";
  // (The child test's own data folder is in the temporary folder too.)
  auto engineFolders = [&] {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(temporary))
      if (e.path().filename().string().rfind("tarvolin-engine-", 0) == 0) found.push_back(e.path().filename().string());
    return found;
  };
  auto left = engineFolders();
  // An assertion rather than an expectation, because the next line reads the first element.
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].rfind("tarvolin-engine-", 0), 0u);

  // A run still going keeps its folder (it holds the lock); the killed run's goes.
  auto live = temporary / "tarvolin-engine-live";
  fs::create_directories(live);
  // flock ties the lock to this open of the folder, not to the process. The sweep runs in the same
  // process, but a lock it tries through an open of its own still meets this one, just as with a
  // run in another process.
  int held = ::open(live.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // The pointer from getenv may become invalid at the next setenv, so the value is copied. A
  // variable that was not set is kept apart from an empty one, since the former must be unset
  // again afterwards.
  const char* saved = std::getenv("TMPDIR");
  std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
  ::setenv("TMPDIR", temporary.c_str(), 1);
  // Both folders are there at this point: the killed run's, whose lock went with its process, and
  // the live one, locked above. The lock is released only after the sweep.
  engine::EngineWorker::SweepLeftovers();
  if (previous) ::setenv("TMPDIR", previous->c_str(), 1);
  else ::unsetenv("TMPDIR");
  ::close(held);
  EXPECT_EQ(engineFolders(), std::vector<std::string>{"tarvolin-engine-live"});
}

TEST(ArchiveFactoryTests, RunsGoOnTheThreadPoolAndCancelThroughTheirToken) {
  auto home = TestHome();
  auto source = MakeSampleTree(home / "src");
  auto op = PackOp({source}, home / "out.zip", ".zip");
  // Atomic because the handler sets it on a pool thread while this thread waits for the run to
  // end.
  std::atomic<bool> onPool{false};
  bool wokenByToken = false;
  // The callback is registered on the operation's token, not on the operation. It shows that
  // Cancel reaches code that knows nothing but the token.
  auto registration = op->Token().Register([&] { wokenByToken = true; });
  op->Progress.Add([&](const engine::ArchiveProgress&) {
    onPool = platform::async::ThreadPool::IsPoolThread();
    op->Cancel();
  });
  EXPECT_EQ(RunToEnd(op), AsyncStatus::Canceled);
  EXPECT_TRUE(onPool);
  EXPECT_TRUE(wokenByToken);
}

TEST(ArchiveFactoryTests, AMultiPartArchiveOpensFromItsVolumesInAnyOrder) {
  auto home = TestHome();
  auto source = MakeSampleTree(home / "src");
  auto whole = home / "whole.7z";
  auto pack = PackOp({source}, whole, ".7z");
  ASSERT_EQ(RunToEnd(pack), AsyncStatus::Completed) << platform::MessageOf(pack->Error());
  std::string bytes = ReadFile(whole);
  std::vector<engine::ArchivePartInput> parts;
  // Rounded up, so that three parts always cover the whole file: 1000 bytes give a third of 334
  // and parts of 334, 334 and 332 bytes. The last substr simply takes what is left.
  std::size_t third = bytes.size() / 3 + 1;
  for (int i = 0; i < 3; ++i) {
    auto part = home / ("split.7z.00" + std::to_string(i + 1));
    WriteFile(part, bytes.substr(i * third, third));
    parts.push_back({engine::FileArchiveInput::Open(part), part.string()});
  }
  // The parts are now handed over as 003, 002, 001, so the open has to find their order by itself.
  std::swap(parts[0], parts[2]);
  auto op = engine::ArchiveFactory::OpenArchive(parts, nullptr);
  ASSERT_EQ(RunToEnd(op), AsyncStatus::Completed) << platform::MessageOf(op->Error());
  auto unpack = UnpackOp(op->GetResults(), home / "dest");
  ASSERT_EQ(RunToEnd(unpack), AsyncStatus::Completed) << platform::MessageOf(unpack->Error());
  EXPECT_EQ(Snapshot(home / "dest" / "sample"), Snapshot(source));
}

TEST(ArchiveFactoryTests, ATruncatedArchiveOfEachFormatUnpacksWholeFilesOnly) {
  auto home = TestHome();
  auto source = MakeSampleTree(home / "src");
  auto expected = Snapshot(source);
  auto flat = FlatFiles(expected);
  std::vector<std::string> formats = engine::ArchiveFactory::WriteExtensions();
  for (const auto& ext : formats) {
    SCOPED_TRACE(ext);
    auto whole = home / ("whole" + ext);
    ASSERT_EQ(RunToEnd(PackOp({source}, whole, ext)), AsyncStatus::Completed);
    std::string bytes = ReadFile(whole);
    auto cut = home / ("cut" + ext);
    // An ISO image ends in padding: cut it where its file data lies.
    WriteFile(cut, bytes.substr(0, bytes.size() * (ext == ".iso" ? 3 : 6) / 10));
    auto opened = OpenFile(cut);
    auto dest = home / ("dest" + ext);
    // Either outcome of the open is accepted, as formats differ: one with its directory at the end
    // loses it with the cut, while one read from front to back can still be listed up to there.
    if (opened.status == AsyncStatus::Completed) {
      // What precedes the cut comes out; the entry it cuts is named as damaged, or the run fails where
      // the format cannot go on (a central directory that is gone).
      auto damaged = std::make_shared<std::vector<std::string>>();
      auto unpack = opened.archive->Unpack({{engine::ArchiveEntry::Root()}, dest, nullptr, nullptr, nullptr, damaged});
      auto status = RunToEnd(unpack);
      EXPECT_TRUE(status == AsyncStatus::Completed || status == AsyncStatus::Error) << static_cast<int>(status);
      if (status == AsyncStatus::Error) {
        EXPECT_EQ(opened.archive->LastExceptionErrorCode(), engine::ArchiveError::FAILED);
      }
    } else {
      EXPECT_EQ(opened.status, AsyncStatus::Error);
    }
    // Whatever was written is whole: every file present has its full content.
    for (const auto& [path, content] : Snapshot(dest)) {
      if (content == "<dir>") continue;
      // Archive paths start with "sample", while the snapshot of the source does not:
      // "sample/a.txt" is looked up as "a.txt". For .ar the file name alone is the key. A path
      // unknown to the source yields an empty expected text, so a stray file with content fails
      // too.
      if (ext == ".ar")
        EXPECT_EQ(content, flat[fs::path(path).filename().string()]) << path;
      else
        EXPECT_EQ(content, expected[fs::path(path).lexically_relative("sample").generic_string()]) << path;
    }
    EXPECT_TRUE(LeftoverTemporaries(dest).empty());
  }
}

/// A cpio (newc) member: enough to write headers libarchive rejects.
std::string CpioMember(const std::string& name, unsigned mode, const std::string& data) {
  // Six characters of magic and thirteen fields of eight hex digits make 110; the last byte is for
  // the terminator that snprintf writes.
  char header[111];
  std::snprintf(header, sizeof header, "070701%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X%08zX%08X", 1u, mode, 0u,
                0u, 1u, 0u, static_cast<unsigned>(data.size()), 0u, 0u, 0u, 0u, name.size() + 1, 0u);
  // Only the 110 header characters are taken, without snprintf's terminator. The zero byte after
  // the name does belong to the format, and the name size in the header counts it.
  std::string out = std::string(header, 110) + name + '\0';
  // Header and name together are padded to a multiple of four. "a.txt" gives 110 + 5 + 1 = 116 and
  // needs nothing, while "TRAILER!!!" gives 121 and gets three zero bytes. The outer remainder
  // turns a padding of four into none.
  out.append((4 - out.size() % 4) % 4, '\0');
  out += data;
  // The data starts on a multiple of four, so its own length decides the padding: the six bytes of
  // "hello\n" get two more.
  out.append((4 - data.size() % 4) % 4, '\0');
  return out;
}

// One damaged or odd archive and what must come of it. `make` writes it to the given path,
// `fileType` is the type told to the open, and the fields after `opens` matter only when the open
// succeeds.
struct HostileCase {
  const char* name;
  const char* file;
  const char* fileType;
  std::function<void(const fs::path&)> make;
  bool opens;                          // else the open fails with the engine's damaged-archive error
  std::vector<std::string> listed = {};  // entry paths (shortened past 64 bytes) when it opens
  std::vector<std::string> written = {};  // what the unpack leaves in the destination
  std::size_t skipped = 0;             // entries the unpack left out as unsafe
  std::size_t tooLong = 0;             // entries left out because their path is too long for the system
};

// Keeps failure messages readable. A longer path is cut to 61 characters plus three dots, 64 in
// all. Expected and listed paths both go through here, so they stay comparable.
std::string Shortened(std::string_view path) {
  return path.size() > 64 ? std::string(path.substr(0, 61)) + "..." : std::string(path);
}

TEST(ArchiveFactoryTests, HostileArchivesEndInBoundedTimeWithAClearErrorOrACompletedRunWithSkips) {
  auto home = TestHome();
  std::string deep;
  // 100000 times "a/" and the file name make a path of 200008 bytes, far beyond the 4096 that
  // Linux allows in one call. The entry is listed, but the unpack counts it as too long and goes
  // on to ok.txt.
  for (int i = 0; i < 100000; ++i) deep += "a/";
  deep += "deep.txt";
  std::string numbers;
  for (int i = 1; i <= 400; ++i) numbers += std::to_string(i) + "\n";
  std::vector<HostileCase> cases = {
      {"deep-path", "deep.tar.gz", ".gz",
       [&](const fs::path& p) { WriteTar(p, {{deep, 'f', "x"}, {"ok.txt", 'f', "fine"}}, archive_write_add_filter_gzip); },
       true, {Shortened(deep), "ok.txt"}, {"ok.txt"}, 0, 1},
      // Text that reads as a manifest of 400 entries when the manifest reader is on.
      {"manifest-looking-gz", "numbers.gz", ".gz",
       [&](const fs::path& p) { WriteRawCompressed(p, numbers, archive_write_add_filter_gzip); },
       true, {"numbers"}, {"numbers"}, 0},
      {"manifest-by-type", "listing.txt", ".mtree",
       [&](const fs::path& p) { WriteFile(p, "#mtree\n./sub type=dir\n./sub/a.txt type=file size=3\n"); },
       true, {"sub", "sub/a.txt"}, {"sub"}, 0},
      {"unread-format-named-zip", "web.zip", ".zip",
       [&](const fs::path& p) {
         struct ::archive* a = archive_write_new();
         // A valid WARC file under a .zip name. libarchive can read this format, but the
         // application does not take it, so the open has to fail although the file is intact.
         archive_write_set_format_warc(a);
         archive_write_open_filename(a, p.c_str());
         struct ::archive_entry* e = archive_entry_new();
         archive_entry_set_pathname(e, "http://example.invalid/page");
         archive_entry_set_filetype(e, AE_IFREG);
         archive_entry_set_size(e, 5);
         archive_write_header(a, e);
         archive_write_data(a, "hello", 5);
         archive_entry_free(e);
         archive_write_close(a);
         archive_write_free(a);
       },
       false},
      {"broken-header", "broken.cpio", ".cpio",
       [&](const fs::path& p) {
         // The second member is a symbolic link, by its mode 0120777, whose target text is 1048581
         // bytes long, just over 1 MiB. Reading stops there, so b.txt behind it is not expected in
         // the listing.
         WriteFile(p, CpioMember("a.txt", 0100644, "hello\n") + CpioMember("l", 0120777, std::string((1 << 20) + 5, 'x')) +
                          CpioMember("b.txt", 0100644, "bye\n") + CpioMember("TRAILER!!!", 0, ""));
       },
       // What precedes the damaged header is listed and unpacked, as cpio itself recovers it.
       true, {"a.txt"}, {"a.txt"}, 0},
  };
  // The application's own temporary folder, where compressed archives are decoded into unnamed files,
  // is there before: what the runs leave there shows too.
  fs::create_directories(engine::EngineWorker::DecodedCopyFolder());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto folder = home / c.name;
    fs::create_directories(folder / "dest");
    c.make(folder / c.file);
    // Taken after the archive and its empty destination are made, so a later difference in this
    // snapshot comes from the open or the unpack.
    auto before = Snapshot(home);
    auto callback = std::make_shared<engine::ArchivePasswordCallback>();
    auto op = engine::ArchiveFactory::OpenArchive(engine::FileArchiveInput::Open(folder / c.file), c.fileType, callback);
    auto status = RunToEnd(op);
    // A refused open must report the engine's error through the callback and leave the disk as it
    // was. There are no results to unpack, so the loop goes on to the next case.
    if (!c.opens) {
      EXPECT_EQ(status, AsyncStatus::Error);
      EXPECT_EQ(callback->LastExceptionErrorCode(), engine::ArchiveError::FAILED);
      EXPECT_EQ(Snapshot(home), before);
      continue;
    }
    ASSERT_EQ(status, AsyncStatus::Completed) << platform::MessageOf(op->Error());
    std::vector<std::string> listed;
    for (const auto& e : op->GetResults()->Entries()) listed.push_back(Shortened(e.Path));
    EXPECT_EQ(listed, c.listed);
    auto skipped = std::make_shared<engine::EntryPaths>();
    auto tally = std::make_shared<engine::UnpackTally>();
    auto unpack =
        op->GetResults()->Unpack({{engine::ArchiveEntry::Root()}, folder / "dest", nullptr, skipped, nullptr, nullptr, tally});
    auto unpacked = RunToEnd(unpack);
    // A manifest holds no file data: its files fail, its folders are made.
    EXPECT_EQ(unpacked, std::string(c.fileType) == ".mtree" ? AsyncStatus::Error : AsyncStatus::Completed)
        << platform::MessageOf(unpack->Error());
    // The two counts are kept apart: `skipped` holds entries left out as unsafe, the tally those
    // whose path the system cannot take.
    EXPECT_EQ(skipped->Count, c.skipped);
    EXPECT_EQ(tally->TooLong, c.tooLong);
    std::vector<std::string> written;
    for (const auto& [path, content] : Snapshot(folder / "dest")) written.push_back(path);
    EXPECT_EQ(written, c.written);
    auto after = Snapshot(home);
    // What the unpack wrote into this case's destination was compared above and is dropped here.
    // The remainder must equal the earlier snapshot, which shows that nothing landed outside the
    // destination. erase returns the next position, so the loop advances in either branch.
    for (auto it = after.begin(); it != after.end();)
      it = it->first.rfind(std::string(c.name) + "/dest/", 0) == 0 ? after.erase(it) : std::next(it);
    EXPECT_EQ(after, before);
  }
  // The text could pass for a manifest, so its content is compared too: it must come out as the
  // plain file it is.
  EXPECT_EQ(ReadFile(home / "manifest-looking-gz" / "dest" / "numbers"), numbers);
}

struct ToolCase {
  const char* name;
  const char* tool;
  const char* command;  // run in the folder holding "sample"; writes "made.<ext>"
  const char* archive;
  bool flat;
  const char* root = "sample";  // where the tree lands inside the archive
};

class ArchiveFactoryForeignArchives : public ::testing::TestWithParam<ToolCase> {};

TEST_P(ArchiveFactoryForeignArchives, ArchivesMadeByOtherToolsUnpackToTheSameTree) {
  const auto& c = GetParam();
  // These tools are optional, so a missing one skips its case instead of failing it.
  if (!HasTool(c.tool)) GTEST_SKIP() << c.tool << " is not installed";
  auto home = TestHome();
  auto source = MakeSampleTree(home / "src");
  ASSERT_EQ(Shell(home / "src", c.command), 0) << c.command;
  auto opened = OpenFile(home / "src" / c.archive);
  ASSERT_EQ(opened.status, AsyncStatus::Completed) << platform::MessageOf(opened.op->Error());
  auto dest = home / "dest";
  auto unpack = UnpackOp(opened.archive, dest);
  ASSERT_EQ(RunToEnd(unpack), AsyncStatus::Completed) << platform::MessageOf(unpack->Error());
  // The ar command packs three files by name, not the whole tree, so each file that comes out is
  // compared with its source by name. The check for an empty result is needed because the loop
  // would pass without running once.
  if (c.flat) {
    auto files = Snapshot(dest);
    auto all = FlatFiles(Snapshot(source));
    for (const auto& [name, content] : files) EXPECT_EQ(content, all[name]) << name;
    EXPECT_FALSE(files.empty());
  } else {
    // For the ISO image the root is empty, since xorriso puts the content of "sample" at the top
    // of the image; the comparison then starts at dest itself.
    EXPECT_EQ(Snapshot(dest / c.root), Snapshot(source));
  }
}

// In the xzblocks case, head takes bytes 1 to 3000 and tail goes on from byte 3001, so the two
// streams decode to the complete tar only when both are read. A reader that stopped after the
// first stream would lose the rest.
INSTANTIATE_TEST_SUITE_P(
    InstalledTools, ArchiveFactoryForeignArchives,
    ::testing::Values(ToolCase{"zip", "zip", "zip -qr made.zip sample", "made.zip", false},
                      ToolCase{"sevenzip", "7zz", "7zz a -bd -y made.7z sample", "made.7z", false},
                      ToolCase{"targz", "tar", "tar czf made.gz sample", "made.gz", false},
                      ToolCase{"tarbz2", "tar", "tar cjf made.bz2 sample", "made.bz2", false},
                      ToolCase{"bsdtarxz", "bsdtar", "bsdtar -cJf made.xz sample", "made.xz", false},
                      // Two .xz streams one after the other, each in many small blocks.
                      ToolCase{"xzblocks", "xz",
                               "tar cf made.tar sample && head -c 3000 made.tar | xz -T2 --block-size=1KiB > made.xz"
                               " && tail -c +3001 made.tar | xz -T2 --block-size=1KiB >> made.xz",
                               "made.xz", false},
                      ToolCase{"bsdtarlzma", "bsdtar", "bsdtar --lzma -cf made.lzma sample", "made.lzma", false},
                      ToolCase{"tarlzip", "lzip", "tar --lzip -cf made.lzip sample", "made.lzip", false},
                      ToolCase{"tarlzop", "lzop", "tar --lzop -cf made.lzop sample", "made.lzop", false},
                      ToolCase{"tarlz4", "lz4", "tar -I lz4 -cf made.lz4 sample", "made.lz4", false},
                      ToolCase{"cpio", "cpio", "find sample | cpio --quiet -o -H newc > made.cpio", "made.cpio", false},
                      ToolCase{"xorriso", "xorriso",
                               "xorriso -as mkisofs -quiet -R -J -o made.iso sample", "made.iso", false, ""},
                      ToolCase{"rar", "rar", "rar a -idq made.rar sample", "made.rar", false},
                      ToolCase{"ar", "ar", "ar rc made.ar sample/a.txt sample/nested/c.log sample/empty.bin",
                               "made.ar", true}),
    [](const ::testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.name); });

// A long entry of a compressed tar is read through inside one header read: the listing still says how
// far it is, by the archive's bytes, and a cancel reaches it there.
TEST(ArchiveFactoryTests, ListingATarBz2ReportsTheBytesReadInsideALongEntryAndACancelStopsItThere) {
  if (!HasTool("tar") || !HasTool("bzip2")) GTEST_SKIP() << "GNU tar with bzip2 is not installed";
  auto home = TestHome();
  // The fixed seed gives the same bytes on each run. Random bytes hardly compress, so the archive
  // stays near 6 MiB and reading through the single entry takes long enough for several reports.
  std::mt19937 random(40);
  std::string data(6u << 20, '\0');
  for (auto& c : data) c = static_cast<char>(random());
  WriteFile(home / "src" / "long.bin", data);
  auto archive = home / "long.tar.bz2";
  std::string command = "tar -cjf '" + archive.string() + "' -C '" + (home / "src").string() + "' long.bin";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::uint64_t size = fs::file_size(archive);
  // The setting belongs to the whole process. It is saved here and put back after both rounds.
  bool wasInProcess = engine::EngineWorker::InProcess();
  for (bool inProcess : {false, true}) {
    SCOPED_TRACE(inProcess ? "in process" : "in the worker");
    engine::EngineWorker::SetInProcess(inProcess);
    std::vector<std::uint64_t> read;
    auto op = engine::ArchiveFactory::OpenArchive(engine::FileArchiveInput::Open(archive), "", nullptr);
    op->Progress.Add([&](const engine::ArchiveProgress& p) {
      // Progress of a listing counts bytes of the compressed archive, whose size is known from the
      // start, not bytes of the unpacked data, whose total is not.
      EXPECT_EQ(p.FileBytesProgress.Denominator, size);
      read.push_back(p.FileBytesProgress.Numerator);
    });
    ASSERT_EQ(RunToEnd(op), AsyncStatus::Completed) << platform::MessageOf(op->Error());
    ASSERT_FALSE(read.empty());
    EXPECT_TRUE(std::is_sorted(read.begin(), read.end()));
    // Reports at the very start and end would come even if the long entry were read in silence. At
    // least three must therefore lie strictly between a tenth of the archive and its end.
    EXPECT_GE(std::count_if(read.begin(), read.end(), [&](std::uint64_t n) { return n > size / 10 && n < size; }), 3);
    EXPECT_EQ(read.back(), size);

    auto stopped = engine::ArchiveFactory::OpenArchive(engine::FileArchiveInput::Open(archive), "", nullptr);
    std::uint64_t stoppedAt = 0;
    stopped->Progress.Add([&](const engine::ArchiveProgress& p) {
      // Cancels once, at the first report past a quarter of the archive. As the archive holds a
      // single entry, that point lies within its data.
      if (stoppedAt == 0 && p.FileBytesProgress.Numerator > size / 4) {
        stoppedAt = p.FileBytesProgress.Numerator;
        stopped->Cancel();
      }
    });
    EXPECT_EQ(RunToEnd(stopped), AsyncStatus::Canceled);
    EXPECT_GT(stoppedAt, 0u);
  }
  engine::EngineWorker::SetInProcess(wasInProcess);
}

TEST(ArchiveFactoryTests, ASingleCompressedFileOpensAsOneEntryNamedAfterTheArchive) {
  auto home = TestHome();
  // `filter` is the libarchive function that adds one compression to a writer, so the same content
  // can be written in each of them.
  struct Case {
    const char* file;
    int (*filter)(struct ::archive*);
  } cases[] = {{"notes.txt.gz", archive_write_add_filter_gzip},
               {"notes.txt.xz", archive_write_add_filter_xz},
               {"notes.txt.bz2", archive_write_add_filter_bzip2},
               {"notes.txt.lz4", archive_write_add_filter_lz4},
               {"notes.txt.lzip", archive_write_add_filter_lzip}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    WriteRawCompressed(home / c.file, "plain text, compressed\n", c.filter);
    auto opened = OpenFile(home / c.file);
    ASSERT_EQ(opened.status, AsyncStatus::Completed) << platform::MessageOf(opened.op->Error());
    ASSERT_EQ(opened.archive->Entries().size(), 1u);
    // A bare compressed file carries no listing, so the entry's name is the archive's name without
    // its last extension.
    EXPECT_EQ(opened.archive->Entries()[0].Path, "notes.txt");
    auto dest = home / ("dest-" + std::string(c.file));
    ASSERT_EQ(RunToEnd(UnpackOp(opened.archive, dest)), AsyncStatus::Completed);
    EXPECT_EQ(ReadFile(dest / "notes.txt"), "plain text, compressed\n");
  }
}

// The tar reader takes a block of zeros at the start for the end of an empty tar; only a stream that
// is nothing but such an end is one.
TEST(ArchiveFactoryTests, ACompressedFileStartingWithZerosIsOneEntryAndOnlyAnEmptyTarIsEmpty) {
  auto home = TestHome();
  // 512 bytes are one tar block. The text behind the zeros proves that the stream is no empty tar.
  std::string zeroStart = std::string(512, '\0') + "and then the content\n";
  WriteFile(home / "zero-start.bin", zeroStart);
  WriteFile(home / "zeros.img", std::string(2u << 20, '\0'));
  ASSERT_EQ(Shell(home, "gzip -k zero-start.bin && xz -k zero-start.bin && zstd -q zero-start.bin && gzip -k zeros.img"), 0);
  // An empty list of names gives a tar without members: only its closing zero blocks, compressed.
  ASSERT_EQ(Shell(home, "tar -czf void.tgz -T /dev/null"), 0);
  struct Case {
    const char* file;
    const char* entry;  // "" for an empty archive
    std::string content;
  } cases[] = {{"zero-start.bin.gz", "zero-start.bin", zeroStart},
               {"zero-start.bin.xz", "zero-start.bin", zeroStart},
               {"zero-start.bin.zst", "zero-start.bin", zeroStart},
               {"zeros.img.gz", "zeros.img", std::string(2u << 20, '\0')},
               {"void.tgz", "", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto opened = OpenFile(home / c.file);
    ASSERT_EQ(opened.status, AsyncStatus::Completed) << platform::MessageOf(opened.op->Error());
    // An empty name marks the tar without members: it must open without an error and list nothing,
    // so there is nothing to unpack.
    if (std::string(c.entry).empty()) {
      EXPECT_TRUE(opened.archive->Entries().empty());
      continue;
    }
    ASSERT_EQ(opened.archive->Entries().size(), 1u);
    EXPECT_EQ(opened.archive->Entries()[0].Path, c.entry);
    auto dest = home / ("dest-" + std::string(c.file));
    ASSERT_EQ(RunToEnd(UnpackOp(opened.archive, dest)), AsyncStatus::Completed);
    EXPECT_EQ(ReadFile(dest / c.entry), c.content);
  }
}

// Compress (.Z) and zstd, which common tools write, are read like the other compressions.
TEST(ArchiveFactoryTests, TarsCompressedWithZstdOrCompressUnpackExactly) {
  auto home = TestHome();
  auto source = MakeSampleTree(home / "src");
  struct Case {
    const char* tool;
    const char* command;  // run in "src"
    const char* file;
  } cases[] = {{"zstd", "tar --zstd -cf ../gnu.tar.zst sample", "gnu.tar.zst"},
               {"zstd", "tar -cf - sample | zstd -q -o ../piped.tzst", "piped.tzst"},
               {"bsdtar", "bsdtar --zstd -cf ../bsd.tar.zst sample", "bsd.tar.zst"},
               {"bsdtar", "bsdtar -cZf ../old.tar.Z sample", "old.tar.Z"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // Unlike the tests that skip, this one fails when a tool is missing, and still goes on to the
    // remaining cases.
    if (!HasTool(c.tool)) {
      ADD_FAILURE() << c.tool << " is not installed";
      continue;
    }
    ASSERT_EQ(Shell(home / "src", c.command), 0);
    auto opened = OpenFile(home / c.file);
    ASSERT_EQ(opened.status, AsyncStatus::Completed) << platform::MessageOf(opened.op->Error());
    auto dest = home / ("dest-" + std::string(c.file));
    ASSERT_EQ(RunToEnd(UnpackOp(opened.archive, dest)), AsyncStatus::Completed);
    EXPECT_EQ(Snapshot(dest / "sample"), Snapshot(source));
  }
}

TEST(ArchiveFactoryTests, TheTypeGivenToTheOpenNamesTheEntryOfACompressedFileWhenTheNameCannot) {
  auto home = TestHome();
  struct Case {
    const char* file;
    const char* fileType;
    const char* entry;
  } cases[] = {{"report.final", ".gz", "report.final"},
               {"NOTES.TXT.GZ", ".gz", "NOTES.TXT"},
               {"report.final", "", "report"},
               {"archive.gz", ".xz", "archive.gz"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " as " + c.fileType);
    // "report.final" is in the table twice, so each type gets a folder of its own. With an empty
    // type this is the home folder itself.
    auto dir = home / c.fileType;
    fs::create_directories(dir);
    WriteRawCompressed(dir / c.file, "plain text\n", archive_write_add_filter_gzip);
    auto op = engine::ArchiveFactory::OpenArchive(engine::FileArchiveInput::Open(dir / c.file), c.fileType, nullptr);
    ASSERT_EQ(RunToEnd(op), AsyncStatus::Completed);
    ASSERT_EQ(op->GetResults()->Entries().size(), 1u);
    EXPECT_EQ(op->GetResults()->Entries()[0].Path, c.entry);
  }
}

TEST(ArchiveFactoryTests, AFileThatIsNoArchiveFailsToOpen) {
  auto home = TestHome();
  // Words, an empty file and binary data, each under a name that claims a format: the name alone
  // must not make an archive.
  for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
           {"text.zip", "just some words, no archive at all\n"}, {"empty.7z", ""}, {"noise.iso", std::string("\x13\x37\xfe\x01 not a volume descriptor").append(5000, '\x42')}}) {
    WriteFile(home / name, bytes);
    auto callback = std::make_shared<engine::ArchivePasswordCallback>();
    auto opened = OpenFile(home / name, callback);
    EXPECT_EQ(opened.status, AsyncStatus::Error) << name;
    EXPECT_EQ(callback->LastExceptionErrorCode(), engine::ArchiveError::FAILED) << name;
  }
}

TEST(ArchiveFactoryTests, AnMtreeManifestIsListedButNoFileDataIsCopiedFromThisMachine) {
  if (!HasTool("bsdtar")) GTEST_SKIP() << "bsdtar is not installed";
  auto home = TestHome();
  MakeSampleTree(home / "src");
  // The manifest describes the files by path and attributes, without their content. The source
  // tree stays on this machine, so an unpack that looked the files up on disk could find them.
  ASSERT_EQ(Shell(home / "src", "bsdtar --format=mtree -cf ../made.mtree sample"), 0);
  auto opened = OpenFile(home / "made.mtree");
  ASSERT_EQ(opened.status, AsyncStatus::Completed) << platform::MessageOf(opened.op->Error());
  auto& entries = opened.archive->Entries();
  EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](auto& e) { return e.Path == "sample/nested/deeper/b.dat"; }));
  auto dest = home / "dest";
  // A file entry without data counts as a failure. The folders may be made all the same, which is
  // why the loop below accepts them and nothing else.
  EXPECT_EQ(RunToEnd(UnpackOp(opened.archive, dest)), AsyncStatus::Error);
  for (const auto& [path, content] : Snapshot(dest)) EXPECT_EQ(content, "<dir>") << path;
}

TEST(ArchiveFactoryTests, ARarArchiveIsReadAndATruncatedOneKeepsItsWholeFilesWithoutAPartialOne) {
  auto home = TestHome();
  std::string big(300000, '\0');
  // A fixed pattern that needs no stored sample: the cast keeps bits 11 to 18 of the product, so
  // byte 0 is 0 and byte 1 is 239. A block written at the wrong place would show in the
  // comparison.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 2654435761u) >> 11);
  // "docs/deep" has no entry of its own, so the unpack has to create that folder for empty.txt.
  WriteStoredRar4(home / "stored.rar", {{"docs", 'd', ""},
                                        {"docs/readme.txt", 'f', "read me\n"},
                                        {"docs/deep/empty.txt", 'f', ""},
                                        {"big.bin", 'f', big}});
  auto opened = OpenFile(home / "stored.rar");
  ASSERT_EQ(opened.status, AsyncStatus::Completed) << platform::MessageOf(opened.op->Error());
  std::vector<std::string> listed;
  // The added slash lets one comparison check order, path and folder flag together.
  for (const auto& e : opened.archive->Entries()) listed.push_back(std::string(e.Path) + (e.IsDir ? "/" : ""));
  EXPECT_EQ(listed, (std::vector<std::string>{"docs/", "docs/readme.txt", "docs/deep/empty.txt", "big.bin"}));
  ASSERT_EQ(RunToEnd(UnpackOp(opened.archive, home / "dest")), AsyncStatus::Completed);
  EXPECT_EQ(ReadFile(home / "dest" / "docs" / "readme.txt"), "read me\n");
  EXPECT_EQ(ReadFile(home / "dest" / "docs" / "deep" / "empty.txt"), "");
  EXPECT_EQ(ReadFile(home / "dest" / "big.bin"), big);

  // Cut in the middle of the last file's data: the files before it are whole, it is not there at all.
  std::string bytes = ReadFile(home / "stored.rar");
  // Takes 150000 bytes off the end, half of the 300000 that big.bin holds.
  WriteFile(home / "cut.rar", bytes.substr(0, bytes.size() - big.size() / 2));
  auto cut = OpenFile(home / "cut.rar");
  // The open may refuse the cut file. If it succeeds, the unpack must complete and name big.bin as
  // damaged; the checks after this block hold either way.
  if (cut.status == AsyncStatus::Completed) {
    auto damaged = std::make_shared<std::vector<std::string>>();
    ASSERT_EQ(RunToEnd(cut.archive->Unpack({{engine::ArchiveEntry::Root()}, home / "cut", nullptr, nullptr, nullptr, damaged})),
              AsyncStatus::Completed);
    EXPECT_EQ(*damaged, std::vector<std::string>{"big.bin"});
    EXPECT_EQ(ReadFile(home / "cut" / "docs" / "readme.txt"), "read me\n");
  }
  EXPECT_FALSE(fs::exists(home / "cut" / "big.bin"));
  EXPECT_TRUE(LeftoverTemporaries(home / "cut").empty());
}

TEST(ArchiveFactoryTests, ATruncatedManifestFailsWithoutWritingFiles) {
  if (!HasTool("bsdtar")) GTEST_SKIP() << "bsdtar is not installed";
  auto home = TestHome();
  MakeSampleTree(home / "src");
  ASSERT_EQ(Shell(home / "src", "bsdtar --format=mtree -cf ../made.mtree sample"), 0);
  std::string bytes = ReadFile(home / "made.mtree");
  // Half of the text still reads as a manifest up to the cut, so the open may succeed with fewer
  // entries or fail. No file may appear in either case.
  WriteFile(home / "cut.mtree", bytes.substr(0, bytes.size() / 2));
  auto opened = OpenFile(home / "cut.mtree");
  if (opened.status == AsyncStatus::Completed) {
    EXPECT_EQ(RunToEnd(UnpackOp(opened.archive, home / "dest")), AsyncStatus::Error);
  }
  for (const auto& [path, content] : Snapshot(home / "dest")) EXPECT_EQ(content, "<dir>") << path;
}

}  // namespace
}  // namespace tarvolin::testing::archive
