// A progress report of an engine run: the entry being processed, how far the run is through its
// entries, and how far it is through the bytes of that entry (for opening: through the archive's
// bytes). A denominator of 0 means "not known"; its ratio is then 0.
#pragma once

#include <cstdint>

#include "platform/archive/ArchiveEntry.h"

namespace tarvolin::platform::archive {

struct Rational {
  std::uint64_t Numerator = 0;
  std::uint64_t Denominator = 0;
  double Ratio = 0.0;

  static Rational Of(std::uint64_t numerator, std::uint64_t denominator) {
    return {numerator, denominator,
            denominator == 0 ? 0.0 : static_cast<double>(numerator) / static_cast<double>(denominator)};
  }
};

struct ArchiveProgress {
  ArchiveEntry Entry;
  Rational EntryProgress;
  Rational FileBytesProgress;
};

}  // namespace tarvolin::platform::archive
