#include "platform/archive/worker/Confinement.h"

#include <elf.h>
#include <fcntl.h>
#include <iconv.h>
#include <locale.h>
#include <link.h>
#include <linux/audit.h>
#include <linux/fiemap.h>
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The leak checker's default options, where the program defines them (a sanitizer build's tests do).
extern "C" const char* __lsan_default_options() __attribute__((weak));
#endif

namespace tarvolin::platform::archive::worker {

namespace {

int LandlockAbi() {
#ifdef SYS_landlock_create_ruleset
  long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  return abi < 0 ? 0 : static_cast<int>(abi);
#else
  return 0;
#endif
}

std::uint64_t HandledAccess(int abi) {
  std::uint64_t handled = (access::MakeSym << 1) - 1;  // every right of the first ABI
  if (abi >= 2) handled |= access::Refer;
  if (abi >= 3) handled |= access::Truncate;
  return handled;
}

constexpr std::uint64_t kFileRights = access::Execute | access::WriteFile | access::ReadFile | access::Truncate;

// The ruleset attribute as the newer kernels take it (the system's header may predate its fields);
// the kernel is given only the part its ABI knows.
struct RulesetAttr {
  std::uint64_t handledAccessFs;
  std::uint64_t handledAccessNet;  // ABI 4
  std::uint64_t scoped;            // ABI 6
};
constexpr std::uint64_t kNetBindTcp = 1ull << 0, kNetConnectTcp = 1ull << 1;
constexpr std::uint64_t kScopeAbstractUnixSocket = 1ull << 0, kScopeSignal = 1ull << 1;

/// The loader the engine's programs start through: the one this program names.
std::string ProgramLoader() {
  std::string loader;
  ::dl_iterate_phdr(
      [](struct dl_phdr_info* info, std::size_t, void* out) {
        for (int i = 0; i < info->dlpi_phnum; ++i)
          if (info->dlpi_phdr[i].p_type == PT_INTERP)
            *static_cast<std::string*>(out) = reinterpret_cast<const char*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
        return 1;  // the first object is the program itself
      },
      &loader);
  return loader;
}

}  // namespace

ConfinementSupport ProbeConfinement() {
  ConfinementSupport support;
  support.landlockAbi = LandlockAbi();
  // With filters compiled in, a null program is refused with EFAULT; without them, with EINVAL.
  support.seccomp = ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, nullptr, 0, 0) < 0 && errno == EFAULT;
  return support;
}

void LoadSystemFilesFirst() {
  ::tzset();
  // Each run thread makes its own UTF-8 locale (ThreadUtf8Locale); the C library shares the loaded data
  // while one of them is alive, and this one lives as long as the process.
  static locale_t kept = nullptr;
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
    if (kept == nullptr) kept = ::newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
  iconv_t converter = ::iconv_open("UTF-16LE", "UTF-8");
  if (converter != reinterpret_cast<iconv_t>(-1)) ::iconv_close(converter);
}

