#include "workflow/models/NaturalOrder.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace tarvolin::workflow {

namespace {
bool IsFolder(const IFile& item) { return item.Type() == StorageType::Folder; }

bool Before(const IFile& a, const IFile& b) {
  if (IsFolder(a) != IsFolder(b)) return IsFolder(a);
  return CompareNatural(a.Name(), b.Name()) < 0;
}

// The letters of U+00C0 to U+017F without their accents, in lower case, space-separated ("-" for the
// two signs among them, which stay themselves): "É" is "e", "ß" is "ss", "Æ" is "ae".
constexpr std::string_view kLatinBases =
    "a a a a a a ae c e e e e i i i i d n o o o o o - o u u u u y th ss a a a a a a ae c e e e e i i i i d n o o o o "
    "o - o u u u u y th y a a a a a a c c c c c c c c d d d d e e e e e e e e e e g g g g g g g g h h h h i i i i i i "
    "i i i i ij ij j j k k k l l l l l l l l l l n n n n n n n n n o o o o o o oe oe r r r r r r s s s s s s s s t t t t "
    "t t u u u u u u u u u u u u w w y y y z z z z z z s";

const std::vector<std::string_view>& LatinBases() {
  static const std::vector<std::string_view> bases = [] {
    std::vector<std::string_view> list;
    std::size_t at = 0;
    while (at < kLatinBases.size()) {
      std::size_t end = kLatinBases.find(' ', at);
      if (end == std::string_view::npos) end = kLatinBases.size();
      list.push_back(kLatinBases.substr(at, end - at));
      at = end + 1;
    }
    return list;
  }();
  return bases;
}

/// One letter as it is compared first (`key`: without accent or case) and as it was written.
struct Unit {
  char32_t key;
  char32_t original;
};

/// Appends the compared form of `code`: nothing for a combining accent, two units for a letter that is
/// two ("ß", "æ"), else one.
void AppendUnits(std::vector<Unit>& units, char32_t code) {
  if (code >= 0x300 && code <= 0x36F) return;  // accents written apart from their letter
  char32_t key = code;
  if (code >= 'A' && code <= 'Z') {
    key = code + 0x20;
  } else if (code >= 0xC0 && code <= 0x17F) {
    auto base = LatinBases()[code - 0xC0];
    if (base != "-") {
      for (char c : base) units.push_back({static_cast<char32_t>(c), code});
      return;
    }
  } else if (code >= 0x391 && code <= 0x3A9) {
    key = code + 0x20;  // Greek capitals
  } else if (code >= 0x386 && code <= 0x3CE) {
    // Greek letters with a tonos, and the final sigma.
    static constexpr std::pair<char32_t, char32_t> kGreek[] = {
        {0x386, 0x3B1}, {0x388, 0x3B5}, {0x389, 0x3B7}, {0x38A, 0x3B9}, {0x38C, 0x3BF},
        {0x38E, 0x3C5}, {0x38F, 0x3C9}, {0x3AC, 0x3B1}, {0x3AD, 0x3B5}, {0x3AE, 0x3B7},
        {0x3AF, 0x3B9}, {0x3C2, 0x3C3}, {0x3CC, 0x3BF}, {0x3CD, 0x3C5}, {0x3CE, 0x3C9}};
    for (auto [from, to] : kGreek)
      if (code == from) key = to;
  } else if (code >= 0x410 && code <= 0x42F) {
    key = code + 0x20;  // Cyrillic capitals
  } else if (code >= 0x400 && code <= 0x40F) {
    key = code + 0x50;
  }
  units.push_back({key, code});
}

/// The name's letters as compared. A byte that starts no valid UTF-8 sequence stands for itself, after
/// every letter.
std::vector<Unit> UnitsOf(std::string_view text) {
  std::vector<Unit> units;
  units.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    char32_t code = length <= 1 ? c : (c & (0xFF >> (length + 1)));
    bool valid = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    if (!valid) {
      units.push_back({0x110000u + c, 0x110000u + c});
      ++i;
      continue;
    }
    AppendUnits(units, code);
    i += length;
  }
  return units;
}

bool IsDigit(const Unit& u) { return u.key >= '0' && u.key <= '9'; }

int Sign(bool less) { return less ? -1 : 1; }
}  // namespace

int CompareNatural(std::string_view first, std::string_view second) {
  auto a = UnitsOf(first), b = UnitsOf(second);
  std::size_t i = 0, j = 0;
  int tie = 0;  // the first difference that case, accents or leading zeros alone make
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      std::size_t startA = i, startB = j;
      while (i < a.size() && a[i].key == '0') ++i;
      while (j < b.size() && b[j].key == '0') ++j;
      std::size_t digitsA = i, digitsB = j;
      while (digitsA < a.size() && IsDigit(a[digitsA])) ++digitsA;
      while (digitsB < b.size() && IsDigit(b[digitsB])) ++digitsB;
      // More significant digits is the larger number; equal lengths compare digit by digit.
      if (digitsA - i != digitsB - j) return Sign(digitsA - i < digitsB - j);
      for (std::size_t k = 0; k < digitsA - i; ++k)
        if (a[i + k].key != b[j + k].key) return Sign(a[i + k].key < b[j + k].key);
      if (tie == 0 && i - startA != j - startB) tie = Sign(i - startA < j - startB);
      i = digitsA;
      j = digitsB;
      continue;
    }
    if (a[i].key != b[j].key) return Sign(a[i].key < b[j].key);
    if (tie == 0 && a[i].original != b[j].original) tie = Sign(a[i].original < b[j].original);
    ++i;
    ++j;
  }
  if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
  if (tie != 0) return tie;
  // Different names that still compare alike (an accent written apart, say) keep a fixed order.
  int bytes = first.compare(second);
  return bytes == 0 ? 0 : Sign(bytes < 0);
}

void SortFoldersFirst(std::vector<std::shared_ptr<IFile>>& items) {
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return Before(*a, *b); });
}

std::size_t SortedPosition(const std::vector<std::shared_ptr<IFile>>& items, const IFile& item) {
  auto at = std::upper_bound(items.begin(), items.end(), &item,
                             [](const IFile* value, const std::shared_ptr<IFile>& element) { return Before(*value, *element); });
  return static_cast<std::size_t>(at - items.begin());
}

}  // namespace tarvolin::workflow
