/*
 * Finds programs on PATH and runs them through posix_spawn, with a pipe for standard input and, on
 * request, one for standard output. Both Run functions go through Spawn, which starts the program
 * on the calling thread and then gives the pid and this process's pipe ends to a waiter thread.
 * That thread feeds the input, drains the output, reaps the program and returns a closure that
 * completes the caller's task. The waiter owns those descriptors from then on and closes them.
 */
#include "platform/system/ProcessRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>

#include "platform/async/Runtime.h"
#include "platform/async/TaskCompletionSource.h"
#include "platform/core/Exceptions.h"

extern char** environ;

namespace tarvolin::platform::system {

namespace {

// The regular-file test matters because directories usually pass X_OK too. stat follows symbolic
// links, so a link to an executable file counts.
bool IsExecutableFile(const std::string& path) {
  struct stat info {};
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
      // Any other error, such as EPIPE once the program has closed its input, ends the writing
      // quietly and drops the rest.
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
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    // By convention an empty PATH entry means the current directory; here such an entry is
    // skipped.
    if (!folder.empty()) {
      std::string candidate = folder + "/" + name;
      if (IsExecutableFile(candidate)) return candidate;
    }
    start = end + 1;
  }
  return {};
}

namespace {

constexpr std::size_t MaxOutput = 64 * 1024;

// Starts the program and hands the waiter thread's result to `complete` (on the waiter thread).
void Spawn(std::vector<std::string> arguments, std::optional<std::string> input, bool captureOutput,
           std::function<void(ProcessResult)> complete) {
  if (arguments.empty() || arguments[0].empty()) throw ArgumentException("No program to run.", "arguments");
  std::vector<char*> argv;
  // argv points into the strings of `arguments`, so that vector must stay alive and unchanged
  // until posix_spawn returns.
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int stdinPipe[2] = {-1, -1};
  int stdoutPipe[2] = {-1, -1};
  if (::pipe2(stdinPipe, O_CLOEXEC) != 0) throw IOException(std::string("Cannot create a pipe: ") + std::strerror(errno));
  if (captureOutput && ::pipe2(stdoutPipe, O_CLOEXEC) != 0) {
    // errno is saved first because the close calls may overwrite it.
    int error = errno;
    ::close(stdinPipe[0]);
    ::close(stdinPipe[1]);
    throw IOException(std::string("Cannot create a pipe: ") + std::strerror(error));
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, stdinPipe[0], STDIN_FILENO);
  if (captureOutput) posix_spawn_file_actions_adddup2(&actions, stdoutPipe[1], STDOUT_FILENO);
  else posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // A desktop helper may outlive us (a clipboard owner); it must not keep our sockets and files open.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

  // The program starts with default signal handling and nothing blocked, whatever this process uses.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // Exec resets caught signals by itself but leaves ignored ones ignored, so these are put back to
  // default explicitly.
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  // argv[0] is taken as a path with no PATH search, so a bare name has to go through FindProgram
  // first. The error comes back as the return value, not in errno.
  int failure = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(stdinPipe[0]);
  // While this process holds a write end, the waiter's read never reports end of file, so its copy
  // is closed here.
  if (captureOutput) ::close(stdoutPipe[1]);
  if (failure != 0) {
    ::close(stdinPipe[1]);
    if (captureOutput) ::close(stdoutPipe[0]);
    throw IOException("Cannot start " + arguments[0] + ": " + std::strerror(failure));
  }

  async::StartWaiterThread([pid, writeEnd = stdinPipe[1], readEnd = stdoutPipe[0], input = std::move(input),
                            complete = std::move(complete)]() mutable -> std::function<void()> {
    // With both directions in use the input goes from a thread of its own, so a program that writes
    // before it reads cannot block on a full pipe while we block on its input.
    std::thread writer;
    // The write end is closed even without input: that is how the program sees the end of its
    // standard input.
    auto feed = [writeEnd, input = std::move(input)] {
      if (input) WriteAll(writeEnd, *input);
      ::close(writeEnd);
    };
    // Without captured output there is nothing to drain meanwhile, so the waiter thread can do the
    // feeding itself.
    if (readEnd >= 0) writer = std::thread(std::move(feed));
    else feed();
    ProcessResult result;
    if (readEnd >= 0) {
      char buffer[4096];
      for (;;) {
        ssize_t got = ::read(readEnd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        // With 65,000 bytes kept, room is 536, so a read of 4096 adds only 536. Later reads add
        // nothing but still empty the pipe, so a talkative program does not block on it.
        std::size_t room = MaxOutput - std::min(MaxOutput, result.Output.size());
        result.Output.append(buffer, std::min(room, static_cast<std::size_t>(got)));
      }
      ::close(readEnd);
    }
    // Destroying a std::thread that is still joinable ends the process, so the join must come
    // before this function returns.
    if (writer.joinable()) writer.join();
    int status = 0;
    pid_t waited;
    do {
      waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    // A program that returns 3 gives 3, one killed by SIGKILL (9) gives 137, and a failed waitpid
    // gives -1.
    result.ExitCode = waited < 0 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return [complete = std::move(complete), result = std::move(result)]() mutable { complete(std::move(result)); };
  });
}

}  // namespace

// This is a plain function, not a coroutine, so exceptions from Spawn leave the call itself and do
// not arrive through the task.
async::Task<int> RunProcessAsync(std::vector<std::string> arguments, std::optional<std::string> input) {
  async::TaskCompletionSource<int> completion;
  Spawn(std::move(arguments), std::move(input), false,
        [completion](ProcessResult result) { completion.TrySetResult(result.ExitCode); });
  return completion.GetTask();
}

async::Task<ProcessResult> RunProcessForOutputAsync(std::vector<std::string> arguments,
                                                    std::optional<std::string> input) {
  async::TaskCompletionSource<ProcessResult> completion;
  Spawn(std::move(arguments), std::move(input), true,
        [completion](ProcessResult result) { completion.TrySetResult(std::move(result)); });
  return completion.GetTask();
}

}  // namespace tarvolin::platform::system
