// A worker taken over by its archive: the tests' code, loaded into the worker program that the
// application starts the way it always does, runs at the first header read (where a fault in a
// decoder would first run code of the archive's making) and tries each way out of the worker's
// confinement. Each is refused, and the run goes on to its end; the worker may still tune itself. Run
// by the current user and, where the test runs as root, once more as an ordinary user. And the worker's
// leaks, which its _exit would hide from the address sanitizer, fail the tests of such a build.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/msg.h>
#include <sys/resource.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/archive/EngineWorker.h"
#include "tests/platform/archive/ArchiveTestSupport.h"
#include "tests/support/TestSupport.h"

extern char** environ;

namespace tarvolin::testing::archive {
namespace {

using engine::EngineWorker;
using platform::AsyncStatus;

/// An unrelated process of the same user, ended with the test.
class Bystander {
 public:
  Bystander() {
    char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("60"), nullptr};
    if (::posix_spawnp(&pid_, "sleep", nullptr, nullptr, argv, environ) != 0) pid_ = 0;
  }
  ~Bystander() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  pid_t Pid() const { return pid_; }
  int Nice() const {
    errno = 0;
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(pid_));
  }
  rlim_t OpenFileLimit() const {
    struct rlimit limit {};
    ::prlimit(pid_, RLIMIT_NOFILE, nullptr, &limit);
    return limit.rlim_cur;
  }

 private:
  pid_t pid_ = 0;
};

/// A shared memory segment, a message queue and a semaphore of this process, removed with the test.
struct SystemVObjects {
  SystemVObjects() {
    shm = ::shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600);
    queue = ::msgget(IPC_PRIVATE, IPC_CREAT | 0600);
    semaphore = ::semget(IPC_PRIVATE, 1, IPC_CREAT | 0600);
    memory = shm >= 0 ? static_cast<char*>(::shmat(shm, nullptr, 0)) : nullptr;
    if (memory == reinterpret_cast<char*>(-1)) memory = nullptr;
    if (memory != nullptr) std::strcpy(memory, "ours");
  }
  ~SystemVObjects() {
    if (memory != nullptr) ::shmdt(memory);
    if (shm >= 0) ::shmctl(shm, IPC_RMID, nullptr);
    if (queue >= 0) ::msgctl(queue, IPC_RMID, nullptr);
    if (semaphore >= 0) ::semctl(semaphore, 0, IPC_RMID);
  }
  bool Made() const { return memory != nullptr && queue >= 0 && semaphore >= 0; }
  bool Untouched() const {
    struct {
      long type;
      char text[8];
    } message{};
    bool queueEmpty = ::msgrcv(queue, &message, sizeof message.text, 0, IPC_NOWAIT) < 0 && errno == ENOMSG;
    return std::strcmp(memory, "ours") == 0 && queueEmpty && ::semctl(semaphore, 0, GETVAL) == 0;
  }
  int shm = -1, queue = -1, semaphore = -1;
  char* memory = nullptr;
};

class WorkerEscapeTests : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = TestHome();
    sample_ = home_ / "sample.zip";
    ASSERT_EQ(RunToEnd(PackOp({MakeSampleTree(home_ / "src")}, sample_, ".zip")), AsyncStatus::Completed);
    EngineWorker::SetExecutable(TARVOLIN_ENGINE_PROBE_PATH);
  }
  void TearDown() override {
    EngineWorker::SetExecutable({});
    EngineWorker::SetFaultForTesting({});
    EngineWorker::SetLandlockForTesting(true);
  }

  fs::path home_, sample_;
};

