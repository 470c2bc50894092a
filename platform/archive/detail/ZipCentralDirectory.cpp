/*
 * Locates the end record in the last volume's tail, gathers the central directory into one buffer
 * even when it runs across volumes, then walks its entries. A single walker does this parsing and
 * hands qualifying entries to a callback; the two public functions differ only in what their
 * callback collects. Nothing is kept between calls, so each one reads the volumes again.
 */
#include "platform/archive/detail/ZipCentralDirectory.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>

namespace tarvolin::platform::archive::detail {

namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kEntrySignature = 0x02014b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kLongestComment = 0xffff;
constexpr std::uint64_t kLargestDirectory = 64u << 20;  // far above any real directory; bounds memory
constexpr unsigned kUnixHost = 3;
constexpr std::uint32_t kEncryptedFlag = 1;  // bit 0 of the general purpose flags

// Works from the highest byte down, so the bytes 02 01 give 0x0102. The result holds at most four
// bytes.
std::uint32_t Le(const unsigned char* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// ReadAt may deliver less than asked, so this repeats until the buffer is full; a read of zero
// bytes before then is a failure.
bool ReadFully(IArchiveInput& input, std::uint64_t offset, unsigned char* buffer, std::size_t size) {
  while (size > 0) {
    std::size_t n = input.ReadAt(offset, buffer, size);
    if (n == 0) return false;
    offset += n;
    buffer += n;
    size -= n;
  }
  return true;
}

/// Calls `each(name, mode, encrypted)` for every entry of the central directory written on Unix; false
/// when the volumes hold no readable central directory.
template <typename Each>
bool ForEachUnixEntry(const std::vector<std::shared_ptr<IArchiveInput>>& volumes, Each&& each) {
  if (volumes.empty()) return false;
  try {
    IArchiveInput& last = *volumes.back();
    std::uint64_t size = last.Size();
    if (size < kEndSize) return false;
    // The archive comment follows the 22-byte end record, so the record starts within the last
    // 65,557 bytes.
    std::size_t tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(size, kEndSize + kLongestComment));
    std::vector<unsigned char> tail(tailSize);
    if (!ReadFully(last, size - tailSize, tail.data(), tailSize)) return false;
    std::size_t end = std::string::npos;
    // Searches backwards, so the match nearest the end wins. With a 22-byte tail, i starts at 1
    // and only position 0 is tried.
    for (std::size_t i = tailSize - kEndSize + 1; i-- > 0;)
      if (Le(&tail[i], 4) == kEndSignature) {
        end = i;
        break;
      }
    if (end == std::string::npos) return false;
    const unsigned char* e = &tail[end];
    std::uint32_t directoryDisk = Le(e + 6, 2), directorySize = Le(e + 12, 4), directoryOffset = Le(e + 16, 4);
    // Zip64 directories and a disk count that does not match the volumes given are left to libarchive.
    if (directorySize == 0xffffffff || directoryOffset == 0xffffffff || directorySize > kLargestDirectory ||
        Le(e + 4, 2) + 1u != volumes.size() || directoryDisk >= volumes.size())
      return false;

    std::vector<unsigned char> directory(directorySize);
    std::size_t filled = 0;
    std::uint64_t offset = directoryOffset;
    // The offset counts only in the first disk; later ones are read from their start. With 100
    // bytes wanted and 60 left there, the next gives 40.
    for (std::size_t disk = directoryDisk; disk < volumes.size() && filled < directory.size(); ++disk, offset = 0) {
      IArchiveInput& volume = *volumes[disk];
      if (offset >= volume.Size()) return false;
      std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(volume.Size() - offset, directory.size() - filled));
      if (!ReadFully(volume, offset, directory.data() + filled, take)) return false;
      filled += take;
    }
    if (filled < directory.size()) return false;

    for (std::size_t at = 0; at + 46 <= directory.size();) {
      const unsigned char* h = &directory[at];
      if (Le(h, 4) != kEntrySignature) break;
      std::size_t nameLength = Le(h + 28, 2), extraLength = Le(h + 30, 2), commentLength = Le(h + 32, 2);
      // A cut-off entry ends the walk, yet the entries already reported still count as success.
      if (at + 46 + nameLength > directory.size()) break;
      unsigned host = Le(h + 4, 2) >> 8;
      // The upper half holds the Unix mode: 0x81ED0000 gives 0100755, a regular file.
      auto mode = static_cast<mode_t>(Le(h + 38, 4) >> 16);
      bool encrypted = (Le(h + 8, 2) & kEncryptedFlag) != 0;
      if (host == kUnixHost && (mode & S_IFMT) != 0)
        each(std::string(reinterpret_cast<const char*>(h + 46), nameLength), mode, encrypted);
      at += 46 + nameLength + extraLength + commentLength;
    }
  } catch (const std::exception&) {
    return false;  // an unreadable volume: libarchive reports it when it gets there
  }
  return true;
}

}  // namespace

std::map<std::string, mode_t> ReadZipUnixModes(const std::vector<std::shared_ptr<IArchiveInput>>& volumes) {
  std::map<std::string, mode_t> modes;
  // A repeated name keeps its last mode. Clearing on failure prevents a partial map.
  if (!ForEachUnixEntry(volumes, [&](std::string name, mode_t mode, bool) { modes[std::move(name)] = mode; }))
    modes.clear();
  return modes;
}

bool ZipHasEncryptedLinks(const std::vector<std::shared_ptr<IArchiveInput>>& volumes) {
  bool found = false;
  // The result is ignored: without a readable directory, found stays false.
  ForEachUnixEntry(volumes, [&](const std::string&, mode_t mode, bool encrypted) { found = found || (encrypted && S_ISLNK(mode)); });
  return found;
}

}  // namespace tarvolin::platform::archive::detail
