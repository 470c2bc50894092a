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
};

}  // namespace tarvolin::workflow
