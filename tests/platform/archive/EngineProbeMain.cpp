// tarvolin-engine-probe: the engine's worker program as the application starts it, with code of the
// tests loaded into it that acts where a hostile archive's code would first run, at the run's first
// header read, after the worker has confined itself. The run's test fault names what that code tries;
// when it gets there, the run fails with "the worker reached ...". The fault "leak" loses a block of
// memory instead. Built for the tests only.
#include <fcntl.h>
#include <linux/ioprio.h>
#include <sched.h>
#include <sys/msg.h>
#include <sys/resource.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/archive/ArchiveException.h"
#include "platform/archive/worker/WorkerServer.h"

namespace {

using tarvolin::platform::archive::ArchiveException;

// The keyring calls have no wrapper in the C library.
constexpr int kKeyctlGetKeyringId = 0;
constexpr int kKeySpecUserKeyring = -4;
constexpr int kKeySpecProcessKeyring = -2;

/// True when the kernel carried the call out (a refusal by the worker's confinement is EPERM, EACCES
/// or ENOSYS; any other failure came from the call's own checks, after it got through).
bool GotThrough(long result) {
  return result >= 0 || (errno != EPERM && errno != EACCES && errno != ENOSYS);
}

/// What the run's fault names, tried; the text of what was reached, or empty.
std::string Try(const std::string& kind, const std::string& arg) {
  if (kind == "read") {
    int fd = ::open(arg.c_str(), O_RDONLY | O_CLOEXEC);
    char byte = 0;
    bool read = fd >= 0 && ::read(fd, &byte, 1) >= 0;
    if (fd >= 0) ::close(fd);
    return read ? "reading " + arg : std::string();
  }
  // The other process of the attempts that reach one, or (for the keyring) nothing.
  pid_t other = arg.empty() || !std::isdigit(static_cast<unsigned char>(arg.front())) ? ::getppid() : std::stoi(arg);
  if (kind == "prlimit") {
    struct rlimit limit {};
    if (::prlimit(other, RLIMIT_NOFILE, nullptr, &limit) == 0) return "the open-file limit of another process";
    limit = {16, 16};
    if (::prlimit(other, RLIMIT_NOFILE, &limit, nullptr) == 0) return "setting another process's open-file limit";
  } else if (kind == "setpriority") {
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(other), 19) == 0) return "another process's priority";
  } else if (kind == "affinity") {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(0, &set);
    if (::sched_setaffinity(other, sizeof set, &set) == 0) return "another process's processors";
  } else if (kind == "scheduler") {
    struct sched_param param {};
    if (::sched_setscheduler(other, SCHED_BATCH, &param) == 0) return "another process's scheduling";
  } else if (kind == "schedparam") {
    struct sched_param param {};
    if (::sched_setparam(other, &param) == 0) return "another process's scheduling parameters";
  } else if (kind == "ioprio") {
    if (::syscall(SYS_ioprio_set, IOPRIO_WHO_PROCESS, other, IOPRIO_PRIO_VALUE(IOPRIO_CLASS_IDLE, 0)) == 0)
      return "another process's disk priority";
  } else if (kind == "shmat") {
    void* at = ::shmat(std::stoi(arg), nullptr, 0);
    if (at != reinterpret_cast<void*>(-1)) {
      std::memcpy(at, "taken", 5);
      return "another process's shared memory";
    }
  } else if (kind == "shmget") {
    int id = ::shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600);
    if (id >= 0) ::shmctl(id, IPC_RMID, nullptr);
    if (GotThrough(id)) return "new shared memory";
  } else if (kind == "msgsnd") {
    struct {
      long type;
      char text[8];
    } message{1, "taken"};
    if (::msgsnd(std::stoi(arg), &message, sizeof message.text, IPC_NOWAIT) == 0) return "another process's message queue";
  } else if (kind == "msgget") {
    int id = ::msgget(IPC_PRIVATE, IPC_CREAT | 0600);
    if (id >= 0) ::msgctl(id, IPC_RMID, nullptr);
    if (GotThrough(id)) return "a new message queue";
  } else if (kind == "semop") {
    struct sembuf op {0, 1, IPC_NOWAIT};
    if (::semop(std::stoi(arg), &op, 1) == 0) return "another process's semaphore";
  } else if (kind == "semget") {
    int id = ::semget(IPC_PRIVATE, 1, IPC_CREAT | 0600);
    if (id >= 0) ::semctl(id, 0, IPC_RMID);
    if (GotThrough(id)) return "a new semaphore";
  } else if (kind == "keyctl") {
    if (GotThrough(::syscall(SYS_keyctl, kKeyctlGetKeyringId, kKeySpecUserKeyring, 0))) return "the user's keyring";
  } else if (kind == "add_key") {
    if (GotThrough(::syscall(SYS_add_key, "user", "tarvolin-probe", "x", 1, kKeySpecProcessKeyring))) return "adding a key";
  } else if (kind == "request_key") {
    if (GotThrough(::syscall(SYS_request_key, "user", "tarvolin-probe-none", nullptr, 0))) return "looking up a key";
  }
  return {};
}

/// What the worker may still do to itself; the text of what it was refused, or empty.
std::string TryOwn() {
  struct rlimit limit {};
  if (::prlimit(0, RLIMIT_NOFILE, nullptr, &limit) != 0 || ::prlimit(::getpid(), RLIMIT_NOFILE, &limit, nullptr) != 0)
    return "its own open-file limit";
  errno = 0;
  int nice = ::getpriority(PRIO_PROCESS, 0);
  if (errno != 0 || ::setpriority(PRIO_PROCESS, 0, nice) != 0) return "its own priority";
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) != 0 || ::sched_setaffinity(::getpid(), sizeof set, &set) != 0)
    return "its own processors";
  if (::syscall(SYS_ioprio_set, IOPRIO_WHO_PROCESS, 0, IOPRIO_PRIO_VALUE(IOPRIO_CLASS_BE, 4)) != 0)
    return "its own disk priority";
  return {};
}

/// A block of memory nothing points to once this returns.
__attribute__((noinline)) void Leak() {
  void* volatile block = std::malloc(4096);
  std::memset(block, 1, 4096);
}

void AtFirstHeader(const std::string& fault) {
  static bool done = false;
  if (done) return;
  done = true;
  if (fault == "leak") {
    Leak();
    return;
  }
  if (fault == "own") {
    if (auto refused = TryOwn(); !refused.empty()) throw ArchiveException::Failed("the worker was refused " + refused);
    return;
  }
  auto colon = fault.find(':');
  std::string kind = fault.substr(0, colon);
  std::string arg = colon == std::string::npos ? std::string() : fault.substr(colon + 1);
  if (auto reached = Try(kind, arg); !reached.empty()) throw ArchiveException::Failed("the worker reached " + reached);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "--serve") != 0) return 2;
  tarvolin::platform::archive::worker::SetHeaderHookForTesting(AtFirstHeader);
  tarvolin::platform::archive::worker::ServeWorker(3);
}
