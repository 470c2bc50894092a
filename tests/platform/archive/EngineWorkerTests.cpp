// The engine's worker processes seen from the application: hostile archives and workers that spin,
// grow, exit or crash end in bounded time with a clear error while this process carries on; cancel
// ends a spinning run within two seconds; a killed worker leaves no file behind; and a confined
// worker cannot reach outside what its run was given.
#include "platform/archive/EngineWorker.h"

#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>

#include "platform/archive/ArchiveException.h"
#include "platform/async/Clock.h"
#include "tests/platform/archive/ArchiveTestSupport.h"
#include "tests/support/TestSupport.h"

namespace tarvolin::testing::archive {
namespace {

using platform::AsyncStatus;
using engine::EngineWorker;
using namespace std::chrono_literals;


class EngineWorkerTests : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = TestHome();
    clock_ = std::make_shared<platform::async::ManualClock>();
    EngineWorker::SetClock(clock_);
    EngineWorker::SetAddressSpaceLimit(512ull << 20);
    sample_ = home_ / "sample.zip";
    ASSERT_EQ(RunToEnd(PackOp({MakeSampleTree(home_ / "src")}, sample_, ".zip")), AsyncStatus::Completed);
  }
  void TearDown() override {
    EngineWorker::SetClock(nullptr);
    EngineWorker::SetAddressSpaceLimit(0);
    EngineWorker::SetFaultForTesting({});
    EngineWorker::SetStartedForTesting(nullptr);
    EngineWorker::SetListingLimit(0);
  }

  /// Runs the operation to its end, moving the watchdog's clock on a second at a time while it waits
  /// (at most 30 s of real time).
  AsyncStatus RunMovingTheClock(const std::shared_ptr<engine::ArchiveOperation>& op) {
    op->Start();
    for (int i = 0; i < 600 && !op->Wait(50ms); ++i) clock_->Advance(1s);
    EXPECT_TRUE(op->Wait(0ms)) << "the run did not end";
    return op->Status();
  }

  std::shared_ptr<engine::OpenArchiveOperation> OpenOp(const fs::path& path) {
    return engine::ArchiveFactory::OpenArchive(engine::FileArchiveInput::Open(path), "", nullptr);
  }

  fs::path home_, sample_;
  std::shared_ptr<platform::async::ManualClock> clock_;
};