void ApplyLimits(std::uint64_t addressSpace, std::uint64_t fileSize) {
  std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit none {0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A sanitizer reserves terabytes of address space for its shadow memory: under a cap the worker could
  // allocate nothing. Sanitizer builds run their workers uncapped (and skip the tests that need the cap).
  addressSpace = 0;
#endif
  if (addressSpace > 0) {
    struct rlimit cap {static_cast<rlim_t>(addressSpace), static_cast<rlim_t>(addressSpace)};
    ::setrlimit(RLIMIT_AS, &cap);
  }
  if (fileSize > 0) {
    struct rlimit cap {static_cast<rlim_t>(fileSize), static_cast<rlim_t>(fileSize)};
    ::setrlimit(RLIMIT_FSIZE, &cap);
  }
}

bool ApplyLandlock(const std::vector<PathRule>& rules, std::string& why) {
  int abi = LandlockAbi();
  if (abi <= 0) {
    why = "the kernel offers no Landlock";
    return false;
  }
  std::uint64_t handled = HandledAccess(abi);
  RulesetAttr attr{handled, 0, 0};
  std::size_t attrSize = sizeof attr.handledAccessFs;
  if (abi >= 4) {
    attr.handledAccessNet = kNetBindTcp | kNetConnectTcp;  // no rule grants either
    attrSize += sizeof attr.handledAccessNet;
  }
  if (abi >= 6) {
    attr.scoped = kScopeAbstractUnixSocket | kScopeSignal;
    attrSize += sizeof attr.scoped;
  }
  int ruleset = static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attr, attrSize, 0));
  if (ruleset < 0) {
    why = std::string("cannot create a Landlock ruleset: ") + std::strerror(errno);
    return false;
  }
  // The libraries, locales, character-set converters and time zones; nothing of the system's settings
  // (accounts, passwords, keys: /etc stays closed) and nothing of any person's.
  std::vector<PathRule> all = {{"/usr/lib", access::System},          {"/usr/lib64", access::System},
                               {"/usr/lib32", access::System},        {"/lib", access::System},
                               {"/lib64", access::System},            {"/lib32", access::System},
                               {"/usr/share/zoneinfo", access::System}, {"/dev/null", access::ReadFile | access::WriteFile},
                               {"/dev/urandom", access::ReadFile}};
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A sanitizer reads the process's maps and threads, and its own program for the names in a report.
  all.push_back({"/proc", access::ReadOnly});
  std::error_code ignored;
  if (auto self = std::filesystem::read_symlink("/proc/self/exe", ignored); !ignored)
    all.push_back({self.string(), access::ReadFile});
#endif
#if defined(__SANITIZE_ADDRESS__)
  // The leak checker reads its suppressions when it first finds a leak, at the end of the run.
  for (const char* options : {__lsan_default_options != nullptr ? __lsan_default_options() : nullptr,
                              static_cast<const char*>(std::getenv("LSAN_OPTIONS"))}) {
    std::string text = options != nullptr ? options : "";
    for (auto at = text.find("suppressions="); at != std::string::npos; at = text.find("suppressions=", at + 1)) {
      auto begin = at + std::strlen("suppressions=");
      all.push_back({text.substr(begin, text.find(':', begin) - begin), access::ReadFile});
    }
  }
#endif
  // libarchive runs "lzop" for that format, found on the default search path (the worker has no PATH);
  // no other program may be started.
  for (const char* program : {"/usr/bin/lzop", "/bin/lzop"}) all.push_back({program, access::Run});
  if (auto loader = ProgramLoader(); !loader.empty()) all.push_back({loader, access::Run});
  all.insert(all.end(), rules.begin(), rules.end());
  for (const auto& rule : all) {
    int fd = ::open(rule.path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    std::uint64_t allowed = rule.access & handled;
    if (::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode)) allowed &= kFileRights;
    struct landlock_path_beneath_attr beneath {};
    beneath.allowed_access = allowed;
    beneath.parent_fd = fd;
    if (allowed != 0 && ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0) != 0) {
      why = "cannot add the Landlock rule for " + rule.path + ": " + std::strerror(errno);
      ::close(fd);
      ::close(ruleset);
      return false;
    }
    ::close(fd);
  }
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::syscall(SYS_landlock_restrict_self, ruleset, 0) != 0) {
    why = std::string("cannot enter the Landlock domain: ") + std::strerror(errno);
    ::close(ruleset);
    return false;
  }
  ::close(ruleset);
  return true;
}

namespace {

#if defined(__x86_64__) || defined(__aarch64__)

constexpr std::uint32_t kAllow = SECCOMP_RET_ALLOW;
/// What a call outside the worker's needs gets: "not permitted". Calls the C library may try before an
/// older one it falls back to (clone3 before clone) get "no such call" instead.
constexpr std::uint32_t kRefuse = SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA);
constexpr std::uint32_t kUnknown = SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA);
/// O_TMPFILE's own bit (the C library's O_TMPFILE carries O_DIRECTORY too).
constexpr std::uint32_t kTmpFile = 020000000;

