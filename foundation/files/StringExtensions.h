// Text to stream: the online services hand template text to code that reads streams.
#pragma once

#include <memory>
#include <string>

#include "platform/async/Task.h"
#include "platform/io/Stream.h"

namespace tarvolin::foundation::files {

class StringExtensions {
 public:
  /// A new memory stream holding the UTF-8 bytes of `stringData` (no byte-order mark) at position 0,
  /// still open (the caller disposes it); null for empty text.
  static platform::async::Task<std::shared_ptr<platform::io::Stream>> ToStreamAsync(std::string stringData);
};

}  // namespace tarvolin::foundation::files
