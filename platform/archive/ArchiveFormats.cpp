#include "platform/archive/ArchiveFormats.h"

#include <algorithm>
#include <array>

namespace tarvolin::platform::archive {

namespace {

using enum Container;
using enum Compression;

// clang-format off
constexpr std::array<ArchiveFormat, 16> kFormats{{
    // extension  label               holds     compressed with  opens  place on the packing page
    {".zip",      "ZIP (.zip)",       Zip,      None,            true,  1},
    {".iso",      "ISO (.iso)",       Iso9660,  None,            true,  6},
    {".gz",       "Tar-Gzip (.gz)",   Tar,      Gzip,            true,  2},
    {".7z",       "7zip (.7z)",       SevenZip, None,            true,  4},
    {".xz",       "XZ (.xz)",         Tar,      Xz,              true,  5},
    {".lzma",     "LZMA (.lzma)",     Tar,      Lzma,            true,  7},
    {".bz2",      "Tar-Bzip2 (.bz2)", Tar,      Bzip2,           true,  3},
    {".lzip",     "LZIP (.lzip)",     Tar,      Lzip,            true,  10},
    {".lzop",     "LZOP (.lzop)",     Tar,      Lzop,            true,  11},
    {".lz4",      "LZ4 (.lz4)",       Tar,      Lz4,             true,  12},
    {".cpio",     "CPIO (.cpio)",     Cpio,     None,            true,  8},
    {".ar",       "AR (.ar)",         Ar,       None,            true,  9},
    // A manifest: entries without their data. Its reader takes almost any text for a list of entries,
    // so it is enabled only for an input named (or opened as) ".mtree".
    {".mtree",    "",                 Mtree,    None,            true,  0},
    // RAR4 and RAR5.
    {".rar",      "",                 Rar,      None,            true,  0},
    {".tar.zst",  "",                 Tar,      Zstd,            false, 0},
    {".tar.Z",    "",                 Tar,      Compress,        false, 0},
}};
// clang-format on

}  // namespace

std::span<const ArchiveFormat> ArchiveFormats() { return kFormats; }

const ArchiveFormat* FindArchiveFormat(std::string_view extension) {
  auto found = std::find_if(kFormats.begin(), kFormats.end(),
                            [&](const ArchiveFormat& format) { return format.Extension == extension; });
  return found != kFormats.end() ? &*found : nullptr;
}

std::vector<const ArchiveFormat*> WrittenArchiveFormats() {
  std::vector<const ArchiveFormat*> written;
  for (const auto& format : kFormats)
    if (format.Writes()) written.push_back(&format);
  std::sort(written.begin(), written.end(),
            [](const ArchiveFormat* x, const ArchiveFormat* y) { return x->Place < y->Place; });
  return written;
}

}  // namespace tarvolin::platform::archive
