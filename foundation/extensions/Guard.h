// Argument checks at the entry of public operations: a missing value is an ArgumentNullException naming
// the parameter. "Missing" means a null pointer (raw or smart), an empty function or an empty std::any.
#pragma once

#include <any>
#include <functional>
#include <string>
#include <type_traits>

#include "platform/core/Exceptions.h"

namespace tarvolin::foundation {

class Guard {
 public:
  template <typename T>
  static void CheckIsNotNull(const T& value, const std::string& parameterName) {
    if (IsMissing(value)) throw platform::ArgumentNullException(parameterName);
  }

 private:
  static bool IsMissing(const std::any& value) { return !value.has_value(); }
  template <typename T>
  static bool IsMissing(const T& value) {
    if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>)
      return value == nullptr;
    else
      return !static_cast<bool>(value);
  }
};

}  // namespace tarvolin::foundation
