// Rules about paths inside archives: how entry paths are normalised for listing and selection, which
// paths and link targets are safe to create under a destination, file extensions for the per-extension
// counts, and the order of the volumes of a multi-part archive. Pure functions, no I/O.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive/ArchiveEntry.h"

namespace tarvolin::platform::archive::detail {

/// The segments of a path, split at "/" and "\", without empty and "." segments.
std::vector<std::string> SplitSegments(std::string_view path);

/// The segments joined by "/" ("" for the archive's root), in one pass over the path.
std::string NormalizePath(std::string_view path);

/// Segments joined by "/".
std::string JoinSegments(const std::vector<std::string>& segments);

/// The segments of an entry path that may be created under a destination; nullopt for an absolute
/// path (leading separator or drive letter) or one with a ".." segment.
std::optional<std::vector<std::string>> SafeSegments(std::string_view path);

/// Whether a symbolic link at `linkSegments` (relative to the destination) with `target` stays inside
/// the destination: relative, and only leading ".." segments that do not climb above the destination.
bool IsSafeLinkTarget(const std::vector<std::string>& linkSegments, std::string_view target);

/// The longest entry path (in bytes) extraction accepts: the system's own path limit.
constexpr std::size_t kLongestEntryPath = 4096;

/// The entry name of a single compressed file called `name` opened as `fileType` (".gz"): the name
/// without that type when it ends in it (in any case), else the whole name; without a type, the name
/// without its last extension.
std::string RawEntryName(std::string name, std::string_view fileType);

/// Whether an input called `name`, opened as `fileType`, is read as an mtree manifest: its name says
/// so when it ends in one of the types the application opens; otherwise the given type decides.
bool ReadsAsManifest(std::string_view name, std::string_view fileType);

/// The lower-case extension of a file name with its dot (".txt"), or "" when it has none.
std::string ExtensionOf(std::string_view name);

/// Whether the entry at normalised `path` is chosen by `items` (the root chooses everything, a folder
/// chooses its subtree, a file itself).
bool IsSelected(const std::vector<ArchiveEntry>& items, const std::string& path);

/// The rank of a volume file name within its set: ".partN.rar" by N, ".rar" before ".r00", ".r01"...,
/// ".001", ".002"... by number, ".z01"... before ".zip". Names that follow none of these rank last.
std::size_t VolumeRank(std::string_view name);

}  // namespace tarvolin::platform::archive::detail
