#include "platform/archive/VolumeSet.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <limits>
#include <map>

namespace tarvolin::platform::archive {

namespace {

namespace fs = std::filesystem;

enum class Scheme { Zip, RarPart, RarOld, Numbered };

// Numbers past this are taken for names that merely look numbered, not for parts.
constexpr std::size_t kMostParts = 100000;
constexpr std::size_t kZipLast = std::numeric_limits<std::size_t>::max();

struct VolumeName {
  Scheme scheme;
  std::string stem;    // the name before the volume suffix, as written
  std::size_t number;  // the place in the set: the ".zip" of a split ZIP is kZipLast, ".rar" before ".r00" is 0
  std::size_t width;   // digits of the number as written
};

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::optional<std::size_t> Digits(std::string_view s) {
  if (s.empty() || s.size() > 6) return std::nullopt;
  std::size_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n <= kMostParts ? std::optional<std::size_t>(n) : std::nullopt;
}

std::optional<VolumeName> Parse(std::string_view fullName) {
  auto slash = fullName.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? fullName : fullName.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  std::string_view stem = name.substr(0, dot);
  std::string ext = Lower(name.substr(dot + 1));
  if (ext == "rar") {
    auto part = Lower(stem).rfind(".part");
    if (part != std::string::npos && part > 0) {
      auto digits = stem.substr(part + 5);
      if (auto n = Digits(digits)) return VolumeName{Scheme::RarPart, std::string(stem.substr(0, part)), *n, digits.size()};
    }
    return VolumeName{Scheme::RarOld, std::string(stem), 0, 2};
  }
  if (ext == "zip") return VolumeName{Scheme::Zip, std::string(stem), kZipLast, 2};
  if (ext.size() >= 3 && (ext[0] == 'z' || ext[0] == 'r')) {
    if (auto n = Digits(std::string_view(ext).substr(1))) {
      if (ext[0] == 'z' && *n >= 1) return VolumeName{Scheme::Zip, std::string(stem), *n, ext.size() - 1};
      if (ext[0] == 'r') return VolumeName{Scheme::RarOld, std::string(stem), *n + 1, ext.size() - 1};
    }
  }
  // Three digits, as split tools write them: "report.2024" is a year, not a part.
  if (ext.size() == 3) {
    if (auto n = Digits(ext)) return VolumeName{Scheme::Numbered, std::string(stem), *n, ext.size()};
  }
  return std::nullopt;
}

std::string KeyOf(const VolumeName& v) { return std::to_string(static_cast<int>(v.scheme)) + "\n" + v.stem; }

std::string Padded(std::size_t n, std::size_t width) {
  std::string digits = std::to_string(n);
  return digits.size() < width ? std::string(width - digits.size(), '0') + digits : digits;
}

std::string NameOf(const VolumeName& set, std::size_t number, std::size_t width) {
  switch (set.scheme) {
    case Scheme::Zip:
      return number == kZipLast ? set.stem + ".zip" : set.stem + ".z" + Padded(number, width);
    case Scheme::RarPart:
      return set.stem + ".part" + Padded(number, width) + ".rar";
    case Scheme::RarOld:
      return number == 0 ? set.stem + ".rar" : set.stem + ".r" + Padded(number - 1, width);
    case Scheme::Numbered:
      return set.stem + "." + Padded(number, width);
  }
  return set.stem;
}

std::uint32_t ReadLe(const std::string& bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < size; ++i) value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return value;
}

/// The number of parts a split ZIP's last part says the archive has (its end record names the disk it
/// is on, counted from 0); 1 for a whole ZIP or one whose end cannot be read.
std::size_t ZipPartCount(const fs::path& last) {
  std::error_code error;
  auto size = fs::file_size(last, error);
  if (error || size < 22) return 1;
  constexpr std::uintmax_t kTail = 22 + 65535 + 20;
  std::uintmax_t length = std::min<std::uintmax_t>(size, kTail);
  std::ifstream in(last, std::ios::binary);
  if (!in.seekg(static_cast<std::streamoff>(size - length))) return 1;
  std::string tail(static_cast<std::size_t>(length), '\0');
  if (!in.read(tail.data(), static_cast<std::streamsize>(length))) return 1;
  for (std::size_t at = tail.size() - 22 + 1; at-- > 0;) {
    if (tail.compare(at, 4, "PK\x05\x06") != 0) continue;
    std::size_t disk = ReadLe(tail, at + 4, 2);
    // A ZIP64 archive keeps the count in the locator just before the end record.
    if (disk == 0xFFFF && at >= 20 && tail.compare(at - 20, 4, "PK\x06\x07") == 0)
      return std::clamp<std::size_t>(ReadLe(tail, at - 20 + 16, 4), 1, kMostParts);
    return std::min(disk, kMostParts) + 1;
  }
  return 1;
}

}  // namespace

