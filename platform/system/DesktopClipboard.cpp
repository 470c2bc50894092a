/*
 * Picks a clipboard program by the session's environment variables and hands it text through
 * RunProcessAsync. Storage items in a package are not passed on.
 */
#include "platform/system/DesktopClipboard.h"

#include <cstdlib>

#include "platform/system/ProcessRunner.h"

namespace tarvolin::platform::system {

namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  // A variable that is set but empty counts as unset.
  return value && *value;
}

}  // namespace

DesktopClipboard::DesktopClipboard(std::vector<std::string> command) : command_(std::move(command)) {}

std::shared_ptr<DesktopClipboard> DesktopClipboard::CreateIfAvailable() {
  // Wayland goes first, so a session with both variables set prefers wl-copy and falls back to the
  // X11 programs when it is not found.
  if (IsSet("WAYLAND_DISPLAY")) {
    if (auto program = FindProgram("wl-copy"); !program.empty())
      return std::make_shared<DesktopClipboard>(std::vector<std::string>{program});
  }
  if (IsSet("DISPLAY")) {
    if (auto program = FindProgram("xclip"); !program.empty())
      return std::make_shared<DesktopClipboard>(std::vector<std::string>{program, "-selection", "clipboard", "-in"});
    if (auto program = FindProgram("xsel"); !program.empty())
      return std::make_shared<DesktopClipboard>(std::vector<std::string>{program, "--clipboard", "--input"});
  }
  return nullptr;
}

void DesktopClipboard::SetContent(const DataPackage& content) {
  if (!content.HasText()) return;
  // The task is discarded, so the exit code goes unread; the catch covers a failure to start.
  try {
    (void)CopyAsync(content.GetText());
  } catch (...) {
  }
}

async::Task<int> DesktopClipboard::CopyAsync(const std::string& text) const {
  return RunProcessAsync(command_, text);
}

}  // namespace tarvolin::platform::system
