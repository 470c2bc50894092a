// The names a "generate unique name" collision option tries in turn, here and in the archive engine
// (a file extracted or packed beside one of the same name): "report (2).txt", "report (3).txt", ...
#pragma once

#include <string>

namespace tarvolin::platform::storage {

/// The n-th candidate of a unique name: "report (2).txt" for n = 2, a file keeping its extension; a
/// folder has none, so its number goes last ("run 13.Dec.2026 (2)").
std::string UniqueCandidate(const std::string& name, int n, bool isFolder = false);
/// How many candidates a "generate unique name" collision option tries before it gives up.
inline constexpr int kMaxUniqueCandidates = 10000;

}  // namespace tarvolin::platform::storage
