// Which concrete type may stand for a declared one: the declared type itself, a type the declared type
// lists as known, or one in the serializer's KnownTypes, provided it derives from the declared type.
#pragma once

#include <string_view>
#include <typeindex>
#include <vector>

#include "foundation/serialization/TypeDescriptor.h"

namespace tarvolin::foundation::serialization::detail {

class KnownTypeSet {
 public:
  explicit KnownTypeSet(const std::vector<const TypeDescriptor*>& known) : known_(known) {}

  /// The descriptor for a run-time type standing for `declared`, or nullptr when it is not allowed.
  /// `declared` may be nullptr for an object-typed (std::any) member: any known type is then allowed.
  const TypeDescriptor* ByType(const TypeDescriptor* declared, std::type_index runtime) const;
  /// The same, by a name read from data; `nameOf` gives the name to compare for a candidate.
  template <typename NameOf>
  const TypeDescriptor* ByName(const TypeDescriptor* declared, std::string_view name, NameOf nameOf) const {
    const TypeDescriptor* found = nullptr;
    Visit(declared, [&](const TypeDescriptor& candidate) {
      if (!found && nameOf(candidate) == name) found = &candidate;
    });
    return found;
  }

 private:
  template <typename F>
  void Visit(const TypeDescriptor* declared, F f) const {
    if (declared) f(*declared);
    auto allowed = [&](const TypeDescriptor& candidate) {
      return declared == nullptr || candidate.IsA(declared->Type);
    };
    if (declared)
      for (auto fn : declared->KnownTypes)
        if (allowed(fn())) f(fn());
    for (const TypeDescriptor* candidate : known_)
      if (candidate && allowed(*candidate)) f(*candidate);
  }

  const std::vector<const TypeDescriptor*>& known_;
};

inline const TypeDescriptor* KnownTypeSet::ByType(const TypeDescriptor* declared,
                                                  std::type_index runtime) const {
  const TypeDescriptor* found = nullptr;
  Visit(declared, [&](const TypeDescriptor& candidate) {
    if (!found && candidate.Type == runtime) found = &candidate;
  });
  return found;
}

}  // namespace tarvolin::foundation::serialization::detail
