// The one way a size is written for a person: decimal units as the desktop's file chooser writes them
// ("353 bytes", "12.3 kB", "300.0 MB"), so the same file reads the same in the chooser, the recent
// list and the archive's entries.
#pragma once

#include <cstdint>
#include <string>

namespace tarvolin::foundation {

/// Below 1000 the count in bytes ("1 byte", "353 bytes"); above, one decimal of the largest decimal
/// unit (kB, MB, GB, TB, PB, EB) that keeps the number under 1000 once rounded.
std::string FormatByteSize(std::uint64_t bytes);

}  // namespace tarvolin::foundation
