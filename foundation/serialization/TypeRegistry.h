// TypeRegistry: the closed set of types the serializers can name. A type joins it when its descriptor
// is first built (or through Register). Names read from stored data (JSON "__type" hints, XML instance
// types, binary type names) are resolved only here, so data can never make the serializers construct
// a type the program did not describe.
#pragma once

#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "foundation/serialization/TypeDescriptor.h"

namespace tarvolin::foundation::serialization {

class TypeRegistry {
 public:
  /// Any thread.
  static void Add(const TypeDescriptor& descriptor);
  /// The descriptor of a type already described; nullptr otherwise. Any thread.
  static const TypeDescriptor* Find(std::type_index type);
  /// The descriptor stored under `FullName()` ("Namespace.Name"); nullptr when unknown. Any thread.
  static const TypeDescriptor* FindByName(const std::string& fullName);

 private:
  static TypeRegistry& Instance();

  std::mutex mutex_;
  std::unordered_map<std::type_index, const TypeDescriptor*> byType_;
  std::unordered_map<std::string, const TypeDescriptor*> byName_;
};

}  // namespace tarvolin::foundation::serialization