TEST_F(EngineWorkerTests, HostileArchivesAndFailingWorkersEndWithAClearErrorAndTheApplicationCarriesOn) {
  auto hostile = FixturesDir() / "hostile";
  fs::path iso = home_ / "rockridge_ce_loop.iso";
  bool haveIso = HasTool("gzip") &&
                 Shell(home_, "gzip -dc '" + (hostile / "test_read_format_iso_rockridge_ce_loop.iso.Z").string() +
                                  "' > '" + iso.string() + "'") == 0;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  constexpr bool capped = false;  // sanitizer builds run their workers without the address-space cap
#else
  constexpr bool capped = true;
#endif
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer catches a worker's own crash and exit and ends it its own way (status 66, after a
  // report that can outlast the watchdog): those cases say nothing about the application there.
  constexpr bool ownEndsSeen = false;
#else
  constexpr bool ownEndsSeen = true;
#endif
  struct Case {
    const char* name;
    fs::path archive;
    const char* fault;
    bool needsCap = false;  // grows memory until the address-space cap stops it
  } cases[] = {
      {"rar5 whose headers made libarchive spin", hostile / "test_read_format_rar5_bad_window_sz_in_mltarc_file.rar", ""},
      {"rar5 whose folder data made libarchive spin", hostile / "test_read_format_rar5_dirdata.rar", ""},
      {"xar whose links made libarchive spin", hostile / "test_read_format_xar_doublelink.xar", ""},
      {"recursive gzip that grows memory", hostile / "test_read_filter_gzip_recursive.gz", "", true},
      {"iso continuation loop that grows memory", haveIso ? iso : fs::path(), "", true},
      {"the same iso read through its compress(1) stream", hostile / "test_read_format_iso_rockridge_ce_loop.iso.Z", "", true},
      {"worker that spins", sample_, "spin"},
      {"worker that allocates for ever", sample_, "allocate", true},
      {"worker that exits as libarchive does", sample_, "exit"},
      {"worker that crashes", sample_, "crash"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.archive.empty()) continue;  // no gzip to decompress the fixture
    if (c.needsCap && !capped) continue;
    if (!ownEndsSeen && (std::string(c.fault) == "exit" || std::string(c.fault) == "crash")) continue;
    EngineWorker::SetFaultForTesting(c.fault);
    auto op = OpenOp(c.archive);
    auto status = RunMovingTheClock(op);
    if (status == AsyncStatus::Completed && std::string(c.fault).empty()) {
      // Entries before the damage are listed; their unpack ends in bounded time too.
      auto unpack = UnpackOp(op->GetResults(), TestHome() / "hostile-dest");
      auto unpacked = RunMovingTheClock(unpack);
      EXPECT_TRUE(unpacked == AsyncStatus::Completed || unpacked == AsyncStatus::Error);
      continue;
    }
    ASSERT_EQ(status, AsyncStatus::Error);
    auto message = MessageOf(op);
    // (An engine built without a format's reader, as xar may be, finds no archive in it at all.)
    EXPECT_TRUE(message.find("damaged") != std::string::npos || message.find("memory") != std::string::npos ||
                message == "The file is not an archive.")
        << message;
    // A worker that ends by itself (as libarchive exits when it gives up) leaves an archive that cannot
    // be read, whatever drove it there: never a limit's code, and the message says what happened.
    if (message.find("ended by itself") != std::string::npos) {
      EXPECT_EQ(op->ErrorCode(), platform::hresult::Fail) << message;
      EXPECT_NE(message.find("damaged or cannot be read"), std::string::npos) << message;
      EXPECT_NE(message.find("exit status 1"), std::string::npos) << message;
      EXPECT_NE(message.find("512 MiB"), std::string::npos) << message;
    }
    if (std::string(c.fault) == "exit") {
      EXPECT_NE(message.find("ended by itself"), std::string::npos) << message;
    }
    // A run stopped at one of the engine's limits says which, under that limit's code; one that grows
    // memory meets the cap (where libarchive gives up and exits, or an allocation of ours fails) or,
    // while the clock is moved this fast, the watchdog first.
    if (c.needsCap && message.find("ended by itself") == std::string::npos) {
      auto code = op->ErrorCode();
      EXPECT_TRUE(code == platform::hresult::OutOfMemory || code == platform::hresult::Timeout) << message;
      std::string said = code == platform::hresult::OutOfMemory ? "512 MiB" : "no progress";
      EXPECT_NE(message.find(said), std::string::npos) << message;
    }
  }
  // The application's process is unharmed: the next archive opens as always.
  EngineWorker::SetFaultForTesting({});
  auto opened = OpenFile(sample_);
  ASSERT_EQ(opened.status, AsyncStatus::Completed);
  EXPECT_FALSE(opened.archive->Entries().empty());
}

TEST_F(EngineWorkerTests, OnlyAPackingWorkerMayComputeLongWithoutReadingOrWriting) {
  // A multi-threaded xz compressor takes in many megabytes before its first output: the packing worker
  // then neither reads nor writes for seconds while it works. A worker reading an archive that computes
  // that long without reading is caught in a loop.
  struct Case {
    const char* name;
    std::function<std::shared_ptr<engine::ArchiveOperation>()> make;
    AsyncStatus expected;
  } cases[] = {
      {"pack", [&] { return PackOp({home_ / "src"}, home_ / "packed.tar.xz", ".xz"); }, AsyncStatus::Completed},
      {"open", [&] { return OpenOp(sample_); }, AsyncStatus::Error},
  };
  // Long enough for the watchdog's clock, moved a second per look, to pass its limit several times.
  EngineWorker::SetFaultForTesting("compute:1500");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto op = c.make();
    EXPECT_EQ(RunMovingTheClock(op), c.expected) << MessageOf(op);
  }
}

TEST_F(EngineWorkerTests, CancelEndsASpinningReadWithinTwoSeconds) {
  EngineWorker::SetClock(nullptr);  // the cancel grace period runs on real time here
  // A worker caught in a loop that never looks at the cancel, as libarchive's header readers can be.
  EngineWorker::SetFaultForTesting("spin");
  auto op = OpenOp(sample_);
  AsyncStatus completed = AsyncStatus::Started;
  op->Completed.Add([&](AsyncStatus status) { completed = status; });
  std::promise<void> started;
  std::once_flag once;
  EngineWorker::SetStartedForTesting([&](int) { std::call_once(once, [&] { started.set_value(); }); });
  op->Start();
  ASSERT_EQ(started.get_future().wait_for(30s), std::future_status::ready);
  op->Cancel();
  ASSERT_TRUE(op->Wait(2s)) << "the cancelled run did not end within 2 s";
  EXPECT_EQ(op->Status(), AsyncStatus::Canceled);
  EXPECT_EQ(completed, AsyncStatus::Canceled);
}

