// Text in and out of byte streams, always UTF-8 when writing. Reading honours a byte-order mark
// (UTF-8, UTF-16 and UTF-32 in either byte order) and otherwise reads UTF-8; bytes that are not
// valid UTF-8 become U+FFFD. The Get forms dispose the stream when they are done, also on failure, so
// a file stream passed in gives its file back (releases its lock) by the time the text returns.
#pragma once

#include <memory>
#include <string>

#include "platform/async/Task.h"
#include "platform/io/Stream.h"

namespace tarvolin::foundation::files {

class StreamExtentions {
 public:
  /// Writes the UTF-8 bytes of `content` at the current position in one write (the length is not
  /// cut first), then moves to the start.
  static void WriteString(platform::io::Stream& stream, const std::string& content);
  /// The same with an asynchronous write; the move to the start follows the completed write.
  static platform::async::Task<> WriteStringAsync(std::shared_ptr<platform::io::Stream> stream,
                                                  std::string content);

  /// The text from the current position to the end; "" for a null stream. Disposes the stream.
  static std::string GetString(const std::shared_ptr<platform::io::Stream>& stream);
  /// The whole text, from the first byte whatever the position; "" for a null stream. Disposes the stream.
  static platform::async::Task<std::string> GetStringAsync(std::shared_ptr<platform::io::Stream> stream);

  /// A new memory stream holding `stringData`, at position 0; null for empty text.
  static platform::async::Task<std::shared_ptr<platform::io::Stream>> GetStream(std::string stringData);

  /// Decodes bytes as the readers above do (mark first, else UTF-8).
  static std::string DecodeText(const std::uint8_t* bytes, std::size_t count);
};

}  // namespace tarvolin::foundation::files
