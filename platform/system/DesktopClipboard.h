// Puts clipboard text on the desktop's clipboard through the session's clipboard program (wl-copy
// under Wayland, xclip or xsel under X11), for a user who runs the application inside a graphical
// session. Optional: CreateIfAvailable() gives nothing outside such a session.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/async/Task.h"
#include "platform/system/IClipboard.h"

namespace tarvolin::platform::system {

class DesktopClipboard final : public IClipboard {
 public:
  /// `command` is the program's path and its arguments; it reads the text from standard input.
  explicit DesktopClipboard(std::vector<std::string> command);

  /// A clipboard for this session, or null when there is no display or no clipboard program.
  static std::shared_ptr<DesktopClipboard> CreateIfAvailable();

  /// Starts the program with the package's text and returns at once (packages without text are
  /// ignored); its failures are dropped, as the terminal's clipboard gets the text too.
  void SetContent(const DataPackage& content) override;
  /// Runs the program with `text`; completes on a waiter thread with its exit code.
  async::Task<int> CopyAsync(const std::string& text) const;

 private:
  std::vector<std::string> command_;
};

}  // namespace tarvolin::platform::system
