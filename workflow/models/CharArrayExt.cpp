/*
 * Turns a start and a possibly negative end into checked bounds, then copies that range into a new
 * vector.
 */
#include "workflow/models/CharArrayExt.h"

#include "platform/core/Exceptions.h"

namespace tarvolin::workflow {

std::vector<char> CharArrayExt::Slice(const std::vector<char>* source, int start, int end) {
  if (source == nullptr) throw platform::ArgumentNullException("source");
  auto length = static_cast<long long>(source->size());
  // With 5 characters, start 1 and end -1 give last = 4, copying indexes 1 to 3.
  long long last = end < 0 ? end + length : end;
  if (start < 0 || start > length) throw platform::ArgumentOutOfRangeException("start");
  if (last < start || last > length) throw platform::ArgumentOutOfRangeException("end");
  return std::vector<char>(source->begin() + start, source->begin() + last);
}

}  // namespace tarvolin::workflow
