// The engine's classification of the last failure of an archive run, as callers read it after a run
// ended with an error: a plain failure, a password that was not given, or a password that was wrong.
// NONE stands for "no failure since the code was last reset"; every run resets it when it starts.
#pragma once

#include <cstdint>

namespace tarvolin::platform::archive {

enum class ArchiveError : std::int32_t {
  FAILED = 0,
  MISSING_PASSWORD = 1,
  BAD_PASSWORD = 2,
  NONE = 3,
};

}  // namespace tarvolin::platform::archive
