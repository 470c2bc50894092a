/*
 * Decides whether files handed to the application are to be unpacked, by name first and by content
 * only when the name says nothing. OpensForUnpacking judges a single file against the suffix
 * table, then as a volume name, then by its first bytes. ArePartsOfOneArchive judges a selection
 * by the volume sets its files belong to. App::RouteFiles chooses between the two by the number of
 * files, and App::IsArchiveType searches the same table.
 */
#include "app/ArchiveRouting.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string_view>

#include "platform/archive/VolumeSet.h"

namespace tarvolin::app {

namespace {

namespace fs = std::filesystem;

// Names are lowered before each comparison, so the tables here must be written in lower case. The
// cast keeps bytes of non-ASCII names from reaching tolower as negative values.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Extensions that say nothing about what a file holds: its first bytes decide.
bool IsSilentExtension(const std::string& extension) {
  static const std::vector<std::string> silent{"", ".bin", ".dat", ".data", ".tmp", ".download", ".part", ".crdownload"};
  return std::find(silent.begin(), silent.end(), extension) != silent.end();
}

}  // namespace

// Built on the first call and kept for the rest of the program, so the reference stays valid. A
// suffix may appear twice with different MIME types, as ".bz2" does; the lookups ask whether some
// row matches, so the order of rows doesn't affect them.
const std::vector<RoutedType>& UnpackingTypes() {
  // The fourteen formats, their compressed tars and the aliases the shared MIME database gives them.
  static const std::vector<RoutedType> types{
      {".zip", "application/zip"},
      {".zipx", "application/zip"},
      {".iso", "application/x-cd-image"},
      {".iso9660", "application/x-cd-image"},
      {".gz", "application/gzip"},
      {".tgz", "application/x-compressed-tar"},
      {".tar.gz", "application/x-compressed-tar"},
      {".7z", "application/x-7z-compressed"},
      {".7z.001", "application/x-7z-compressed"},
      {".xz", "application/x-xz"},
      {".txz", "application/x-xz-compressed-tar"},
      {".tar.xz", "application/x-xz-compressed-tar"},
      {".lzma", "application/x-lzma"},
      {".tlz", "application/x-lzma-compressed-tar"},
      {".tar.lzma", "application/x-lzma-compressed-tar"},
      {".bz2", "application/x-bzip"},
      {".bz2", "application/x-bzip2"},
      {".bz", "application/x-bzip"},
      {".tbz", "application/x-bzip-compressed-tar"},
      {".tbz2", "application/x-bzip-compressed-tar"},
      {".tb2", "application/x-bzip-compressed-tar"},
      {".tar.bz2", "application/x-bzip-compressed-tar"},
      {".tar.bz", "application/x-bzip-compressed-tar"},
      {".lzip", "application/x-lzip"},
      {".lz", "application/x-lzip"},
      {".tar.lz", "application/x-lzip-compressed-tar"},
      {".lzop", "application/x-lzop"},
      {".lzo", "application/x-lzop"},
      {".tzo", "application/x-tzo"},
      {".tar.lzo", "application/x-tzo"},
      {".lz4", "application/x-lz4"},
      {".tar.lz4", "application/x-lz4-compressed-tar"},
      {".zst", "application/zstd"},
      {".tzst", "application/x-zstd-compressed-tar"},
      {".tar.zst", "application/x-zstd-compressed-tar"},
      {".z", "application/x-compress"},
      {".taz", "application/x-tarz"},
      {".tz", "application/x-tarz"},
      {".tar.z", "application/x-tarz"},
      {".cpio", "application/x-cpio"},
      {".ar", "application/x-archive"},
      {".a", "application/x-archive"},
      {".mtree", "application/x-mtree"},
      {".rar", "application/vnd.rar"},
      {".rar", "application/x-rar"},
      {".tar", "application/x-tar"},
      {".gtar", "application/x-tar"},
      {".gem", "application/x-tar"},
      // Parts of multi-part archives whose names no format claims (".z01", ".r00", ".001"...).
      {".z01", "application/x-archive-part"},
      {".r00", "application/x-archive-part"},
      {".001", "application/x-archive-part"},
  };
  return types;
}

bool HasArchiveSignature(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  constexpr std::size_t kIsoMark = 32769;  // "CD001" of the first volume descriptor
  // Large enough for the farthest mark: 32769 + 5 = 32774 bytes. A shorter file makes the read
  // fail, but gcount still tells how much arrived, and the buffer is cut to that.
  std::string head(kIsoMark + 5, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  // The length is checked first, as substr throws for an offset past the end. A file of 100 bytes
  // thus simply has no match at 257.
  auto at = [&head](std::size_t offset, std::string_view magic) {
    return head.size() >= offset + magic.size() && std::string_view(head).substr(offset, magic.size()) == magic;
  };
  using namespace std::string_view_literals;
  // The sv suffix keeps zero bytes inside a signature, where a plain C string would stop. One
  // literal is split in two because a hex escape would otherwise swallow the digit after it.
  static const std::string_view starts[] = {
      "PK\x03\x04"sv, "PK\x05\x06"sv, "PK\x07\x08"sv,  // ZIP, an empty one, the first part of a split one
      "7z\xBC\xAF\x27\x1C"sv, "Rar!\x1A\x07"sv, "\x1F\x8B"sv, "\xFD" "7zXZ\x00"sv, "LZIP"sv,
      "\x89LZO\x00\r\n\x1A\n"sv, "\x04\x22\x4D\x18"sv, "\x02\x21\x4C\x18"sv, "\x28\xB5\x2F\xFD"sv,
      "\x1F\x9D"sv, "070707"sv, "070701"sv, "070702"sv, "\xC7\x71"sv, "\x71\xC7"sv, "!<arch>\n"sv, "#mtree"sv,
  };
  for (auto magic : starts)
    if (at(0, magic)) return true;
  // The digit is required so that text such as "BZhello" is not taken for an archive.
  if (at(0, "BZh") && head.size() > 3 && head[3] >= '1' && head[3] <= '9') return true;
  if (at(0, "\x5D\x00\x00"sv)) return true;  // lzma's usual properties and dictionary size
  return at(257, "ustar") || at(kIsoMark, "CD001");
}

bool OpensForUnpacking(const fs::path& file) {
  // The name must be longer than the suffix, so a file called just ".zip" doesn't match the table.
  // The library gives such a name no extension, so its content decides below.
  std::string name = Lower(file.filename().string());
  for (const auto& type : UnpackingTypes())
    if (name.size() > type.Suffix.size() && name.ends_with(type.Suffix)) return true;
  if (platform::archive::IsVolumeName(name)) return true;
  // The file is read only for a silent extension: "backup.BIN" is opened and checked, "photo.jpg"
  // is turned down unread.
  return IsSilentExtension(Lower(file.extension().string())) && HasArchiveSignature(file);
}

// Each file is looked up by itself and its set compared with the first one's, both in parts and in
// missing parts. The selection needn't include every part, but one file without a set, or with
// another set, makes the answer false.
bool ArePartsOfOneArchive(const std::vector<fs::path>& files) {
  if (files.size() < 2) return false;
  std::optional<platform::archive::VolumeSet> first;
  for (const auto& file : files) {
    auto set = platform::archive::FindVolumeSet(file);
    if (!set) return false;
    if (first && (set->Parts != first->Parts || set->Missing != first->Missing)) return false;
    if (!first) first = std::move(set);
  }
  return true;
}

}  // namespace tarvolin::app
