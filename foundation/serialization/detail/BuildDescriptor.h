// Builds the descriptor of T from its shape and, for classes and enumerations, its declared contract.
// Included by Contract.h; not meant to be included alone.
#pragma once

#include <any>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "foundation/serialization/Contract.h"
#include "foundation/serialization/IBinarySerializable.h"
#include "foundation/serialization/TypeRegistry.h"
#include "foundation/serialization/TypeTraits.h"
#include "platform/core/DateTime.h"
#include "platform/core/Guid.h"
#include "platform/core/TypeName.h"

namespace tarvolin::foundation::serialization {

namespace detail {

/// The class name without namespaces or template arguments ("Operation").
std::string ShortTypeName(const std::string& qualified);

/// The names the data-contract formats give built-in and container types.
std::string ArrayNameOf(const TypeDescriptor& element);

// Sets the operations that depend on what T can do, not on its kind. Those T cannot support stay
// unset, so callers have to test for them, as ReadObjectForm does with CreateShared.
template <typename T>
void FillCommon(TypeDescriptor& d) {
  d.Type = typeid(T);
  if constexpr (std::is_copy_constructible_v<T>) {
    // Moves out of the source, which is left in a moved-from state. std::any accepts only
    // copy-constructible types, hence the condition around it.
    d.ToAny = [](void* value) { return std::any(std::move(*static_cast<T*>(value))); };
    // Gives a pointer into the box, valid while the box keeps its value, or nullptr when the box
    // holds another type.
    d.FromAny = [](const std::any& box) -> const void* { return std::any_cast<T>(&box); };
  }
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
    d.CreateShared = []() -> std::shared_ptr<void> { return std::make_shared<T>(); };
}

// Chooses by size and sign, not by the name of the C++ type, so long and long long share a kind
// wherever both have eight bytes. The names are those of XML Schema, where "byte" is signed.
template <typename T>
void FillIntegral(TypeDescriptor& d) {
  constexpr bool s = std::is_signed_v<T>;
  switch (sizeof(T)) {
    case 1:
      d.Kind = s ? ValueKind::SByte : ValueKind::Byte;
      d.Name = s ? "byte" : "unsignedByte";
      break;
    case 2:
      d.Kind = s ? ValueKind::Int16 : ValueKind::UInt16;
      d.Name = s ? "short" : "unsignedShort";
      break;
    case 4:
      d.Kind = s ? ValueKind::Int32 : ValueKind::UInt32;
      d.Name = s ? "int" : "unsignedInt";
      break;
    default:
      d.Kind = s ? ValueKind::Int64 : ValueKind::UInt64;
      d.Name = s ? "long" : "unsignedLong";
      break;
  }
}

// Builds the descriptor for T by picking the first branch that fits its shape, then registers it.
// Call it through DescriptorOf, which runs it once per type; a direct call would make a second
// descriptor, while other code compares descriptors by address.
template <typename T>
TypeDescriptor* Build() {
  auto* d = new TypeDescriptor();  // lives for the whole process, like the type it describes
  FillCommon<T>(*d);
  if constexpr (std::is_same_v<T, bool>) {
    d->Kind = ValueKind::Boolean;
    d->Name = "boolean";
  } else if constexpr (IsPlainInteger<T>) {
    FillIntegral<T>(*d);
  } else if constexpr (std::is_same_v<T, float>) {
    d->Kind = ValueKind::Single;
    d->Name = "float";
  } else if constexpr (std::is_same_v<T, double>) {
    d->Kind = ValueKind::Double;
    d->Name = "double";
  } else if constexpr (std::is_same_v<T, char16_t>) {
    d->Kind = ValueKind::Char;
    d->Name = "char";
  } else if constexpr (std::is_same_v<T, std::string>) {
    d->Kind = ValueKind::String;
    d->Name = "string";
  } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
    d->Kind = ValueKind::Bytes;
    d->Name = "base64Binary";
    d->Count = [](const void* c) { return static_cast<const T*>(c)->size(); };
  } else if constexpr (std::is_same_v<T, std::vector<char16_t>>) {
    d->Kind = ValueKind::Chars;
    d->Name = "ArrayOfchar";
    d->Count = [](const void* c) { return static_cast<const T*>(c)->size(); };
  } else if constexpr (std::is_same_v<T, platform::DateTime>) {
    d->Kind = ValueKind::DateTime;
    d->Name = "dateTime";
  } else if constexpr (std::is_same_v<T, platform::Guid>) {
    d->Kind = ValueKind::Guid;
    d->Name = "guid";
  } else if constexpr (std::is_enum_v<T>) {
    using U = std::underlying_type_t<T>;
    d->Kind = ValueKind::Enum;
    d->Name = ShortTypeName(platform::TypeNameOf<T>());
    d->EnumIsUnsigned = std::is_unsigned_v<U>;
    d->EnumSize = static_cast<int>(sizeof(U));
    // An unsigned 64-bit value above the signed maximum turns negative here; EnumFromNumber
    // reverses that by casting through the underlying type.
    d->EnumToNumber = [](const void* v) { return static_cast<std::int64_t>(*static_cast<const T*>(v)); };
    d->EnumFromNumber = [](void* v, std::int64_t n) {
      *static_cast<T*>(v) = static_cast<T>(static_cast<U>(n));
    };
    if constexpr (HasContract<T>) {
      // The contract gets the descriptor after the defaults are in place, so it works on a named
      // and sized enum.
      Contract<T> contract(*d);
      DescribeContract(contract);
    }
  } else if constexpr (IsOptional<T>::value) {
    using U = typename T::value_type;
    d->Kind = ValueKind::Optional;
    // Element is kept as a function and called when needed, but the two name lines below already
    // build the descriptor of U now.
    d->Element = &DescriptorOf<U>;
    d->Name = DescriptorOf<U>().Name;
    d->Namespace = DescriptorOf<U>().Namespace;
    d->OptionalValue = [](const void* o) -> const void* {
      const auto& opt = *static_cast<const T*>(o);
      return opt ? static_cast<const void*>(&*opt) : nullptr;
    };
    // emplace drops any earlier value and default-constructs a new one for the filler. If the
    // filler throws, the optional is left holding that unfinished value.
    d->OptionalEmplace = [](void* o, Filler fill) { fill(&static_cast<T*>(o)->emplace()); };
  } else if constexpr (IsSequence<T>::value) {
    using U = typename T::value_type;
    d->Kind = ValueKind::Sequence;
    d->Element = &DescriptorOf<U>;
    d->Name = ArrayNameOf(DescriptorOf<U>());
    d->Count = [](const void* c) { return static_cast<const T*>(c)->size(); };
    d->ForEach = [](const void* c, ConstVisitor visit) {
      for (const auto& item : *static_cast<const T*>(c)) {
        if constexpr (std::is_same_v<U, bool>) {
          // std::vector<bool> packs its items into bits, so there is no bool to point at. The copy
          // lives for one visit, and visitors must not keep the pointer.
          bool copy = item;
          visit(&copy);
        } else {
          visit(&item);
        }
      }
    };
    d->Append = [](void* c, Filler fill) {
      auto& container = *static_cast<T*>(c);
      if constexpr (std::is_same_v<U, bool>) {
        // For the same reason a bool is filled in a local first and then pushed.
        bool value = false;
        fill(&value);
        container.push_back(value);
      } else {
        // The item is created in place and filled there, so a filler that throws leaves a partly
        // filled last item behind.
        fill(&container.emplace_back());
      }
    };
  } else if constexpr (IsStringMap<T>::value) {
    using U = typename T::mapped_type;
    d->Kind = ValueKind::Map;
    d->Element = &DescriptorOf<U>;
    // A map to int, for instance, is named "ArrayOfKeyValueOfstringint".
    d->Name = "ArrayOfKeyValueOfstring" + DescriptorOf<U>().Name;
    d->Count = [](const void* c) { return static_cast<const T*>(c)->size(); };
    d->ForEachEntry = [](const void* c, FunctionRef<void(const std::string&, const void*)> visit) {
      for (const auto& [key, value] : *static_cast<const T*>(c)) visit(key, &value);
    };
    d->Insert = [](void* c, std::string key, Filler fill) {
      // The value is completed before the map is touched, so a filler that throws leaves the map
      // as it was. An existing key has its value replaced.
      U value{};
      fill(&value);
      static_cast<T*>(c)->insert_or_assign(std::move(key), std::move(value));
    };
  } else if constexpr (IsSharedPtr<T>::value) {
    using U = typename T::element_type;
    d->Kind = ValueKind::Pointer;
    d->Element = &DescriptorOf<U>;
    d->Name = DescriptorOf<U>().Name;
    d->Namespace = DescriptorOf<U>().Namespace;
    // Returns the object behind the pointer and reports its run-time type. For a null pointer
    // runtimeType is left unchanged, so test the result before using it.
    d->PointerTarget = [](const void* p, std::type_index* runtimeType) -> const void* {
      const auto& pointer = *static_cast<const T*>(p);
      if (!pointer) return nullptr;
      if constexpr (std::is_polymorphic_v<U>) {
        *runtimeType = typeid(*pointer);
        // A dynamic_cast to void gives the start of the most derived object, which is the address
        // that fits the type just reported. Without virtual functions the run-time type is
        // unknown, and the declared one is used.
        return dynamic_cast<const void*>(pointer.get());
      } else {
        *runtimeType = typeid(U);
        return pointer.get();
      }
    };
    // The cast is unchecked: object must already point at its U part, which the Upcast step in
    // ReadObjectForm provides. Ownership is shared with the incoming pointer, so the original
    // deleter still applies.
    d->PointerAssign = [](void* p, std::shared_ptr<void> object) {
      *static_cast<T*>(p) = std::static_pointer_cast<U>(std::move(object));
    };
  } else if constexpr (std::is_same_v<T, std::any>) {
    d->Kind = ValueKind::Any;
    d->Name = "anyType";
    // An empty std::any reports the type of void.
    d->AnyType = [](const void* a) -> std::type_index { return static_cast<const std::any*>(a)->type(); };
    d->AnyAssign = [](void* a, std::any value) { *static_cast<std::any*>(a) = std::move(value); };
  } else if constexpr (std::is_class_v<T> && (HasContract<T> || std::is_base_of_v<IBinarySerializable, T>)) {
    d->Kind = ValueKind::Object;
    d->Name = ShortTypeName(platform::TypeNameOf<T>());
    if constexpr (std::is_base_of_v<IBinarySerializable, T>) {
      // The cast goes to T first and then converts to the interface, which adjusts the address
      // when the interface is not at the start of T. Casting the void pointer straight to the
      // interface would skip that adjustment.
      d->AsBinarySerializable = [](void* v) -> IBinarySerializable* { return static_cast<T*>(v); };
      d->AsConstBinarySerializable = [](const void* v) -> const IBinarySerializable* {
        return static_cast<const T*>(v);
      };
    }
    // A class may have both a contract and its own binary form. WritePayload and ReadPayload then
    // use the binary form.
    if constexpr (HasContract<T>) {
      Contract<T> contract(*d);
      DescribeContract(contract);
    }
  } else {
    // The condition depends on T, so it fails only when this branch is instantiated for an
    // unsupported type.
    static_assert(sizeof(T) == 0,
                  "this type cannot be stored: declare DescribeContract(Contract<T>&) next to it, or use a "
                  "supported shape");
  }
  // Registration comes last because it makes the descriptor visible to other threads and stores it
  // under its full name; both need the fields to be final.
  TypeRegistry::Add(*d);
  return d;
}

}  // namespace detail

// Gives the one descriptor of T, built on first use. The static makes concurrent first calls wait
// for a single build. Build must not come back to DescriptorOf for the same T while it runs, since
// re-entering the initialisation of a static is undefined.
template <typename T>
const TypeDescriptor& DescriptorOf() {
  static_assert(std::is_same_v<T, std::remove_cvref_t<T>>, "describe the plain type");
  static const TypeDescriptor* const descriptor = detail::Build<T>();
  return *descriptor;
}

}  // namespace tarvolin::foundation::serialization
