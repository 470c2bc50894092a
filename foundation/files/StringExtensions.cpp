#include "foundation/files/StringExtensions.h"

#include "foundation/files/StreamExtentions.h"
#include "platform/io/MemoryStream.h"

namespace tarvolin::foundation::files {

platform::async::Task<std::shared_ptr<platform::io::Stream>> StringExtensions::ToStreamAsync(
    std::string stringData) {
  using Result = platform::async::Task<std::shared_ptr<platform::io::Stream>>;
  if (stringData.empty()) return Result::FromResult(nullptr);
  // A memory stream writes at once, so the text is in place before the task is handed out.
  std::shared_ptr<platform::io::Stream> stream = std::make_shared<platform::io::MemoryStream>();
  try {
    StreamExtentions::WriteString(*stream, stringData);
  } catch (...) {
    return Result::FromException(std::current_exception());
  }
  return Result::FromResult(std::move(stream));
}

}  // namespace tarvolin::foundation::files