/// A seccomp program of the shape "the call is one of these (with these arguments): allow; else refuse".
/// Every block starts by comparing the call number (held in the accumulator) and ends in a return on
/// every path, so the next block finds the call number still there.
class FilterProgram {
 public:
  void Allow(long call) { Return(call, kAllow); }
  void Return(long call, std::uint32_t action) {
    Jump(call, 0, 1);
    Ret(action);
  }
  /// Allowed only when argument `arg` names the worker itself (0 or its process id), and, when `fixedArg`
  /// is not negative, that argument is `fixedValue`.
  void AllowForSelf(long call, int arg, std::uint32_t self, int fixedArg = -1, std::uint32_t fixedValue = 0) {
    Jump(call, 0, fixedArg >= 0 ? 7 : 5);
    if (fixedArg >= 0) {
      Load(fixedArg);
      program_.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, fixedValue, 0, 3));
    }
    Load(arg);
    program_.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 2, 0));
    program_.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, self, 1, 0));
    Ret(kRefuse);
    Ret(kAllow);
  }
  /// Allowed only when argument `arg` is one of `values`.
  void AllowWhenOneOf(long call, int arg, const std::vector<std::uint32_t>& values) {
    auto n = static_cast<std::uint8_t>(values.size());
    Jump(call, 0, static_cast<std::uint8_t>(n + 3));
    Load(arg);
    for (std::uint8_t i = 0; i < n; ++i)
      program_.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, values[i], static_cast<std::uint8_t>(n - i), 0));
    Ret(kRefuse);
    Ret(kAllow);
  }
  /// Allowed only when argument `arg` has none of the bits of `mask`.
  void AllowWithout(long call, int arg, std::uint32_t mask) {
    Jump(call, 0, 4);
    Load(arg);
    program_.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, mask, 0, 1));
    Ret(kRefuse);
    Ret(kAllow);
  }
  /// An open whose flags (argument `arg`) can only make something new or look at a folder or a path:
  /// O_PATH, O_TMPFILE, O_CREAT with O_EXCL, or a folder opened read-only. No file that exists can be
  /// read, written or truncated through it.
  void AllowOpenOfNothingThere(long call, int arg) {
    Jump(call, 0, 9);
    Load(arg);
    program_.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_PATH | kTmpFile, 6, 0));
    program_.push_back(BPF_STMT(BPF_ALU | BPF_AND | BPF_K, O_CREAT | O_EXCL));
    program_.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, O_CREAT | O_EXCL, 4, 0));
    Load(arg);
    program_.push_back(BPF_STMT(BPF_ALU | BPF_AND | BPF_K, O_DIRECTORY | O_ACCMODE));
    program_.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, O_DIRECTORY, 1, 0));
    Ret(kRefuse);
    Ret(kAllow);
  }
  void Ret(std::uint32_t action) { program_.push_back(BPF_STMT(BPF_RET | BPF_K, action)); }
  void LoadCall() { program_.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr))); }
  void LoadArch() { program_.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch))); }
  void Jump(std::uint32_t value, std::uint8_t ifEqual, std::uint8_t ifNot) {
    program_.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, ifEqual, ifNot));
  }
  std::vector<struct sock_filter>& Instructions() { return program_; }

 private:
  /// The low 32 bits of an argument: every argument checked here is an int.
  void Load(int arg) {
    program_.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(offsetof(struct seccomp_data, args) +
                                                                                      sizeof(std::uint64_t) * arg)));
  }
  std::vector<struct sock_filter> program_;
};

#endif

}  // namespace

