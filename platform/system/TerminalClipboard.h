// Puts clipboard text on the clipboard of the terminal the application runs in, with the OSC 52
// escape sequence, which terminals (also over SSH) turn into a copy on the user's own machine. The
// terminal presenter owns the terminal's output and registers this with its writer.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/system/IClipboard.h"

namespace tarvolin::platform::system {

class TerminalClipboard final : public IClipboard {
 public:
  /// `write` sends bytes to the terminal; called on the thread that sets the content.
  explicit TerminalClipboard(std::function<void(std::string_view)> write);

  /// Writes the package's text (packages without text are ignored).
  void SetContent(const DataPackage& content) override;

  /// The escape sequence that sets the clipboard to `text`. The text travels base64-encoded, so
  /// nothing in it can end the sequence or reach the terminal as a command.
  static std::string EscapeSequence(std::string_view text);

 private:
  std::function<void(std::string_view)> write_;
};

}  // namespace tarvolin::platform::system
