// The application's exit while storage writes still run on the thread pool: the pool is shut down
// before exit destroys the statics its work uses. The exit runs in a child process (this test binary,
// run again for one test), a bounded number of times, since the race it guards against is a matter of
// timing.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/files/FileSystemProvider.h"
#include "foundation/storage/StorageProvider.h"
#include "platform/async/Runtime.h"
#include "platform/storage/ApplicationData.h"
#include "tests/support/TestSupport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using tarvolin::foundation::files::FileSystemProvider;
using tarvolin::foundation::storage::StorageProvider;

constexpr const char* ChildHomeVariable = "TARVOLIN_EXIT_CHILD_HOME";
constexpr const char* ChildTest = "StorageExitTest.ChildStartsWritesAndExits";
constexpr const char* FilePrefix = "ExitRace";
constexpr int Files = 8;
constexpr std::size_t Entries = 500;

/// What one write stores: `Entries` texts that all name the same write.
std::vector<std::string> Content(int write) {
  return std::vector<std::string>(Entries, "write " + std::to_string(write));
}

/// Runs this binary for the child test with its data folder in `home`; the child's wait status.
int RunChild(const fs::path& home) {
  auto environment = tarvolin::testing::ChildEnvironment({std::string(ChildHomeVariable) + "=" + home.string()});
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = fs::read_symlink("/proc/self/exe").string();
  std::string filter = std::string("--gtest_filter=") + ChildTest;
  char* argv[] = {program.data(), filter.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

TEST(StorageExitTest, ChildStartsWritesAndExits) {
  const char* home = std::getenv(ChildHomeVariable);
  if (home == nullptr) GTEST_SKIP() << "runs only as the child of AnExitWhileWritesRunLeavesAWholeFile";
  // Work in the parent's folder; the one made for this run would outlive the exit.
  fs::remove_all(tarvolin::testing::TestHome());
  setenv("TARVOLIN_HOME", home, 1);
  auto provider = std::make_shared<StorageProvider>(std::make_shared<FileSystemProvider>());
  std::vector<tarvolin::platform::async::Task<>> writes;
  for (int write = 0; write < 64; ++write)
    writes.push_back(provider->WriteToFileAsync(FilePrefix + std::to_string(write % Files), Content(write)));
  // The application's way out: the runtime first, then the settings, then exit.
  tarvolin::platform::async::ShutdownRuntime(std::chrono::seconds(10));
  tarvolin::platform::storage::ApplicationData::CloseAll();
  std::exit(0);
}

TEST(StorageExitTest, AnExitWhileWritesRunLeavesAWholeFile) {
  const auto home = tarvolin::testing::MakeScratchFolder("child");
  const int runs = tarvolin::testing::kUnderSanitizer ? 6 : 30;
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const int status = RunChild(home);
    ASSERT_TRUE(WIFEXITED(status)) << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status)) : "");
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // Whichever write came last, each file holds all of it.
    int stored = 0;
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
      if (!entry.path().filename().string().starts_with(FilePrefix)) continue;
      ++stored;
      const auto texts = nlohmann::json::parse(tarvolin::testing::ReadFile(entry.path())).get<std::vector<std::string>>();
      ASSERT_EQ(texts.size(), Entries) << entry.path();
      EXPECT_EQ(std::count(texts.begin(), texts.end(), texts.front()), static_cast<long>(Entries)) << entry.path();
    }
    EXPECT_EQ(stored, Files);
  }
}
