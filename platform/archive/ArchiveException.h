// The failure an engine run ends with: a message, an HRESULT (0x80070070 for a full disk, 0x80131505
// and 0x8007000E for the engine's limits on time without progress and on memory, 0x80004005 for
// password failures and other engine failures) and the engine's own ArchiveError code. Password
// failures carry exactly "BAD_PASSWORD" or "MISSING_PASSWORD" as their message.
#pragma once

#include <string>

#include "platform/archive/ArchiveError.h"
#include "platform/core/Exceptions.h"

namespace tarvolin::platform::archive {

class ArchiveException : public Exception {
 public:
  ArchiveException(const std::string& message, ArchiveError code, std::int32_t hresult = hresult::Fail)
      : Exception(message, hresult), code_(code) {}
  ArchiveError Code() const noexcept { return code_; }

  static ArchiveException BadPassword() { return {"BAD_PASSWORD", ArchiveError::BAD_PASSWORD}; }
  static ArchiveException MissingPassword() { return {"MISSING_PASSWORD", ArchiveError::MISSING_PASSWORD}; }
  static ArchiveException DiskFull(const std::string& message) {
    return {message, ArchiveError::FAILED, hresult::DiskFull};
  }
  static ArchiveException Failed(const std::string& message) { return {message, ArchiveError::FAILED}; }
  /// The run was stopped at one of the engine's limits; the message says which. Time: the engine went
  /// on for too long without any progress (hresult::Timeout). Memory: the archive needs more memory
  /// than the engine may use (hresult::OutOfMemory).
  static ArchiveException TimeLimit(const std::string& message) {
    return {message, ArchiveError::FAILED, hresult::Timeout};
  }
  static ArchiveException MemoryLimit(const std::string& message) {
    return {message, ArchiveError::FAILED, hresult::OutOfMemory};
  }
  /// The archive (its data or its list of entries) is encrypted with a method the engine cannot decrypt:
  /// no password would help, and the archive is not damaged.
  static ArchiveException UnreadableEncryption() { return Failed(kUnreadableEncryptionMessage); }
  static constexpr const char* kUnreadableEncryptionMessage =
      "The archive is encrypted in a way this application cannot read.";
  /// A volume of a GNU multi-volume tar set (tar -M): its continuation entries hold the rest of a file
  /// begun in another volume, which this application does not join.
  static ArchiveException GnuMultiVolume() { return Failed(kGnuMultiVolumeMessage); }
  static constexpr const char* kGnuMultiVolumeMessage =
      "The archive is a volume of a GNU multi-volume tar set, which this application cannot join.";
  /// An open whose listing would take more of the application's memory than it may (see
  /// EngineWorker::ListingLimit).
  static constexpr const char* kListingTooLargeMessage =
      "The archive lists more entries than this computer can hold: listing them would take more memory than "
      "Tarvolin may use for one archive.";

 private:
  ArchiveError code_;
};

}  // namespace tarvolin::platform::archive
