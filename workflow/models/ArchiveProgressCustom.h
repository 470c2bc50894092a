// A progress report of the engine, copied out of the engine's own objects: the entry being processed,
// how far along the entries are, and how far along the bytes of the current file are.
#pragma once

#include <cstdint>

#include "workflow/models/ArchiveEntryCustom.h"

namespace tarvolin::workflow {

struct RationalCustom {
  std::uint64_t Denominator = 0;
  std::uint64_t Numerator = 0;
  double Ratio = 0.0;
};

struct ArchiveProgressCustom {
  ArchiveEntryCustom Entry;
  RationalCustom EntryProgress;
  RationalCustom FileBytesProgress;
  /// The bytes of the whole run done (written while unpacking, read while packing) against its total;
  /// short of the total until the run has ended. A denominator of 0 means the total is not known.
  RationalCustom BytesProgress;
};

}  // namespace tarvolin::workflow
