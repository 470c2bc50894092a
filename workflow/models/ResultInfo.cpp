/*
 * Builds a run's outcome by sorting the engine's failure into an ErrorType, first by its HRESULT
 * and then by its message text.
 */
#include "workflow/models/ResultInfo.h"

#include "platform/archive/ArchiveException.h"
#include "platform/core/Exceptions.h"

namespace tarvolin::workflow {

ResultInfo::ResultInfo(platform::AsyncStatus status, const std::exception_ptr& error, const std::string& message,
                       std::size_t skippedEntries)
    : status_(status), error_(DetermineErrorType(error, message)), skippedEntries_(skippedEntries) {}

ResultInfo::ResultInfo(platform::AsyncStatus status, const std::exception_ptr& error, const std::string& message,
                       std::size_t skippedEntries, Placement placement)
    : ResultInfo(status, error, message, skippedEntries) {
  // A delegating constructor cannot initialize members as well, so the placement is assigned
  // afterwards.
  placement_ = std::move(placement);
}

ErrorType ResultInfo::DetermineErrorType(const std::exception_ptr& error, const std::string& message) {
  // Without an exception the message is ignored, even if it names a password problem.
  if (!error) return ErrorType::None;
  auto hresult = platform::HResultOf(error);
  if (hresult == HResultForNotEnoughSpaceOnDiskError) return ErrorType::NotEnoughSpaceOnDisk;
  if (hresult == platform::hresult::Timeout) return ErrorType::EngineTimeLimit;
  if (hresult == platform::hresult::OutOfMemory) return ErrorType::EngineMemoryLimit;
  // The two archive messages decide under whatever code remains, so they come before the password
  // check.
  if (message == platform::archive::ArchiveException::kUnreadableEncryptionMessage) return ErrorType::UnreadableEncryption;
  if (message == platform::archive::ArchiveException::kGnuMultiVolumeMessage) return ErrorType::GnuMultiVolume;
  // The password texts count only together with this code; another message under it ends as
  // Unknown.
  if (hresult == HResultForPasswordError) {
    if (message == messageBadPassword) return ErrorType::BadEnteredPassword;
    if (message == messageMissingPassword) return ErrorType::CancelEnteringPassword;
  }
  return ErrorType::Unknown;
}

}  // namespace tarvolin::workflow
