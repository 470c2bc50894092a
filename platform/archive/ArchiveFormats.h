// The archive formats the engine reads and writes, in one table: for each format its extension, the
// label the packing page shows for it, what holds the entries and what compresses them, whether the
// application opens it and where the packing page lists it. Everything that names formats reads this
// table: the factory's read and write lists and write options, the packer (which writer to set up),
// the reader (which of libarchive's readers and decoders to enable) and the packing page's list.
// It knows nothing of libarchive: the packer and the reader map its containers and compressions to
// libarchive's calls, so the application, which never links libarchive, can read it too.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace tarvolin::platform::archive {

/// What holds the entries. The reader enables the containers' readers in this order: libarchive gives
/// a tie between two bids to the reader enabled first.
enum class Container { Zip, SevenZip, Iso9660, Tar, Cpio, Ar, Rar, Mtree };

/// What compresses the container, enabled by the reader in this order (as above).
enum class Compression { None, Zstd, Compress, Gzip, Bzip2, Xz, Lzma, Lzip, Lzop, Lz4 };

struct ArchiveFormat {
  std::string_view Extension;  // with its dot, as the format's files are named: ".gz"
  std::string_view Label;      // as the packing page lists it; empty for a format that is only read
  Container Holds;
  Compression CompressedWith;
  bool Opens;  // one of the types the application opens (ArchiveFactory::ReadExtensions())
  int Place;   // its place in the packing page's list of formats, from 1; 0 where it is not written

  bool Writes() const { return Place > 0; }
};

/// Every format, the types the application opens first and in the order it lists them. Every row is
/// read when met, recognised by content; the rows that the application does not open are compressions
/// that common tools put around a tar.
std::span<const ArchiveFormat> ArchiveFormats();

/// The row of exactly that extension (".gz"), or null.
const ArchiveFormat* FindArchiveFormat(std::string_view extension);

/// The formats written, in the packing page's order.
std::vector<const ArchiveFormat*> WrittenArchiveFormats();

}  // namespace tarvolin::platform::archive
