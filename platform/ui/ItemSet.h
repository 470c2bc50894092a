// A set of loosely typed items (std::any) compared as lists compare them (AnyEquals: shared pointers
// by identity, values by their ==), with lookups that cost the same for a list of ten or of a hundred
// thousand items. Lists use it where they would otherwise search a list once for every item of another.
#pragma once

#include <any>
#include <cstddef>
#include <unordered_set>

#include "platform/ui/DependencyProperty.h"

namespace tarvolin::platform::ui {

namespace detail {
struct AnyItemHash {
  std::size_t operator()(const std::any& item) const { return AnyHash(item); }
};
struct AnyItemEqual {
  bool operator()(const std::any& a, const std::any& b) const { return AnyEquals(a, b); }
};
}  // namespace detail

using ItemSet = std::unordered_set<std::any, detail::AnyItemHash, detail::AnyItemEqual>;

/// The items of `list` (anything with Size() and GetAt(i)) as a set.
template <typename List>
ItemSet ItemSetOf(const List& list) {
  ItemSet set;
  set.reserve(list.Size());
  for (std::size_t i = 0; i < list.Size(); ++i) set.insert(list.GetAt(i));
  return set;
}

}  // namespace tarvolin::platform::ui
