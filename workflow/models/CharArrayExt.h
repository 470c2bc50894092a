// A slice of a character array: the characters from `start` up to, not including, `end`; a negative end
// counts from the end of the array. Bounds outside the array are an ArgumentOutOfRangeException.
#pragma once

#include <vector>

namespace tarvolin::workflow {

class CharArrayExt {
 public:
  /// A null `source` is an ArgumentNullException naming "source".
  static std::vector<char> Slice(const std::vector<char>* source, int start, int end);
};

}  // namespace tarvolin::workflow
