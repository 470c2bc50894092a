/*
 * Works out, from text alone, what archive entry names mean and whether they may be used; nothing
 * here touches the disk. Paths are cut into segments by one shared splitter, which feeds the
 * normalised form, the segment list and the check that refuses names leading outside the
 * destination. That segment list in turn gives the link check its depth. Other functions take
 * names apart by extension, to name an entry, recognise a manifest or order volumes. No state is
 * kept between calls.
 */
#include "platform/archive/detail/PathRules.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "platform/archive/ArchiveFormats.h"

namespace tarvolin::platform::archive::detail {

namespace {

// The cast matters: std::tolower is undefined for negative values, which a plain char can hold for
// bytes above 127.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Empty text is not a number, so a bare ".part" or a trailing dot never reaches Number as a volume
// number.
bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Expects digits only, so callers check with AllDigits first.
std::size_t Number(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) {
    // Stopping here keeps the multiplication by ten from wrapping. Every result also stays below
    // the two highest values, which VolumeRank reserves.
    if (n > std::numeric_limits<std::size_t>::max() / 16) return std::numeric_limits<std::size_t>::max() / 4;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n;
}

}  // namespace

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

/// Calls `each` with every segment of `path` other than empty and "." ones, in one pass.
template <typename Each>
void ForEachSegment(std::string_view path, Each&& each) {
  std::size_t start = 0;
  // Runs one step past the end so that the last segment is handed out without a closing separator.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i != path.size() && !IsSeparator(path[i])) continue;
    std::string_view piece = path.substr(start, i - start);
    if (!piece.empty() && piece != ".") each(piece);
    start = i + 1;
  }
}

}  // namespace

std::vector<std::string> SplitSegments(std::string_view path) {
  std::vector<std::string> segments;
  ForEachSegment(path, [&](std::string_view piece) { segments.emplace_back(piece); });
  return segments;
}

// Turns "./a\b//c/" into "a/b/c". A ".." is kept as it stands, so the result is not proof that a
// path stays inside a folder.
std::string NormalizePath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  ForEachSegment(path, [&](std::string_view piece) {
    if (!out.empty()) out += '/';
    out += piece;
  });
  return out;
}

std::string JoinSegments(const std::vector<std::string>& segments) {
  std::string out;
  for (const auto& segment : segments) {
    if (!out.empty()) out += '/';
    out += segment;
  }
  return out;
}

// An empty or "." path gives an empty list, not a refusal, so callers must tell the two apart.
std::optional<std::vector<std::string>> SafeSegments(std::string_view path) {
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return std::nullopt;
  // A drive letter ("C:\x", "C:/x"); "a:b" is an ordinary name here.
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])) &&
      (path.size() == 2 || path[2] == '/' || path[2] == '\\'))
    return std::nullopt;
  auto segments = SplitSegments(path);
  for (const auto& segment : segments)
    if (segment == "..") return std::nullopt;
  return segments;
}

// For a link at a/b/link the depth is 2: "../../x" is accepted, "../../../x" and "x/../y" are
// refused. Only '/' separates here, unlike in entry paths.
bool IsSafeLinkTarget(const std::vector<std::string>& linkSegments, std::string_view target) {
  if (target.empty() || target[0] == '/' || linkSegments.empty()) return false;
  std::size_t depth = linkSegments.size() - 1;  // folders between the destination and the link
  std::size_t ups = 0;
  bool descended = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= target.size(); ++i) {
    if (i != target.size() && target[i] != '/') continue;
    std::string_view piece = target.substr(start, i - start);
    start = i + 1;
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") {
      // A ".." after a normal segment would be resolved through whatever that segment is on disk
      // (possibly another link), so only leading ones are accepted.
      if (descended) return false;
      if (++ups > depth) return false;
    } else {
      descended = true;
    }
  }
  return true;
}

// The result keeps its dot and is lower-cased: "a.tar.GZ" gives ".gz". Names such as ".profile" or
// "name." have none.
std::string ExtensionOf(std::string_view name) {
  auto slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name = name.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
  return Lower(name.substr(dot));
}

std::string RawEntryName(std::string name, std::string_view fileType) {
  if (!fileType.empty()) {
    // The strict size comparison keeps a name that consists of nothing but the type.
    if (name.size() > fileType.size() && Lower(std::string_view(name).substr(name.size() - fileType.size())) == Lower(fileType))
      name.resize(name.size() - fileType.size());
  } else {
    auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
  }
  return name.empty() ? "data" : name;
}

bool ReadsAsManifest(std::string_view name, std::string_view fileType) {
  // A name that says which type it is decides; otherwise the type it is opened as.
  const auto* named = FindArchiveFormat(ExtensionOf(name));
  if (named != nullptr && named->Opens) return named->Holds == Container::Mtree;
  const auto* given = FindArchiveFormat(Lower(fileType));
  return given != nullptr && given->Holds == Container::Mtree;
}

// Only the chosen paths are normalised here, so `path` must already be in that form. An empty list
// selects nothing.
bool IsSelected(const std::vector<ArchiveEntry>& items, const std::string& path) {
  for (const auto& item : items) {
    if (item.IsRoot()) return true;
    std::string chosen = NormalizePath(item.Path);
    if (chosen.empty()) {
      if (item.IsDir) return true;
      continue;
    }
    if (path == chosen) return true;
    // The '/' after the prefix is required: folder "doc" takes in "doc/a" but not "docs/a".
    if (item.IsDir && path.size() > chosen.size() && path.compare(0, chosen.size(), chosen) == 0 &&
        path[chosen.size()] == '/')
      return true;
  }
  return false;
}

// Lower ranks come first, and names that fit no volume scheme go last. Ranks compare as numbers,
// so "x.part10.rar" follows "x.part2.rar".
std::size_t VolumeRank(std::string_view fullName) {
  constexpr std::size_t kLast = std::numeric_limits<std::size_t>::max();
  auto slash = fullName.find_last_of("/\\");
  std::string name = Lower(slash == std::string_view::npos ? fullName : fullName.substr(slash + 1));
  auto dot = name.rfind('.');
  if (dot == std::string::npos) return kLast;
  std::string ext = name.substr(dot + 1);
  std::string stem = name.substr(0, dot);
  if (ext == "rar") {
    auto part = stem.rfind(".part");
    if (part != std::string::npos && AllDigits(std::string_view(stem).substr(part + 5)))
      return Number(std::string_view(stem).substr(part + 5));
    return 0;  // the first volume of the old naming, before ".r00"
  }
  // Shifted by one because the plain ".rar" holds rank 0: ".r00" gets 1, ".r01" gets 2.
  if (ext.size() == 3 && ext[0] == 'r' && AllDigits(ext.substr(1))) return 1 + Number(ext.substr(1));
  if (ext.size() == 3 && ext[0] == 'z' && AllDigits(ext.substr(1))) return Number(ext.substr(1));
  if (ext == "zip") return kLast - 1;  // a split zip's last volume carries the plain extension
  if (AllDigits(ext)) return Number(ext);
  return kLast;
}

}  // namespace tarvolin::platform::archive::detail
