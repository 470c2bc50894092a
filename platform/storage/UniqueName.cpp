/*
 * Builds a numbered variant of a name from its text alone.
 */
#include "platform/storage/UniqueName.h"

namespace tarvolin::platform::storage {

std::string UniqueCandidate(const std::string& name, int n, bool isFolder) {
  auto dot = name.rfind('.');
  // A leading dot starts no extension: ".profile" gives ".profile (2)".
  if (isFolder || dot == std::string::npos || dot == 0) return name + " (" + std::to_string(n) + ")";
  return name.substr(0, dot) + " (" + std::to_string(n) + ")" + name.substr(dot);
}

}  // namespace tarvolin::platform::storage
