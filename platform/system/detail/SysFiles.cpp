/*
 * Reads a small text file in one bounded read and trims the result.
 */
#include "platform/system/detail/SysFiles.h"

#include <fstream>

namespace tarvolin::platform::system::detail {

std::string TrimLine(std::string text) {
  constexpr const char* blanks = " \t\r\n";
  auto last = text.find_last_not_of(blanks);
  if (last == std::string::npos) return {};
  // The tail goes first: "\t42 \n" becomes "\t42", then "42". The early return guarantees a
  // non-blank character for the second search.
  text.erase(last + 1);
  text.erase(0, text.find_first_not_of(blanks));
  return text;
}

std::string ReadTrimmedFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string text(64 * 1024, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A short read sets the stream's fail bit, but gcount still tells how much arrived.
  text.resize(static_cast<std::size_t>(in.gcount()));
  return TrimLine(std::move(text));
}

}  // namespace tarvolin::platform::system::detail
