// Where the engine's work runs. Every open, unpack and pack is carried out by a worker process of our
// own ("tarvolin-engine", installed beside the application) that reads the archive and writes the
// files itself, so that an archive that makes libarchive spin, grow without bound or exit takes only
// its worker down: the application's side supervises it (a watchdog on silence, the cancel grace
// period, caps on memory and file size, Landlock and seccomp where the kernel has them) and turns
// every way a worker can end into an ordinary result of the operation.
//
// These settings are process-wide. The application uses the defaults; tests point them elsewhere.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/async/Clock.h"

namespace tarvolin::platform::archive {

class EngineWorker {
 public:
  /// A worker that neither reads nor writes nor reports anything for this long is killed (a packing
  /// worker also shows itself alive by computing).
  static constexpr std::chrono::seconds SilenceLimit{10};
  /// A worker asked to cancel is killed when it has not ended within this time.
  static constexpr std::chrono::seconds CancelGrace{1};

  /// The worker program: the one set by SetExecutable, else $TARVOLIN_ENGINE, else "tarvolin-engine"
  /// beside the running program.
  static std::filesystem::path Executable();
  static void SetExecutable(std::filesystem::path path);

  /// True inside the worker itself, which runs the engine in its own process (and while a test has
  /// replaced the engine's file writes, which only its own process sees).
  static bool InProcess();
  static void SetInProcess(bool inProcess);

  /// The clock the watchdog and the cancel grace period run on (null: the default clock).
  static std::shared_ptr<async::Clock> Clock();
  static void SetClock(std::shared_ptr<async::Clock> clock);

  /// The address-space cap of a worker: half the machine's memory, at least 1 GiB, at most 4 GiB,
  /// unless set (0 restores the default).
  static std::uint64_t AddressSpaceLimit();
  static void SetAddressSpaceLimit(std::uint64_t bytes);

  /// The most memory the listing of one open archive may take in the application (its entry list and
  /// what is built over it): a quarter of the machine's memory, at most 2 GiB, unless set (0 restores
  /// the default). An open whose listing grows past it ends with ListingTooLargeMessage.
  static std::uint64_t ListingLimit();
  static void SetListingLimit(std::uint64_t bytes);

  /// Whether workers confine themselves where the kernel allows it (on by default).
  static bool Confined();
  static void SetConfined(bool confined);
  /// Tests only: whether confined workers use Landlock where the kernel has it (on by default); off,
  /// they confine themselves as on a kernel without it.
  static bool LandlockForTesting();
  static void SetLandlockForTesting(bool use);

  /// Where the decoded copy of a compressed archive is kept while the archive is open: an unnamed file
  /// in this folder (default: the application's temporary folder), gone with its last descriptor.
  /// Where the folder cannot hold unnamed files, archives are decoded again for each run instead.
  /// Throws UnauthorizedAccessException when the application has no private data folder.
  static std::filesystem::path DecodedCopyFolder();
  static void SetDecodedCopyFolder(std::filesystem::path folder);
  /// The largest decoded copy kept: half the free space of its folder, at most 4 GiB, unless set (0
  /// restores the default). A stream that decodes to more is not kept, and its runs decode it again.
  static std::uint64_t DecodedCopyLimit(std::uint64_t freeSpace);
  static void SetDecodedCopyLimit(std::uint64_t bytes);
  /// The bytes decompressed so far by this process's engine and by the workers it started.
  static std::uint64_t DecodedBytes();
  static void CountDecodedBytes(std::uint64_t bytes);

  /// What the kernel offers: the Landlock ABI version (0: none) and whether seccomp filters exist.
  struct Support {
    int landlockAbi = 0;
    bool seccomp = false;
  };
  static Support KernelSupport();

  /// Removes what killed runs of this or an earlier process left: the scratch folders of packs in the
  /// temporary folder, the hidden folders unpacks write into, and the run folders they left empty
  /// (storage::InProgressFolder); what runs still going use stays. Called at start.
  static void SweepLeftovers();

  /// Tests only: a fault the next workers act out instead of (or before) their work: "spin",
  /// "allocate", "exit", "bad-alloc" (an allocation fails), "crash", "stall-writing" (hang after the first block written),
  /// "compute:<ms>" (compute that long without reading or writing, then do the work), and the
  /// confinement probes "write-outside:<path>", "read-outside:<path>", "overwrite:<path>",
  /// "remove:<path>" and "network", which fail the run when the worker gets what it tried. Empty: none.
  static void SetFaultForTesting(std::string fault);
  static std::string FaultForTesting();
  /// Tests only: called with the process id of each worker once it has its request (null: none).
  static void SetStartedForTesting(std::function<void(int pid)> started);
  static void NotifyStarted(int pid);
};

}  // namespace tarvolin::platform::archive
