#include "workflow/models/NaturalOrder.h"

#include <algorithm>
#include <cctype>

namespace tarvolin::workflow {

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Folded(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool IsFolder(const IFile& item) { return item.Type() == StorageType::Folder; }

bool Before(const IFile& a, const IFile& b) {
  if (IsFolder(a) != IsFolder(b)) return IsFolder(a);
  return CompareNatural(a.Name(), b.Name()) < 0;
}
}  // namespace

int CompareNatural(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  int tie = 0;  // the first difference that case or leading zeros alone make
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      std::size_t startA = i, startB = j;
      while (i < a.size() && a[i] == '0') ++i;
      while (j < b.size() && b[j] == '0') ++j;
      std::size_t digitsA = i, digitsB = j;
      while (digitsA < a.size() && IsDigit(a[digitsA])) ++digitsA;
      while (digitsB < b.size() && IsDigit(b[digitsB])) ++digitsB;
      // More significant digits is the larger number; equal lengths compare digit by digit.
      if (digitsA - i != digitsB - j) return digitsA - i < digitsB - j ? -1 : 1;
      if (int c = a.substr(i, digitsA - i).compare(b.substr(j, digitsB - j)); c != 0) return c < 0 ? -1 : 1;
      if (tie == 0 && i - startA != j - startB) tie = i - startA < j - startB ? -1 : 1;
      i = digitsA;
      j = digitsB;
      continue;
    }
    char ca = Folded(a[i]), cb = Folded(b[j]);
    if (ca != cb) return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb) ? -1 : 1;
    if (tie == 0 && a[i] != b[j]) tie = static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
  return tie;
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
