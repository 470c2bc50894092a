// SelectorStore: the table of the fifteen built-in method selectors (boolean, byte, byte array, char,
// char array, double, float, the signed and unsigned integers and string), keyed by exact type and
// filled once, on first use.
#pragma once

#include <typeindex>
#include <unordered_map>

#include "foundation/serialization/detail/MethodSelectorBase.h"

namespace tarvolin::foundation::serialization {

class SelectorStore {
 public:
  /// Any thread.
  static const std::unordered_map<std::type_index, const detail::MethodSelectorBase*>& Selectors();
  /// The selector for exactly `type`, or nullptr.
  static const detail::MethodSelectorBase* Find(std::type_index type);
};

}  // namespace tarvolin::foundation::serialization
