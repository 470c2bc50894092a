/*
 * Turns the engine's error code into an ErrorType and stores it with the status through the base
 * class's setters.
 */
#include "workflow/models/OpenArchiveResultInfo.h"

namespace tarvolin::workflow {

OpenArchiveResultInfo::OpenArchiveResultInfo(platform::AsyncStatus status, std::int32_t engineErrorCode) {
  SetStatus(status);
  SetError(DetermineErrorType(engineErrorCode));
}

ErrorType OpenArchiveResultInfo::DetermineErrorType(std::int32_t engineErrorCode) {
  switch (engineErrorCode) {
    case EngineFailed:
      return ErrorType::Unknown;
    case EngineMissingPassword:
      return ErrorType::CancelEnteringPassword;
    case EngineBadPassword:
      return ErrorType::BadEnteredPassword;
    default:
      // Other codes count as no error; 0 is not among them, it means an unknown failure.
      return ErrorType::None;
  }
}

}  // namespace tarvolin::workflow
