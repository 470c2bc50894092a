/*
 * Holds the process-wide settings of the engine's workers and works out a default wherever nothing
 * has been set. The settings sit in one record behind one mutex: a setter locks it and replaces a
 * field, and a getter locks it and returns a copy. Getters with a computed default release the
 * lock first, so environment, file system and memory queries don't hold up other threads. A change
 * is therefore seen by later reads only, and two getters called in a row may straddle a change.
 * The count of decoded bytes is kept apart, in an atomic.
 */
#include "platform/archive/EngineWorker.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>

#include "platform/archive/detail/FileSystemSeam.h"
#include "platform/archive/worker/Confinement.h"
#include "platform/archive/worker/WorkerClient.h"
#include "platform/storage/AppDataPaths.h"
#include "platform/storage/InProgressFolder.h"

namespace tarvolin::platform::archive {

namespace {

// An empty path, null clock or zero limit means "not set": the getter then computes its default on
// that call, and nothing computed is stored back here.
struct Settings {
  std::mutex mutex;
  std::filesystem::path executable;
  std::shared_ptr<async::Clock> clock;
  std::uint64_t addressSpace = 0;
  std::uint64_t listingLimit = 0;
  std::filesystem::path copyFolder;
  std::uint64_t copyLimit = 0;
  bool confined = true;
  bool landlock = true;
  bool inProcess = false;
  std::string fault;
  std::function<void(int)> started;
};

// Built on first use, which C++ makes thread-safe, so code running during static initialization
// can use it too. It hands out the record unlocked; the caller must take the mutex before touching
// a field.
Settings& Current() {
  static Settings settings;
  return settings;
}

std::atomic<std::uint64_t> decodedBytes{0};

}  // namespace

std::filesystem::path EngineWorker::Executable() {
  {
    std::lock_guard lock(Current().mutex);
    if (!Current().executable.empty()) return Current().executable;
  }
  // A variable that is set but empty counts as unset.
  if (const char* path = std::getenv("TARVOLIN_ENGINE"); path != nullptr && *path != '\0') return path;
  std::error_code error;
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  // If the link cannot be read, the parent is empty and the result is the bare relative name
  // "tarvolin-engine".
  return (error ? std::filesystem::path() : self.parent_path()) / "tarvolin-engine";
}

void EngineWorker::SweepLeftovers() {
  worker::SweepLeftovers();
  // The hidden folders of unpacks cut off by a kill, and the run folders they left empty.
  storage::InProgressFolder::Sweep();
}

void EngineWorker::SetExecutable(std::filesystem::path path) {
  std::lock_guard lock(Current().mutex);
  Current().executable = std::move(path);
}

bool EngineWorker::InProcess() {
  // Checked first, so a seam in place wins even over SetInProcess(false).
  if (detail::AnySeamSetForTesting()) return true;
  std::lock_guard lock(Current().mutex);
  return Current().inProcess;
}

void EngineWorker::SetInProcess(bool inProcess) {
  std::lock_guard lock(Current().mutex);
  Current().inProcess = inProcess;
}

std::shared_ptr<async::Clock> EngineWorker::Clock() {
  {
    std::lock_guard lock(Current().mutex);
    if (Current().clock) return Current().clock;
  }
  return async::Clock::Default();
}

void EngineWorker::SetClock(std::shared_ptr<async::Clock> clock) {
  std::lock_guard lock(Current().mutex);
  Current().clock = std::move(clock);
}

namespace {
constexpr std::uint64_t GiB = 1ull << 30;

std::uint64_t PhysicalMemory() {
  long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
  // sysconf returns -1 when it cannot tell; 2 GiB is then assumed, which gives an address-space
  // cap of 1 GiB and a listing limit of 512 MiB. Both factors are widened before multiplying, so
  // the product does not overflow a 32-bit long.
  return pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) : 2 * GiB;
}
}  // namespace

std::uint64_t EngineWorker::AddressSpaceLimit() {
  {
    std::lock_guard lock(Current().mutex);
    // A set value is returned as it is; the 1 to 4 GiB range binds only the default.
    if (Current().addressSpace != 0) return Current().addressSpace;
  }
  // With 6 GiB of memory the cap is 3 GiB; with 1 GiB it is raised to 1 GiB, and with 16 GiB cut
  // to 4 GiB.
  return std::clamp<std::uint64_t>(PhysicalMemory() / 2, GiB, 4 * GiB);
}

