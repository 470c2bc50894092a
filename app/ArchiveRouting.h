// Which opened files go to the unpacking page: the names (and their MIME types, which the desktop entry
// lists) of the fourteen archive formats and their common aliases, the parts of multi-part archives,
// and, for a name that says nothing about its format, the archive's first bytes. Everything else opened
// goes to the packing page. Reads at most the first 32 KiB of one file; never opens an archive.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarvolin::app {

struct RoutedType {
  /// The end of the file name, lower case, with its dot (".tar.zst", ".tzst", ".7z.001").
  std::string Suffix;
  /// The MIME type the desktop gives such a file.
  std::string MimeType;
};

/// Every name ending and MIME type routed to the unpacking page (one ending may carry two MIME types).
const std::vector<RoutedType>& UnpackingTypes();

/// Whether one file opened alone is unpacked: by the end of its name (any case), as a part of a
/// multi-part archive, or, when its name has no extension or one that names no format (".bin",
/// ".dat"...), by an archive signature at its start.
bool OpensForUnpacking(const std::filesystem::path& file);

/// Whether the files are all parts of one multi-part archive in one folder.
bool ArePartsOfOneArchive(const std::vector<std::filesystem::path>& files);

/// Whether the file starts as an archive or compressed file the engine reads (ZIP, 7z, RAR, gzip, xz,
/// bzip2, lzma, lzip, lzop, lz4, zstd, compress, cpio, ar, tar, ISO 9660, mtree).
bool HasArchiveSignature(const std::filesystem::path& file);

}  // namespace tarvolin::app