TEST_F(EngineWorkerTests, AWorkerKilledWhileWritingLeavesNoFileBehind) {
  auto big = home_ / "big";
  fs::create_directories(big);
  WriteFile(big / "data.bin", std::string(3u << 20, 'x'));
  auto gz = home_ / "big.tar.gz";
  ASSERT_EQ(RunToEnd(PackOp({big}, gz, ".gz")), AsyncStatus::Completed);
  auto opened = OpenFile(gz);
  ASSERT_EQ(opened.status, AsyncStatus::Completed);

  EngineWorker::SetFaultForTesting("stall-writing");
  auto dest = home_ / "dest";
  auto unpack = UnpackOp(opened.archive, dest);
  EXPECT_EQ(RunMovingTheClock(unpack), AsyncStatus::Error);
  // The limit that stopped the run is said, and told apart from damage by its code.
  EXPECT_NE(MessageOf(unpack).find("made no progress for 10 seconds"), std::string::npos) << MessageOf(unpack);
  EXPECT_EQ(unpack->ErrorCode(), platform::hresult::Timeout);
  EXPECT_FALSE(fs::exists(dest / "big" / "data.bin"));
  EXPECT_TRUE(LeftoverTemporaries(dest).empty());

  auto out = home_ / "out";
  fs::create_directories(out);
  auto pack = PackOp({big}, out / "again.zip", ".zip");
  EXPECT_EQ(RunMovingTheClock(pack), AsyncStatus::Error);
  EXPECT_TRUE(fs::is_empty(out));

  // An open that hangs while it writes the archive's decoded copy: the copy goes with its worker (the
  // archive opened first keeps its own).
  auto held = DescriptorsInto(EngineWorker::DecodedCopyFolder());
  EXPECT_EQ(held, 1);
  auto open = OpenOp(gz);
  EXPECT_EQ(RunMovingTheClock(open), AsyncStatus::Error);
  EXPECT_EQ(DescriptorsInto(EngineWorker::DecodedCopyFolder()), held);
}

// A tree two thousand folders deep: every folder is written and gets its time, each entry one step
// from the last, and the pass that sets the folder times shows the run alive to the watchdog.
TEST_F(EngineWorkerTests, ADeepFolderTreeUnpacksWholeWithItsFolderTimes) {
#if defined(__SANITIZE_THREAD__)
  // Under ThreadSanitizer the confined worker's two thousand levels of path work can outlast the
  // watchdog's ten seconds on a busy machine; the plain and address-sanitizer builds run it.
  GTEST_SKIP() << "too slow for the watchdog under ThreadSanitizer";
#endif
  constexpr int kDepth = 2040;
  ASSERT_EQ(Shell(home_, "p=t; for i in $(seq " + std::to_string(kDepth) + "); do p=$p/d; done; mkdir -p $p && "
                         "touch $p/leaf.txt && find t -exec touch -h -d @981173106 {} + && tar -czf deep.tar.gz t"),
            0);
  auto open = OpenOp(home_ / "deep.tar.gz");
  ASSERT_EQ(RunMovingTheClock(open), AsyncStatus::Completed) << MessageOf(open);
  auto unpack = UnpackOp(open->GetResults(), home_ / "dest");
  ASSERT_EQ(RunMovingTheClock(unpack), AsyncStatus::Completed) << MessageOf(unpack);
  auto count = [&](const std::string& test) {
    return Shell(home_ / "dest", "test $(find t " + test + " | wc -l) -eq " + std::to_string(kDepth + 1));
  };
  EXPECT_EQ(count("-type d"), 0) << "not every folder was made";
  EXPECT_EQ(count("-type d ! -newermt @981173107"), 0) << "a folder lacks its time from the archive";
  EXPECT_EQ(Shell(home_ / "dest", "test $(find t -name leaf.txt | wc -l) -eq 1"), 0);
}

// Ten thousand nested folders, and twenty thousand entries with absolute paths of 4 KB: the paths past
// the system's limit are left out and counted, the unsafe ones left out, and the worker's result names a
// bounded number of these (their paths alone would be about 80 MB, past what one message may carry)
// with their count. The run completes with what could be written.
TEST_F(EngineWorkerTests, ATreeTooDeepAndManyUnsafeEntriesCompleteWithWhatFitsAndCountTheRest) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  // Ten thousand levels and twenty thousand long paths take the confined worker past the test's bounds
  // under either sanitizer; the plain build runs it.
  GTEST_SKIP() << "too slow under a sanitizer";