std::uint64_t EngineWorker::ListingLimit() {
  {
    std::lock_guard lock(Current().mutex);
    if (Current().listingLimit != 0) return Current().listingLimit;
  }
  // There is no lower bound here: 6 GiB of memory gives 1.5 GiB, and 8 GiB or more gives 2 GiB.
  return std::min<std::uint64_t>(PhysicalMemory() / 4, 2 * GiB);
}

void EngineWorker::SetListingLimit(std::uint64_t bytes) {
  std::lock_guard lock(Current().mutex);
  Current().listingLimit = bytes;
}

void EngineWorker::SetAddressSpaceLimit(std::uint64_t bytes) {
  std::lock_guard lock(Current().mutex);
  Current().addressSpace = bytes;
}

std::filesystem::path EngineWorker::DecodedCopyFolder() {
  {
    std::lock_guard lock(Current().mutex);
    // A folder that was set is returned without preparing the data root.
    if (!Current().copyFolder.empty()) return Current().copyFolder;
  }
  // The data root is made private first, should the copy be the first thing the application keeps.
  auto root = storage::AppDataPaths::DataRoot();
  storage::AppDataPaths::EnsurePrivateRoot(root);
  return storage::AppDataPaths::TemporaryFolder();
}

void EngineWorker::SetDecodedCopyFolder(std::filesystem::path folder) {
  std::lock_guard lock(Current().mutex);
  Current().copyFolder = std::move(folder);
}

std::uint64_t EngineWorker::DecodedCopyLimit(std::uint64_t freeSpace) {
  {
    std::lock_guard lock(Current().mutex);
    if (Current().copyLimit != 0) return Current().copyLimit;
  }
  // 6 GiB free allows a copy of 3 GiB, 10 GiB free allows 4 GiB, and no free space gives a limit
  // of 0.
  return std::min<std::uint64_t>(freeSpace / 2, 4ull << 30);
}

void EngineWorker::SetDecodedCopyLimit(std::uint64_t bytes) {
  std::lock_guard lock(Current().mutex);
  Current().copyLimit = bytes;
}

std::uint64_t EngineWorker::DecodedBytes() { return decodedBytes.load(); }

void EngineWorker::CountDecodedBytes(std::uint64_t bytes) { decodedBytes.fetch_add(bytes); }

bool EngineWorker::Confined() {
  std::lock_guard lock(Current().mutex);
  return Current().confined;
}

void EngineWorker::SetConfined(bool confined) {
  std::lock_guard lock(Current().mutex);
  Current().confined = confined;
}

bool EngineWorker::LandlockForTesting() {
  std::lock_guard lock(Current().mutex);
  return Current().landlock;
}

void EngineWorker::SetLandlockForTesting(bool use) {
  std::lock_guard lock(Current().mutex);
  Current().landlock = use;
}

EngineWorker::Support EngineWorker::KernelSupport() {
  auto probed = worker::ProbeConfinement();
  return {probed.landlockAbi, probed.seccomp};
}

void EngineWorker::SetFaultForTesting(std::string fault) {
  std::lock_guard lock(Current().mutex);
  Current().fault = std::move(fault);
}

std::string EngineWorker::FaultForTesting() {
  std::lock_guard lock(Current().mutex);
  return Current().fault;
}

void EngineWorker::SetStartedForTesting(std::function<void(int pid)> started) {
  std::lock_guard lock(Current().mutex);
  Current().started = std::move(started);
}

void EngineWorker::NotifyStarted(int pid) {
  std::function<void(int)> started;
  {
    std::lock_guard lock(Current().mutex);
    // Copied so that it can be called without the lock: the mutex is not recursive, so a callback
    // that used a setting would otherwise deadlock. The copy also stays valid if another thread
    // replaces the callback meanwhile.
    started = Current().started;
  }
  if (started) started(pid);
}

}  // namespace tarvolin::platform::archive
