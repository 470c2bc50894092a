// The outcome of opening one archive: the engine's status, the failure kind taken from the engine's
// password-callback error code, and the root of the archive tree when the archive could be read.
#pragma once

#include <cstdint>
#include <memory>

#include "workflow/models/Directory.h"
#include "workflow/models/ResultInfo.h"

namespace tarvolin::workflow {

class OpenArchiveResultInfo : public ResultInfo {
 public:
  /// The engine's error codes of its last failure.
  static constexpr std::int32_t EngineFailed = 0;
  static constexpr std::int32_t EngineMissingPassword = 1;
  static constexpr std::int32_t EngineBadPassword = 2;

  OpenArchiveResultInfo(platform::AsyncStatus status, std::int32_t engineErrorCode);

  const std::shared_ptr<Directory>& ResultDirectory() const { return resultDirectory_; }
  void SetResultDirectory(std::shared_ptr<Directory> root) { resultDirectory_ = std::move(root); }

 private:
  static workflow::ErrorType DetermineErrorType(std::int32_t engineErrorCode);

  std::shared_ptr<Directory> resultDirectory_;
};

}  // namespace tarvolin::workflow