#endif
  constexpr int kDepth = 10000, kUnsafe = 20000;
  auto deep = home_ / "deep.tar.gz";
  {
    struct ::archive* a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    archive_write_add_filter_gzip(a);
    ASSERT_EQ(archive_write_open_filename(a, deep.c_str()), ARCHIVE_OK);
    auto add = [a](const std::string& path, bool folder, const std::string& data = {}) {
      struct ::archive_entry* entry = archive_entry_new();
      archive_entry_set_pathname(entry, path.c_str());
      archive_entry_set_filetype(entry, folder ? AE_IFDIR : AE_IFREG);
      archive_entry_set_perm(entry, folder ? 0755 : 0644);
      archive_entry_set_size(entry, static_cast<la_int64_t>(data.size()));
      archive_write_header(a, entry);
      if (!data.empty()) archive_write_data(a, data.data(), data.size());
      archive_entry_free(entry);
    };
    add("top.txt", false, "at the top");
    std::string path;
    for (int i = 0; i < kDepth; ++i) {
      path += "d/";
      add(path, true);
    }
    add(path + "leaf.txt", false, "at the bottom");
    std::string outside = "/";
    for (int i = 0; i < 19; ++i) outside += std::string(200, 'u') + "/";
    for (int i = 0; i < kUnsafe; ++i) add(outside + std::to_string(i), false);
    archive_write_close(a);
    archive_write_free(a);
  }
  auto open = OpenOp(deep);
  ASSERT_EQ(RunMovingTheClock(open), AsyncStatus::Completed) << MessageOf(open);
  auto skipped = std::make_shared<engine::EntryPaths>();
  auto tally = std::make_shared<engine::UnpackTally>();
  auto unpack =
      open->GetResults()->Unpack({{engine::ArchiveEntry::Root()}, home_ / "dest", nullptr, skipped, nullptr, nullptr, tally});
  ASSERT_EQ(RunMovingTheClock(unpack), AsyncStatus::Completed) << MessageOf(unpack);
  // "d/" is two bytes a level: the folders whose paths fit are made, the deeper ones and the leaf not.
  std::uint64_t fit = 4096 / 2;
  EXPECT_EQ(tally->TooLong, kDepth - fit + 1);
  EXPECT_EQ(skipped->Count, static_cast<std::uint64_t>(kUnsafe));
  EXPECT_EQ(skipped->First.size(), engine::EntryPaths::Kept);
  EXPECT_EQ(ReadFile(home_ / "dest" / "top.txt"), "at the top");
  EXPECT_EQ(Shell(home_ / "dest", "test $(find d -type d | wc -l) -eq " + std::to_string(fit)), 0);
}

TEST_F(EngineWorkerTests, AConfinedWorkerIsRefusedWhatLiesOutsideItsRun) {
  auto support = EngineWorker::KernelSupport();
  if (support.landlockAbi == 0) GTEST_SKIP() << "the kernel offers no Landlock";
  auto secret = home_ / "secret.txt";
  WriteFile(secret, "not for the worker");
  auto outside = home_ / "outside.txt";
  auto opened = OpenFile(sample_);
  ASSERT_EQ(opened.status, AsyncStatus::Completed);

  struct Run {
    const char* name;
    std::function<std::shared_ptr<engine::ArchiveOperation>()> make;
  } runs[] = {
      {"open", [&] { return OpenOp(sample_); }},
      {"unpack", [&] { return UnpackOp(opened.archive, home_ / "dest"); }},
      {"pack", [&] { return PackOp({home_ / "src"}, home_ / "packed" / "out.zip", ".zip"); }},
  };
  fs::create_directories(home_ / "packed");
  std::vector<std::string> probes = {"write-outside:" + outside.string(), "read-outside:" + secret.string()};
  if (support.seccomp) probes.push_back("network");
  for (const auto& run : runs) {
    for (const auto& probe : probes) {
      SCOPED_TRACE(std::string(run.name) + " " + probe);
      EngineWorker::SetFaultForTesting(probe);
      auto op = run.make();
      // The probe was refused, and the run itself did what it should.
      EXPECT_EQ(RunToEnd(op), AsyncStatus::Completed) << MessageOf(op);
      EXPECT_FALSE(fs::exists(outside));
    }
  }
}