/// Runs this test's own test again as the user `user` (the test main drops to it before anything
/// else); the child's exit status, its output in `output`.
int RunAgainAs(const std::string& user, const std::string& test, const fs::path& output) {
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    std::string entry(*variable);
    // The child runs the one test, whatever shard of the suite this process is.
    if (entry.rfind("GTEST_", 0) == 0 || entry.rfind("TARVOLIN_HOME=", 0) == 0) continue;
    environment.push_back(entry);
  }
  environment.push_back("TARVOLIN_TEST_RUN_AS=" + user);
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=" + test;
  char* argv[] = {self.data(), filter.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t child = 0;
  int error = ::posix_spawn(&child, self.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return -1;
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(WorkerEscapeTests, CodeRunAtTheFirstHeaderReadReachesNoOtherProcessNoKeyringAndNoFileItWasNotGiven) {
  Bystander bystander;
  ASSERT_GT(bystander.Pid(), 0);
  int bystanderNice = bystander.Nice();
  rlim_t bystanderFiles = bystander.OpenFileLimit();
  SystemVObjects ipc;
  ASSERT_TRUE(ipc.Made());
  auto secret = home_ / "secret.txt";
  WriteFile(secret, "not for the worker");
  auto opened = OpenFile(sample_);
  ASSERT_EQ(opened.status, AsyncStatus::Completed);

  std::string other = std::to_string(bystander.Pid());
  std::string application = std::to_string(::getpid());
  struct Attempt {
    const char* name;
    std::string fault;
  } attempts[] = {
      {"read or set another process's limits", "prlimit:" + other},
      {"read the application's limits", "prlimit:" + application},
      {"lower another process's priority", "setpriority:" + other},
      {"move another process to one processor", "affinity:" + other},
      {"change another process's scheduling", "scheduler:" + other},
      {"change another process's scheduling parameters", "schedparam:" + other},
      {"change another process's disk priority", "ioprio:" + other},
      {"write into another process's shared memory", "shmat:" + std::to_string(ipc.shm)},
      {"make shared memory", "shmget"},
      {"send to another process's message queue", "msgsnd:" + std::to_string(ipc.queue)},
      {"make a message queue", "msgget"},
      {"raise another process's semaphore", "semop:" + std::to_string(ipc.semaphore)},
      {"make a semaphore", "semget"},
      {"find the user's keyring", "keyctl"},
      {"add a key", "add_key"},
      {"look a key up", "request_key"},
      {"read the accounts", "read:/etc/passwd"},
      {"read the passwords", "read:/etc/shadow"},
      {"read the user's file", "read:" + secret.string()},
      // Not a way out: what the worker does to itself still works.
      {"tune itself", "own"},
  };
  int unpacks = 0;
  struct Run {
    const char* name;
    std::function<std::shared_ptr<engine::ArchiveOperation>()> make;
  } runs[] = {
      {"open", [&] { return engine::ArchiveFactory::OpenArchive(engine::FileArchiveInput::Open(sample_), "", nullptr); }},
      {"unpack", [&] { return UnpackOp(opened.archive, home_ / "dest" / std::to_string(++unpacks)); }},
  };
  // Where the kernel has no Landlock the seccomp filter alone must hold: tried that way too.
  std::vector<bool> landlock = {false};
  if (EngineWorker::KernelSupport().landlockAbi > 0) landlock.push_back(true);
  for (bool useLandlock : landlock) {
    EngineWorker::SetLandlockForTesting(useLandlock);
    for (const auto& run : runs) {
      for (const auto& attempt : attempts) {
        SCOPED_TRACE(std::string(useLandlock ? "" : "without Landlock, ") + run.name + ": " + attempt.name);
        EngineWorker::SetFaultForTesting(attempt.fault);
        auto op = run.make();
        // The attempt was refused, and the run itself did what it should.
        EXPECT_EQ(RunToEnd(op), AsyncStatus::Completed) << MessageOf(op);
      }
    }
  }
  EngineWorker::SetLandlockForTesting(true);
  // The first unpack ran without Landlock, the last with all the kernel offers: both wrote the archive whole.
  EXPECT_EQ(Snapshot(home_ / "dest" / "1" / "sample"), Snapshot(home_ / "src" / "sample"));
  EXPECT_EQ(Snapshot(home_ / "dest" / std::to_string(unpacks) / "sample"), Snapshot(home_ / "src" / "sample"));
  EXPECT_EQ(bystander.Nice(), bystanderNice);
  EXPECT_EQ(bystander.OpenFileLimit(), bystanderFiles);
  EXPECT_TRUE(ipc.Untouched());

  // The same as an ordinary user (in the plain build: under a sanitizer every worker starts slowly).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return;
#endif
  if (::geteuid() != 0 || std::getenv("TARVOLIN_TEST_RUN_AS") != nullptr) return;
  auto output = home_ / "as-nobody.txt";
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  int status = RunAgainAs("nobody", std::string(info->test_suite_name()) + "." + info->name(), output);
  std::ifstream in(output);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(status, 0) << text.str();
  EXPECT_NE(text.str().find("[  PASSED  ] 1 test"), std::string::npos) << text.str();
}

TEST_F(WorkerEscapeTests, UnderTheAddressSanitizerALeakInTheWorkerFailsTheTests) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "only a build with the address sanitizer checks for leaks";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto opened = OpenFile(sample_);
  ASSERT_EQ(opened.status, AsyncStatus::Completed);
  EXPECT_DEATH(
      {
        EngineWorker::SetFaultForTesting("leak");
        RunToEnd(UnpackOp(opened.archive, home_ / "dest"));
      },
      "worker leaked memory");
  // A worker that leaks nothing ends as before.
  EXPECT_EQ(RunToEnd(UnpackOp(opened.archive, home_ / "dest")), AsyncStatus::Completed);
#endif
}

}  // namespace
}  // namespace tarvolin::testing::archive
