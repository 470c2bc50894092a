// LogRequestState: one delivery attempt of one stored error record. It hands the record out in parts
// of at most ErrorPartSize bytes, in file order, under one request id that the service uses to put
// the parts together; a later attempt makes a new state and so a new request id. Used by one
// delivery chain at a time, without a lock.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Guid.h"

namespace tarvolin::foundation::logging {

class LogRequestState {
 public:
  static constexpr std::int32_t ErrorPartSize = 16384;

  LogRequestState(platform::Guid fileId, std::vector<std::uint8_t> errorContent);

  /// The next part (empty once everything was handed out, and for an empty record).
  std::vector<std::uint8_t> GetNextPart();
  /// True once every byte was handed out.
  bool PartsEnded() const noexcept { return static_cast<std::size_t>(position) >= content.size(); }

  /// The whole record.
  const std::vector<std::uint8_t>& Content() const noexcept { return content; }
  const platform::Guid& RequestId() const noexcept { return requestId_; }
  const platform::Guid& FileId() const noexcept { return fileId_; }

 private:
  std::vector<std::uint8_t> content;
  std::int32_t position = 0;
  platform::Guid requestId_;
  platform::Guid fileId_;
};

}  // namespace tarvolin::foundation::logging
