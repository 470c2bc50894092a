// TypeDescriptor: what the serializers know of one stored type. C++ has no reflection, so each type
// has exactly one descriptor, built on first use from the type's declared contract (see Contract.h),
// and the JSON, XML and binary serializers all walk values through it. Values are handed around as
// untyped pointers next to their descriptor; the descriptor's operations are the only code that casts
// them back. A descriptor never changes once built and may be read from any thread.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "foundation/serialization/ValueKind.h"
#include "foundation/serialization/detail/FunctionRef.h"

namespace tarvolin::foundation::serialization {

class IBinarySerializable;
struct TypeDescriptor;

using DescriptorFn = const TypeDescriptor& (*)();
using ConstVisitor = detail::FunctionRef<void(const void* value)>;
using Filler = detail::FunctionRef<void(void* value)>;

/// One data member of an object: its stored name, its type, and how to read it from and store it
/// into an object.
class MemberDescriptor {
 public:
  MemberDescriptor(std::string name, DescriptorFn type) : name_(std::move(name)), type_(type) {}
  virtual ~MemberDescriptor() = default;

  const std::string& Name() const noexcept { return name_; }
  const TypeDescriptor& Type() const { return type_(); }
  DescriptorFn TypeFn() const noexcept { return type_; }

  /// Calls `visit` with the member's current value (kept alive for the call).
  virtual void Get(const void* object, ConstVisitor visit) const = 0;
  /// Makes a default value of the member's type, lets `fill` set it, and stores it in the object.
  virtual void Set(void* object, Filler fill) const = 0;

 private:
  std::string name_;
  DescriptorFn type_;
};

/// A base class the type can stand for: turns an owning pointer to the type into one to the base.
struct BaseCast {
  std::type_index Base;
  std::function<std::shared_ptr<void>(std::shared_ptr<void>)> Upcast;
};

struct TypeDescriptor {
  ValueKind Kind = ValueKind::Object;
  std::type_index Type = typeid(void);
  /// Data-contract name and namespace ("Operation", "Tarvolin.Models"); built-in types use the
  /// names the data-contract formats give them ("string", "int", "dateTime", ...).
  std::string Name;
  std::string Namespace;

  // Every type: move a value into and out of a std::any, and default-construct a fresh one.
  std::any (*ToAny)(void* value) = nullptr;
  const void* (*FromAny)(const std::any& box) = nullptr;
  std::shared_ptr<void> (*CreateShared)() = nullptr;

  // Object: members in stored order (a base's members first), its bases, the types it declares known.
  std::vector<std::unique_ptr<MemberDescriptor>> Members;
  std::vector<BaseCast> Bases;
  std::vector<DescriptorFn> KnownTypes;
  /// Run on an object once a reader has filled it (see Contract::AfterReading); empty when none.
  std::function<void(void* value)> AfterReading;
  /// Set when the type writes its own binary payload.
  IBinarySerializable* (*AsBinarySerializable)(void* value) = nullptr;
  const IBinarySerializable* (*AsConstBinarySerializable)(const void* value) = nullptr;

  // Optional, Sequence, Map, Pointer: the element (value, item, mapped value, pointee) type.
  DescriptorFn Element = nullptr;

  // Optional.
  const void* (*OptionalValue)(const void* optional) = nullptr;  // nullptr when empty
  void (*OptionalEmplace)(void* optional, Filler fill) = nullptr;

  // Sequence, Map, Bytes, Chars.
  std::size_t (*Count)(const void* container) = nullptr;
  void (*ForEach)(const void* sequence, ConstVisitor visit) = nullptr;
  void (*Append)(void* sequence, Filler fill) = nullptr;
  void (*ForEachEntry)(const void* map,
                       detail::FunctionRef<void(const std::string& key, const void* value)> visit) = nullptr;
  void (*Insert)(void* map, std::string key, Filler fill) = nullptr;

  // Pointer: the pointee (the most-derived object) and its run-time type; nullptr when null.
  const void* (*PointerTarget)(const void* pointer, std::type_index* runtimeType) = nullptr;
  /// Stores `object`, which already points at the pointee type, into the pointer.
  void (*PointerAssign)(void* pointer, std::shared_ptr<void> object) = nullptr;

  // Any: the held value's type (typeid(void) when empty), and clearing / storing a value.
  std::type_index (*AnyType)(const void* any) = nullptr;
  void (*AnyAssign)(void* any, std::any value) = nullptr;

  // Enum: the value as a number, a number as the value, and the declared names, if any.
  std::int64_t (*EnumToNumber)(const void* value) = nullptr;
  void (*EnumFromNumber)(void* value, std::int64_t number) = nullptr;
  bool EnumIsUnsigned = false;
  int EnumSize = 4;
  std::vector<std::pair<std::int64_t, std::string>> EnumNames;

  /// "Name:#Namespace", the form a JSON type hint takes ("Name" when the namespace is empty).
  std::string JsonTypeHint() const { return Namespace.empty() ? Name : Name + ":#" + Namespace; }
  /// "Namespace.Name", the name a type is stored and resolved by.
  std::string FullName() const { return Namespace.empty() ? Name : Namespace + "." + Name; }

  /// The cast to `base` when this type is or derives from it (declared through Contract::Base).
  const BaseCast* FindBase(std::type_index base) const {
    for (const auto& b : Bases)
      if (b.Base == base) return &b;
    return nullptr;
  }
  bool IsA(std::type_index base) const { return Type == base || FindBase(base) != nullptr; }
};

}  // namespace tarvolin::foundation::serialization
