// Equality of tree and packing-list items by path: two items are the same when their paths are equal
// (exact, case-sensitive), whatever their names. Usable as the hash and equality of unordered containers
// of IFile pointers.
#pragma once

#include <cstddef>
#include <memory>

#include "workflow/models/IFile.h"

namespace tarvolin::workflow {

class FileEqualityComparer {
 public:
  /// Two missing items are equal; a missing item equals no present one.
  static bool Equals(const IFile* x, const IFile* y);
  /// 0 for a missing item or an empty path, else the hash of the path.
  static std::size_t GetHashCode(const IFile* item);

  bool operator()(const IFile* x, const IFile* y) const { return Equals(x, y); }
  std::size_t operator()(const IFile* item) const { return GetHashCode(item); }
  template <typename T, typename U>
  bool operator()(const std::shared_ptr<T>& x, const std::shared_ptr<U>& y) const {
    return Equals(x.get(), y.get());
  }
  template <typename T>
  std::size_t operator()(const std::shared_ptr<T>& item) const {
    return GetHashCode(item.get());
  }
};

}  // namespace tarvolin::workflow
