// Reads a form-encoded query ("a=1&b=two+words&c=%2F") into its name and value pairs, in order. It
// never fails: a leading "?" is skipped, a pair without "=" has an empty value, "+" is a blank, and a
// "%" not followed by two hexadecimal digits is kept as it is. Used for launch arguments, which come
// from outside the application.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvolin::platform {

struct WwwFormUrlDecoderEntry {
  std::string Name;
  std::string Value;
};

class WwwFormUrlDecoder {
 public:
  explicit WwwFormUrlDecoder(std::string_view query);

  const std::vector<WwwFormUrlDecoderEntry>& Entries() const { return entries_; }
  std::size_t Size() const { return entries_.size(); }
  /// The value of the first pair whose name equals `name` exactly; nullopt when none has it.
  std::optional<std::string> GetFirstValueByName(std::string_view name) const;

  /// Decodes one form-encoded component.
  static std::string Decode(std::string_view text);

 private:
  std::vector<WwwFormUrlDecoderEntry> entries_;
};

}  // namespace tarvolin::platform
