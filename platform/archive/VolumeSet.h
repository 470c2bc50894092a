// The volumes of a multi-part archive as they lie in a folder: given any one part ("split.z02",
// "vol.7z.001", "x.part3.rar", "data.tar.002"), the parts beside it that belong to the same archive, in
// volume order, and the parts that should be there but are not. The naming schemes are those the
// engine's volume ordering knows: ".z01"... with a last ".zip", ".partN.rar", ".rar" with ".r00"...,
// and ".001".... Reads the folder's names (and the end of a split ZIP's last part, which says how many
// parts there are); nothing else.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvolin::platform::archive {

struct VolumeSet {
  /// The parts found, in volume order; each a full path in the folder of the part asked about.
  std::vector<std::filesystem::path> Parts;
  /// The file names of the parts that are missing from the folder, in volume order.
  std::vector<std::string> Missing;
  /// The archive the parts make up, named without the volume suffix ("split.zip", "vol.7z", "x.rar",
  /// "data.tar").
  std::string ArchiveName;
  /// The scheme and the stem shared by the parts: two names of one archive have the same key.
  std::string Key;
};

/// Whether `name` (a file name or path) is named like a part of a multi-part archive: ".z01"...,
/// ".partN.rar", ".r00"..., ".001".... A plain ".zip" or ".rar" is not (it may be a whole archive).
bool IsVolumeName(std::string_view name);

/// The name of the archive whose volume `name` is ("vol.7z" for "vol.7z.001"); `name` itself (its last
/// segment) when it is no volume name.
std::string VolumeArchiveName(std::string_view name);

/// The set `file` belongs to, looked up in its folder. Empty when `file` is a whole archive: its name is
/// no volume name and no sibling parts exist (a ".zip" or ".rar" without ".z01" or ".r00"), or it is
/// the only part and nothing says more are missing.
std::optional<VolumeSet> FindVolumeSet(const std::filesystem::path& file);

}  // namespace tarvolin::platform::archive
