// Readable names of C++ types for messages ("tarvolin::foundation::IStorageProvider" rather than the
// compiler's mangled form).
#pragma once

#include <string>
#include <typeindex>
#include <typeinfo>

namespace tarvolin::platform {

/// The demangled name of a type; the raw name when it cannot be demangled.
std::string TypeNameOf(const std::type_info& type);
std::string TypeNameOf(std::type_index type);

template <typename T>
std::string TypeNameOf() {
  return TypeNameOf(typeid(T));
}

}  // namespace tarvolin::platform
