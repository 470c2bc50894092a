#include "platform/archive/worker/Confinement.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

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
  std::vector<PathRule> all = {{"/usr", access::System},      {"/lib", access::System},
                               {"/lib64", access::System},    {"/lib32", access::System},
                               {"/bin", access::System},      {"/sbin", access::System},
                               {"/etc", access::ReadOnly},    {"/dev/null", access::ReadFile | access::WriteFile},
                               {"/dev/urandom", access::ReadFile}};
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

bool ApplyNoReach(std::string& why) {
#if defined(__x86_64__)
  constexpr std::uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr std::uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
  why = "no seccomp filter for this processor";
  return false;
#endif
#if defined(__x86_64__) || defined(__aarch64__)
  constexpr std::uint32_t kRefuse = SECCOMP_RET_ERRNO | (EACCES & SECCOMP_RET_DATA);
  constexpr std::uint32_t kAllow = SECCOMP_RET_ALLOW;
  const auto self = static_cast<std::uint32_t>(::getpid());
  std::vector<struct sock_filter> program = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, kRefuse),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
#if defined(__x86_64__)
      // The x32 calls share the architecture and carry this bit.
      BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000u, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, kRefuse),
#endif
  };
  const long refused[] = {SYS_socket,         SYS_socketpair,      SYS_connect,           SYS_bind,
                          SYS_listen,         SYS_accept,          SYS_accept4,           SYS_io_uring_setup,
                          SYS_ptrace,         SYS_process_vm_readv, SYS_process_vm_writev, SYS_pidfd_open,
                          SYS_pidfd_send_signal, SYS_pidfd_getfd,  SYS_tkill,             SYS_rt_sigqueueinfo,
                          SYS_execveat,       SYS_kcmp};
  for (long call : refused) {
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0, 1));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, kRefuse));
  }
  // Signals go only to the worker itself (its threads included) or its own process group (which,
  // in a session of its own, holds only the worker and the programs it runs).
  for (long call : {SYS_kill, SYS_tgkill, SYS_rt_tgsigqueueinfo}) {
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0, 5));
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[0])));
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, self, 2, 0));
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, kRefuse));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, kAllow));
  }
  program.push_back(BPF_STMT(BPF_RET | BPF_K, kAllow));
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
