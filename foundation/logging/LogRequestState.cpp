/*
 * Copies the record out slice by slice, with position as the only progress kept, so starting over
 * takes a new state.
 */
#include "foundation/logging/LogRequestState.h"

#include <algorithm>

namespace tarvolin::foundation::logging {

LogRequestState::LogRequestState(platform::Guid fileId, std::vector<std::uint8_t> errorContent)
    : content(std::move(errorContent)), requestId_(platform::Guid::NewGuid()), fileId_(fileId) {}

std::vector<std::uint8_t> LogRequestState::GetNextPart() {
  const std::size_t start = std::min(static_cast<std::size_t>(position), content.size());
  // A 40000-byte record gives parts of 16384, 16384 and 7232 bytes; after that the count is 0 and
  // position stays put.
  const std::size_t count = std::min<std::size_t>(ErrorPartSize, content.size() - start);
  std::vector<std::uint8_t> part(content.begin() + static_cast<std::ptrdiff_t>(start),
                                 content.begin() + static_cast<std::ptrdiff_t>(start + count));
  position += static_cast<std::int32_t>(count);
  return part;
}

}  // namespace tarvolin::foundation::logging