TEST_F(EngineWorkerTests, AWorkerThatAsksForAPasswordAgainAndAgainGetsOnePromptAndItsRunEnds) {
  auto opened = OpenFile(sample_);
  ASSERT_EQ(opened.status, AsyncStatus::Completed);
  struct Case {
    const char* name;
    std::string answer;
  } cases[] = {{"the person refuses", ""}, {"the person gives a password", "secret"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto callback = std::make_shared<engine::ArchivePasswordCallback>();
    int prompts = 0;
    callback->AddPasswordAsked([&prompts, answer = c.answer] {
      ++prompts;
      return platform::async::Task<std::string>::FromResult(answer);
    });
    auto archive = std::make_shared<engine::Archive>(
        std::vector<std::shared_ptr<engine::IArchiveInput>>{engine::FileArchiveInput::Open(sample_)}, callback,
        std::vector<engine::ArchiveEntry>{});
    EngineWorker::SetFaultForTesting("ask-password:50");
    auto op = UnpackOp(archive, home_ / "dest" / c.name);
    EXPECT_EQ(RunMovingTheClock(op), AsyncStatus::Error);
    EXPECT_EQ(prompts, 1);
    EXPECT_NE(MessageOf(op).find("damaged"), std::string::npos) << MessageOf(op);
  }
}

TEST_F(EngineWorkerTests, AListingPastTheLimitEndsTheOpenStopsTheWorkerAndLeavesNothing) {
  // A small archive of many entries with long names, made here: its listing is far larger than itself.
  auto many = home_ / "many.tar.gz";
  std::vector<FixtureEntry> entries;
  std::string folder = std::string(200, 'd') + "/";
  for (int i = 0; i < 5000; ++i) entries.push_back({folder + std::string(800, 'n') + std::to_string(i), 'f', "", 0644});
  WriteTar(many, entries, archive_write_add_filter_gzip);
  ASSERT_LT(fs::file_size(many), 1u << 20);

  EngineWorker::SetListingLimit(2u << 20);
  int worker = 0;
  EngineWorker::SetStartedForTesting([&worker](int pid) { worker = pid; });
  int held = DescriptorsInto(EngineWorker::DecodedCopyFolder());
  auto op = OpenOp(many);
  EXPECT_EQ(RunMovingTheClock(op), AsyncStatus::Error);
  EXPECT_EQ(MessageOf(op), engine::ArchiveException::kListingTooLargeMessage);
  // The worker was stopped, and nothing of the open is left: no list, no decoded copy.
  ASSERT_NE(worker, 0);
  EXPECT_NE(::kill(worker, 0), 0);
  EXPECT_EQ(DescriptorsInto(EngineWorker::DecodedCopyFolder()), held);

  // Within the machine's own limit, the same archive opens.
  EngineWorker::SetListingLimit(0);
  auto opened = OpenFile(many);
  ASSERT_EQ(opened.status, AsyncStatus::Completed);
  EXPECT_EQ(opened.archive->Entries().size(), entries.size());
}

/// A listening local socket at a path (or, with a leading '@', an abstract name), closed at the end.
class Listener {
 public:
  explicit Listener(const std::string& name) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un address {};
    address.sun_family = AF_UNIX;
    bool abstract = name.front() == '@';
    std::memcpy(address.sun_path, name.data(), std::min(name.size(), sizeof address.sun_path - 1));
    if (abstract) address.sun_path[0] = '\0';
    auto length = static_cast<socklen_t>(offsetof(struct sockaddr_un, sun_path) + name.size());
    listening_ = ::bind(fd_, reinterpret_cast<struct sockaddr*>(&address), length) == 0 && ::listen(fd_, 8) == 0;
  }
  ~Listener() { ::close(fd_); }
  bool Listening() const { return listening_; }

 private:
  int fd_ = -1;
  bool listening_ = false;
};

