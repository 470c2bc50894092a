// MD5Calculator: the lower-case hexadecimal MD5 of a text's UTF-8 bytes, used where a stable short
// name is needed for a long key.
#pragma once

#include <string>
#include <string_view>

namespace tarvolin::foundation::hashing {

class MD5Calculator {
 public:
  MD5Calculator() = delete;
  /// 32 lower-case hexadecimal digits.
  static std::string GetMD5Hash(std::string_view text);
};

}  // namespace tarvolin::foundation::hashing
