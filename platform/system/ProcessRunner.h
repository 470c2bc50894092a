// Runs a helper program of the desktop (notify-send, xdg-open, a clipboard tool) without a shell, so no
// text handed to it is ever read as shell syntax. The program runs on its own; a small waiter thread
// collects its exit status, so neither the caller nor the thread pool blocks on it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/async/Task.h"

namespace tarvolin::platform::system {

/// The full path of `name` found on PATH (or `name` itself when it holds a '/' and is executable);
/// empty when there is none.
std::string FindProgram(const std::string& name);

/// What a finished program left: its exit code (128 + signal number for a killed program) and, when
/// asked for, what it wrote to standard output.
struct ProcessResult {
  int ExitCode = -1;
  std::string Output;
};

/// Starts `arguments[0]` with `arguments`, standard output and error going nowhere, and feeds `input`
/// to its standard input when given (otherwise standard input is empty). The program gets default
/// signal handling and no descriptor of this process but the three standard ones. The task completes
/// on the waiter thread with the exit code; the call fails with an IOException when the program cannot
/// be started.
async::Task<int> RunProcessAsync(std::vector<std::string> arguments, std::optional<std::string> input = {});

/// As RunProcessAsync, and keeps what the program writes to standard output (up to 64 KiB). The task
/// completes once the program has exited and closed its output, so it suits programs that do not
/// leave a background child holding it.
async::Task<ProcessResult> RunProcessForOutputAsync(std::vector<std::string> arguments,
                                                    std::optional<std::string> input = {});

}  // namespace tarvolin::platform::system
