/*
 * Turns the name stored in a type_info or type_index into readable C++ through the C++ ABI's
 * demangler, with both lookups sharing Demangle.
 */
#include "platform/core/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace tarvolin::platform {

namespace {

std::string Demangle(const char* mangled) {
  int status = 0;
  // The demangler allocates its result with malloc, so free must release it, not delete.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                   std::free);
  if (status != 0 || !demangled) return mangled;
  return demangled.get();
}

}  // namespace

std::string TypeNameOf(const std::type_info& type) { return Demangle(type.name()); }

std::string TypeNameOf(std::type_index type) { return Demangle(type.name()); }

}  // namespace tarvolin::platform
