/*
 * Finds programs on PATH and runs them with their output discarded, reporting the exit code
 * through a task. The calling thread creates the stdin pipe and spawns the child. A detached
 * thread then feeds the input, closes the pipe, reaps the child and completes the task.
 */
#include "platform/system/detail/ProcessRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/async/TaskCompletionSource.h"
#include "platform/core/Exceptions.h"

extern char** environ;

namespace tarvolin::platform::system::detail {

namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  // The regular-file test matters because X_OK also succeeds on a directory that may be searched.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

void WriteAll(int fd, const std::string& bytes) {
  // A program that exits without reading its input must not take this process down with SIGPIPE:
  // the signal is blocked on this (short-lived) thread, and a pending thread signal dies with it.
  sigset_t pipeOnly;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeOnly, nullptr);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      // With SIGPIPE blocked, a closed reader shows up here as EPIPE; the remaining input is
      // dropped.
      break;
    }
    done += static_cast<std::size_t>(written);
  }
}

}  // namespace

std::string FindProgram(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string{};
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::string folders(path);
  std::size_t start = 0;
  // For "/a::/b" the starts are 0, 3 and 4: "/a" is tried, the empty entry skipped, "/b" tried,
  // and start 7 ends the loop.
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    if (!folder.empty()) {
      std::string candidate = folder + "/" + name;
      if (IsExecutableFile(candidate)) return candidate;
    }
    start = end + 1;
  }
  return {};
}

async::Task<int> RunProcessAsync(std::vector<std::string> arguments, std::optional<std::string> input) {
  // Not a coroutine: this and the start failures below are thrown from the call itself, not
  // through the task.
  if (arguments.empty() || arguments[0].empty()) throw ArgumentException("No program to run.", "arguments");
  std::vector<char*> argv;
  // These pointers borrow from `arguments`, which must stay unchanged until posix_spawn returns.
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int stdinPipe[2] = {-1, -1};
  // Close-on-exec keeps the write end out of the child, which would otherwise hold its own stdin
  // open and never see its end. The dup2 copy on descriptor 0 doesn't inherit the flag.
  if (::pipe2(stdinPipe, O_CLOEXEC) != 0) throw IOException(std::string("Cannot create a pipe: ") + std::strerror(errno));

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, stdinPipe[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // Returns the error number directly instead of setting errno, and takes argv[0] as a path
  // without searching PATH.
  int failure = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(stdinPipe[0]);
  if (failure != 0) {
    ::close(stdinPipe[1]);
    throw IOException("Cannot start " + arguments[0] + ": " + std::strerror(failure));
  }

  async::TaskCompletionSource<int> completion;
  std::thread([pid, writeEnd = stdinPipe[1], input = std::move(input), completion] {
    // Without input the pipe is still closed, so the child reads end of file. Closing must precede
    // waitpid, or a child that reads to the end would never exit.
    if (input) WriteAll(writeEnd, *input);
    ::close(writeEnd);
    int status = 0;
    pid_t waited;
    do {
      waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    // Exit status 3 gives 3, death by SIGKILL (9) gives 137, and a failed wait gives -1.
    int code = waited < 0 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    completion.TrySetResult(code);
  }).detach();
  return completion.GetTask();
}

}  // namespace tarvolin::platform::system::detail
