/*
 * Runs the desktop opener with one target as its sole argument and turns the exit code into a
 * bool; folders and URIs share the same private coroutine.
 */
#include "platform/system/XdgLauncher.h"

#include <vector>

#include "platform/system/ProcessRunner.h"

namespace tarvolin::platform::system {

XdgLauncher::XdgLauncher(std::string program) : program_(std::move(program)) {}

std::shared_ptr<XdgLauncher> XdgLauncher::CreateIfAvailable() {
  auto program = FindProgram("xdg-open");
  return program.empty() ? nullptr : std::make_shared<XdgLauncher>(std::move(program));
}

async::Task<bool> XdgLauncher::LaunchFolderAsync(const std::filesystem::path& folder) {
  return Open(folder.string());
}

async::Task<bool> XdgLauncher::LaunchUriAsync(const std::string& uri) { return Open(uri); }

// Takes the string by value so that the coroutine owns it and doesn't depend on the caller's
// argument staying alive.
async::Task<bool> XdgLauncher::Open(std::string target) {
  std::vector<std::string> arguments;
  arguments.push_back(program_);
  arguments.push_back(std::move(target));
  auto run = RunProcessAsync(std::move(arguments));
  int code = co_await run.ConfigureAwait(false);
  co_return code == 0;
}

}  // namespace tarvolin::platform::system