bool ApplyNoReach(PathOpens opens, std::string& why) {
#if defined(__x86_64__)
  constexpr std::uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr std::uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
  why = "no seccomp filter for this processor";
  return false;
#endif
#if defined(__x86_64__) || defined(__aarch64__)
  const auto self = static_cast<std::uint32_t>(::getpid());
  FilterProgram filter;
  filter.LoadArch();
  filter.Jump(kArch, 1, 0);
  filter.Ret(kRefuse);
  filter.LoadCall();
#if defined(__x86_64__)
  // The x32 calls share the architecture and carry this bit.
  filter.Instructions().push_back(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000u, 0, 1));
  filter.Ret(kRefuse);
#endif
  // What the worker, the libraries it runs and the lzop program it may start need: reading and writing
  // through descriptors, files and folders by path (where Landlock decides which), memory, threads,
  // time, signals to itself and the socket it was started with. Everything else is refused: sockets of
  // its own, other processes, System V IPC, keyrings, namespaces, tracing, kernel modules and the rest.
  const long allowed[] = {
      SYS_read, SYS_write, SYS_readv, SYS_writev, SYS_pread64, SYS_pwrite64, SYS_preadv, SYS_pwritev,
      SYS_preadv2, SYS_pwritev2, SYS_lseek, SYS_close, SYS_fstat, SYS_newfstatat, SYS_statx, SYS_statfs,
      SYS_fstatfs, SYS_faccessat, SYS_faccessat2, SYS_readlinkat, SYS_getdents64, SYS_getcwd, SYS_chdir,
      SYS_fchdir, SYS_umask, SYS_mkdirat, SYS_unlinkat, SYS_renameat, SYS_renameat2, SYS_linkat,
      SYS_symlinkat, SYS_fchmod, SYS_fchmodat, SYS_fchown, SYS_fchownat, SYS_utimensat, SYS_ftruncate,
      SYS_fallocate, SYS_fsync, SYS_fdatasync, SYS_sync_file_range, SYS_fadvise64, SYS_readahead,
      SYS_flock, SYS_copy_file_range, SYS_sendfile, SYS_splice, SYS_getxattr, SYS_lgetxattr,
      SYS_fgetxattr, SYS_listxattr, SYS_llistxattr, SYS_flistxattr, SYS_fcntl, SYS_dup, SYS_dup3,
      SYS_pipe2, SYS_mmap, SYS_munmap, SYS_mremap, SYS_mprotect, SYS_madvise, SYS_brk, SYS_msync,
      SYS_mincore, SYS_futex, SYS_set_robust_list, SYS_rseq, SYS_set_tid_address, SYS_wait4, SYS_waitid,
      SYS_exit, SYS_exit_group, SYS_rt_sigaction, SYS_rt_sigprocmask, SYS_rt_sigreturn, SYS_sigaltstack,
      SYS_rt_sigtimedwait, SYS_rt_sigsuspend, SYS_rt_sigpending, SYS_restart_syscall, SYS_getpid,
      SYS_gettid, SYS_getppid, SYS_getuid, SYS_geteuid, SYS_getgid, SYS_getegid, SYS_getresuid,
      SYS_getresgid, SYS_getgroups, SYS_getpgid, SYS_getsid, SYS_getrandom, SYS_clock_gettime,
      SYS_clock_getres, SYS_clock_nanosleep, SYS_nanosleep, SYS_gettimeofday, SYS_times, SYS_getrusage,
      SYS_sysinfo, SYS_uname, SYS_sched_yield, SYS_getcpu, SYS_sched_get_priority_max,
      SYS_sched_get_priority_min, SYS_getrlimit, SYS_setrlimit, SYS_sendmsg, SYS_recvmsg, SYS_sendto,
      SYS_recvfrom, SYS_shutdown, SYS_ppoll, SYS_pselect6,
#if defined(SYS_close_range)
      SYS_close_range,
#endif
#if defined(__x86_64__)
      // The older calls that aarch64 never had.
      SYS_stat, SYS_lstat, SYS_access, SYS_readlink, SYS_getdents, SYS_mkdir, SYS_rmdir, SYS_unlink,
      SYS_rename, SYS_link, SYS_symlink, SYS_chmod, SYS_chown, SYS_lchown, SYS_utime, SYS_utimes,
      SYS_futimesat, SYS_dup2, SYS_pipe, SYS_poll, SYS_select, SYS_time, SYS_getpgrp, SYS_pause,
      SYS_arch_prctl,
#endif
  };
  for (long call : allowed) filter.Allow(call);
  // Limits, priorities and processors are changed only on itself, never on another process. (Reading
  // a process's processors, scheduling or priority is allowed: the C library asks that of each of the
  // worker's threads, by thread id.)
  filter.AllowForSelf(SYS_prlimit64, 0, self);
  for (long call : {SYS_sched_setaffinity, SYS_sched_setscheduler, SYS_sched_setparam}) filter.AllowForSelf(call, 0, self);
  filter.AllowForSelf(SYS_setpriority, 1, self, 0, PRIO_PROCESS);
  constexpr std::uint32_t kIoprioWhoProcess = 1;
  filter.AllowForSelf(SYS_ioprio_set, 1, self, 0, kIoprioWhoProcess);
  for (long call : {SYS_sched_getaffinity, SYS_sched_getscheduler, SYS_sched_getparam, SYS_sched_rr_get_interval,
                    SYS_getpriority, SYS_ioprio_get})
    filter.Allow(call);
  // Signals go only to the worker itself (its threads included) or its own process group (which,
  // in a session of its own, holds only the worker and the programs it runs).
  for (long call : {SYS_kill, SYS_tgkill, SYS_rt_tgsigqueueinfo}) filter.AllowForSelf(call, 0, self);
  // Threads and the lzop program, in no new namespace.
  filter.AllowWithout(SYS_clone, 0,
                      CLONE_NEWNS | CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET | CLONE_NEWIPC | CLONE_NEWUTS |
                          CLONE_NEWCGROUP);
  filter.Return(SYS_clone3, kUnknown);  // its flags cannot be checked here: the C library falls back to clone
  // A terminal's settings (asked by the C library of every stream), and a file's flags and extents.
  filter.AllowWhenOneOf(SYS_ioctl, 1, {TCGETS, FIONREAD, FIOCLEX, FIONCLEX, FS_IOC_GETFLAGS, FS_IOC_FIEMAP});
  filter.AllowWhenOneOf(SYS_prctl, 0, {PR_SET_NAME, PR_GET_NAME, PR_GET_DUMPABLE});
  if (opens == PathOpens::Any) {
    // Landlock decides which paths.
    filter.Allow(SYS_openat);
    filter.Allow(SYS_execve);
#if defined(__x86_64__)
    filter.Allow(SYS_open);
    filter.Allow(SYS_truncate);
#endif
  } else {
    // No Landlock: by path the worker only makes what is new and looks into folders; what it reads
    // comes through the descriptors it was given. No program can be started.
    filter.AllowOpenOfNothingThere(SYS_openat, 2);
#if defined(__x86_64__)
    filter.AllowOpenOfNothingThere(SYS_open, 1);
#endif
  }
#if defined(__SANITIZE_ADDRESS__)
  // The leak check at the end stops the worker's threads from a helper that traces them.
  filter.Allow(SYS_ptrace);
  filter.Allow(SYS_prctl);
#endif
  filter.Ret(kUnknown);

  auto& program = filter.Instructions();
  struct sock_fprog fprog {};
  fprog.len = static_cast<unsigned short>(program.size());
  fprog.filter = program.data();
  // Every thread of the worker is held by the filter, not only the one confining it.
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &fprog) != 0) {
    why = std::string("cannot install the seccomp filter: ") + std::strerror(errno);
    return false;
  }
  return true;
#endif
}

}  // namespace tarvolin::platform::archive::worker
