#include "platform/archive/worker/Confinement.h"

#include <fcntl.h>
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
  struct landlock_ruleset_attr attr {};
  attr.handled_access_fs = handled;
  int ruleset = static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0));
  if (ruleset < 0) {
    why = std::string("cannot create a Landlock ruleset: ") + std::strerror(errno);
    return false;
  }
  std::vector<PathRule> all = {{"/usr", access::System},      {"/lib", access::System},
                               {"/lib64", access::System},    {"/lib32", access::System},
                               {"/bin", access::System},      {"/sbin", access::System},
                               {"/etc", access::ReadOnly},    {"/dev/null", access::ReadFile | access::WriteFile},
                               {"/dev/urandom", access::ReadFile}};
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

bool ApplyNoNetwork(std::string& why) {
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
  struct sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, kRefuse),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
#if defined(__x86_64__)
      // The x32 calls share the architecture and carry this bit.
      BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000u, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, kRefuse),
#endif
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_io_uring_setup, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, kRefuse),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_UNIX, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, kRefuse),
  };
  struct sock_fprog fprog {};
  fprog.len = static_cast<unsigned short>(sizeof program / sizeof program[0]);
  fprog.filter = program;
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &fprog, 0, 0) != 0) {
    why = std::string("cannot install the seccomp filter: ") + std::strerror(errno);
    return false;
  }
  return true;
#endif
}

}  // namespace tarvolin::platform::archive::worker