bool IsVolumeName(std::string_view name) {
  auto parsed = Parse(name);
  if (!parsed) return false;
  return !(parsed->scheme == Scheme::Zip && parsed->number == kZipLast) &&
         !(parsed->scheme == Scheme::RarOld && parsed->number == 0);
}

std::string VolumeArchiveName(std::string_view name) {
  auto parsed = Parse(name);
  if (!parsed) {
    auto slash = name.find_last_of('/');
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
  }
  switch (parsed->scheme) {
    case Scheme::Zip:
      return parsed->stem + ".zip";
    case Scheme::RarPart:
    case Scheme::RarOld:
      return parsed->stem + ".rar";
    case Scheme::Numbered:
      return parsed->stem;
  }
  return parsed->stem;
}

std::optional<VolumeSet> FindVolumeSet(const fs::path& file) {
  auto asked = Parse(file.filename().string());
  if (!asked) return std::nullopt;
  const auto key = KeyOf(*asked);
  auto folder = file.parent_path();
  if (folder.empty()) folder = ".";

  std::map<std::size_t, fs::path> found{{asked->number, file}};
  std::size_t width = asked->number == kZipLast || (asked->scheme == Scheme::RarOld && asked->number == 0) ? 0 : asked->width;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    auto name = it->path().filename().string();
    auto parsed = Parse(name);
    if (!parsed || KeyOf(*parsed) != key) continue;
    std::error_code kind;
    if (!it->is_regular_file(kind)) continue;
    found.emplace(parsed->number, folder / name);
    bool numbered = !(parsed->number == kZipLast || (parsed->scheme == Scheme::RarOld && parsed->number == 0));
    if (numbered && width == 0) width = parsed->width;
  }
  if (width == 0) width = asked->scheme == Scheme::Numbered ? 3 : 2;

  // The numbers the set runs through: from its first (".000" where a part has it, else 1; the plain
  // ".rar" of the old RAR naming is 0) to the highest found or announced.
  std::size_t first = asked->scheme == Scheme::RarOld || found.count(0) ? 0 : 1;
  std::size_t highest = 0;
  for (const auto& [number, path] : found)
    if (number != kZipLast) highest = std::max(highest, number);
  if (asked->scheme == Scheme::Zip) {
    auto last = found.find(kZipLast);
    if (last != found.end()) highest = std::max(highest, ZipPartCount(last->second) - 1);
  }

  VolumeSet set;
  set.Key = key;
  set.ArchiveName = VolumeArchiveName(file.filename().string());
  for (std::size_t n = first; n <= highest; ++n) {
    auto it = found.find(n);
    if (it != found.end())
      set.Parts.push_back(it->second);
    else
      set.Missing.push_back(NameOf(*asked, n, width));
  }
  if (asked->scheme == Scheme::Zip) {
    auto last = found.find(kZipLast);
    if (last != found.end())
      set.Parts.push_back(last->second);
    else
      set.Missing.push_back(NameOf(*asked, kZipLast, width));
  }
  // One part and nothing missing is a whole archive, whatever its name looks like.
  if (set.Parts.size() <= 1 && set.Missing.empty()) return std::nullopt;
  return set;
}

}  // namespace tarvolin::platform::archive
