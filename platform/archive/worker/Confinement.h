// What an engine worker does to itself before it touches an archive: resource caps (address space,
// file size, no core dumps), Landlock rules that leave it reading only the system's libraries, locales
// and time zones and what it was given, writing only where its run writes and executing only the
// helper programs of the engine (and, from Landlock ABI 6 on, reaching no abstract socket and
// signalling no process outside its own confinement), and a seccomp filter of the calls it needs,
// which refuses everything else: sockets, connections, other processes, System V IPC, keyrings,
// tracing. The worker then talks only over the descriptors it was started with. Where the kernel has
// no Landlock, the filter itself keeps a run that reads an archive from opening any file that exists by
// path: it reads only through the descriptors it was given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvolin::platform::archive::worker {

/// Landlock access rights (the kernel's LANDLOCK_ACCESS_FS_* bits).
namespace access {
constexpr std::uint64_t Execute = 1ull << 0;
constexpr std::uint64_t WriteFile = 1ull << 1;
constexpr std::uint64_t ReadFile = 1ull << 2;
constexpr std::uint64_t ReadDir = 1ull << 3;
constexpr std::uint64_t RemoveDir = 1ull << 4;
constexpr std::uint64_t RemoveFile = 1ull << 5;
constexpr std::uint64_t MakeChar = 1ull << 6;
constexpr std::uint64_t MakeDir = 1ull << 7;
constexpr std::uint64_t MakeReg = 1ull << 8;
constexpr std::uint64_t MakeSock = 1ull << 9;
constexpr std::uint64_t MakeFifo = 1ull << 10;
constexpr std::uint64_t MakeBlock = 1ull << 11;
constexpr std::uint64_t MakeSym = 1ull << 12;
constexpr std::uint64_t Refer = 1ull << 13;     // kernel ABI 2
constexpr std::uint64_t Truncate = 1ull << 14;  // kernel ABI 3
constexpr std::uint64_t ReadOnly = ReadFile | ReadDir;
constexpr std::uint64_t System = ReadFile | ReadDir;
constexpr std::uint64_t Run = ReadFile | Execute;
constexpr std::uint64_t WriteTree = ReadFile | ReadDir | WriteFile | RemoveDir | RemoveFile | MakeDir | MakeReg |
                                    MakeSym | Refer | Truncate;
constexpr std::uint64_t CreateFiles = WriteFile | RemoveFile | MakeReg | Refer | Truncate;
}  // namespace access

struct PathRule {
  std::string path;
  std::uint64_t access;
};

/// What the running kernel offers.
struct ConfinementSupport {
  int landlockAbi = 0;  // 0: no Landlock
  bool seccomp = false;
};
ConfinementSupport ProbeConfinement();

/// Caps the worker's address space and file sizes (0 = no cap) and turns core dumps off. A write past
/// the file-size cap fails with EFBIG instead of killing the worker.
void ApplyLimits(std::uint64_t addressSpace, std::uint64_t fileSize);

/// Reads, before the worker is confined, what the C library would otherwise read from the system's
/// files on first use during the run: the time zone, the UTF-8 locale (kept loaded for the process)
/// and the character-set converters' catalogue.
void LoadSystemFilesFirst();

/// Restricts the file system to `rules` plus the system folders (read only) and the programs the engine
/// runs (the lzop compressor and the loader it needs); where the kernel offers them, TCP is refused and
/// abstract UNIX sockets and signals are scoped to the worker's own confinement. False (with the reason)
/// when the kernel has no Landlock or refused the rules. Paths that do not exist are left out.
bool ApplyLandlock(const std::vector<PathRule>& rules, std::string& why);

/// How the worker may open files by path once its seccomp filter is in place.
enum class PathOpens {
  Any,            // as Landlock allows
  NothingThere,   // only to make new files, look into folders or hold a path (no Landlock to decide)
};

/// A seccomp filter of what the worker needs (every other call is refused): no socket of its own, no
/// connecting, binding or accepting, no io_uring, no System V IPC, no keyring, no namespaces; limits,
/// priorities, scheduling and processors only of itself; signals only to itself and its own process
/// group; no tracing or reading another process's memory; no executing a descriptor (execveat: a
/// program is run by path only, where Landlock decides), and with PathOpens::NothingThere no program at
/// all.
bool ApplyNoReach(PathOpens opens, std::string& why);

}  // namespace tarvolin::platform::archive::worker
