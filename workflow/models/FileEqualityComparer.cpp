/*
 * Compares and hashes items by their current path text.
 */
#include "workflow/models/FileEqualityComparer.h"

#include <functional>
#include <string>

namespace tarvolin::workflow {

bool FileEqualityComparer::Equals(const IFile* x, const IFile* y) {
  if (x == nullptr || y == nullptr) return x == y;
  return x->Path() == y->Path();
}

// Null and an empty path share hash 0, though Equals tells them apart.
std::size_t FileEqualityComparer::GetHashCode(const IFile* item) {
  if (item == nullptr || item->Path().empty()) return 0;
  return std::hash<std::string>{}(item->Path());
}

}  // namespace tarvolin::workflow
