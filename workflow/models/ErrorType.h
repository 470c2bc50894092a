// Why a pack, unpack or open run failed, as far as the application tells failures apart.
#pragma once

#include <cstdint>

namespace tarvolin::workflow {

enum class ErrorType : std::int32_t {
  None = 0,
  Unknown = 1,
  NotEnoughSpaceOnDisk = 2,
  CancelEnteringPassword = 3,
  BadEnteredPassword = 4,
  /// Encrypted in a way the engine cannot decrypt: no password helps, and the archive is not damaged.
  UnreadableEncryption = 5,
  /// The engine stopped the run at one of its limits: no progress for too long, or more memory than
  /// it may use.
  EngineTimeLimit = 6,
  EngineMemoryLimit = 7,
  /// A volume of a GNU multi-volume tar set, which the engine cannot join.
  GnuMultiVolume = 8,
};

}  // namespace tarvolin::workflow