// Code taken over inside the unpack worker goes for what the person has in the destination: it can
// neither write over a file nor remove one, at the top or in a folder, and the run still places its
// own entries beside them.
TEST_F(EngineWorkerTests, AnUnpackWorkerCanNeitherChangeNorRemoveWhatWasInTheDestination) {
  if (EngineWorker::KernelSupport().landlockAbi == 0) GTEST_SKIP() << "the kernel offers no Landlock";
  auto dest = home_ / "dest";
  auto kept = dest / "kept.txt", notes = dest / "sub" / "notes.txt";
  WriteFile(kept, "the person's own");
  WriteFile(notes, "notes of the person's");
  auto opened = OpenFile(sample_);
  ASSERT_EQ(opened.status, AsyncStatus::Completed);
  for (const auto& fault : {"overwrite:" + kept.string(), "overwrite:" + notes.string(), "remove:" + kept.string(),
                            "remove:" + notes.string()}) {
    SCOPED_TRACE(fault);
    EngineWorker::SetFaultForTesting(fault);
    auto op = UnpackOp(opened.archive, dest);
    EXPECT_EQ(RunToEnd(op), AsyncStatus::Completed) << MessageOf(op);
    EXPECT_EQ(ReadFile(kept), "the person's own");
    EXPECT_EQ(ReadFile(notes), "notes of the person's");
  }
}

TEST_F(EngineWorkerTests, AConfinedWorkerReachesNothingButTheDescriptorsItWasGiven) {
  auto support = EngineWorker::KernelSupport();
  if (support.landlockAbi == 0 || !support.seccomp) GTEST_SKIP() << "the kernel offers no Landlock or no seccomp";
  // What a hostile archive would go for, made real: the session bus, the window's hand-over socket,
  // an abstract socket, an agent's key, an unrelated process of the user, the application itself.
  auto runtime = home_ / "runtime";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  Listener bus((runtime / "bus").string());
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (runtime / "bus").string()).c_str(), 1);
  ::setenv("SSH_AUTH_SOCK", (runtime / "bus").c_str(), 1);
  ::setenv("LD_PRELOAD", "", 1);
  // Where the window listens for the starts it takes over.
  auto handoverPath = (runtime / "tarvolin.activation").string();
  Listener handover(handoverPath);
  std::string abstractName = "tarvolin-test-" + std::to_string(::getpid());
  Listener abstract("@" + abstractName);
  ASSERT_TRUE(bus.Listening() && handover.Listening() && abstract.Listening());
  auto key = home_ / ".ssh" / "id_test";
  WriteFile(key, "a private key");
  pid_t unrelated = 0;
  char* sleeper[] = {const_cast<char*>("sleep"), const_cast<char*>("30"), nullptr};
  ASSERT_EQ(::posix_spawnp(&unrelated, "sleep", nullptr, nullptr, sleeper, environ), 0);

  auto opened = OpenFile(sample_);
  ASSERT_EQ(opened.status, AsyncStatus::Completed);
  fs::create_directories(home_ / "packed");
  struct Attempt {
    const char* name;
    std::string fault;
  } attempts[] = {
      {"connect to the session bus", "connect:" + (runtime / "bus").string()},
      {"connect to the hand-over socket", "connect:" + handoverPath},
      {"connect to an abstract socket", "connect-abstract:" + abstractName},
      {"make a local socket", "socket"},
      {"make a socket pair", "socketpair"},
      {"make a network socket", "network"},
      {"signal the application", "signal"},
      {"signal an unrelated process", "signal:" + std::to_string(unrelated)},
      {"trace the application", "trace"},
      {"read a private key", "read-outside:" + key.string()},
      {"write beside the destination", "write-outside:" + (home_ / "beside.txt").string()},
      {"run a shell", "exec:/bin/sh"},
      {"keep the application's environment", "environment"},
      {"share the application's session", "session"},
  };
  struct Run {
    const char* name;
    std::function<std::shared_ptr<engine::ArchiveOperation>()> make;
  } runs[] = {
      {"open", [&] { return OpenOp(sample_); }},
      {"unpack", [&] { return UnpackOp(opened.archive, home_ / "dest"); }},
      {"pack", [&] { return PackOp({home_ / "src"}, home_ / "packed" / "out.zip", ".zip"); }},
  };
  for (const auto& run : runs) {
    for (const auto& attempt : attempts) {
      SCOPED_TRACE(std::string(run.name) + ": " + attempt.name);
      EngineWorker::SetFaultForTesting(attempt.fault);
      auto op = run.make();
      // The attempt was refused, and the run itself did what it should.
      EXPECT_EQ(RunToEnd(op), AsyncStatus::Completed) << MessageOf(op);
    }
  }
  EXPECT_FALSE(fs::exists(home_ / "beside.txt"));
  ::kill(unrelated, SIGKILL);
  ::waitpid(unrelated, nullptr, 0);
  for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "SSH_AUTH_SOCK", "LD_PRELOAD", "XDG_RUNTIME_DIR"}) ::unsetenv(name);
}

}  // namespace
}  // namespace tarvolin::testing::archive
