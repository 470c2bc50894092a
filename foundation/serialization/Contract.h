// Contract<T>: how a stored type declares its data contract, once, for every serializer. A type gets
// a descriptor by a free function found next to it (argument-dependent lookup):
//
//   inline void DescribeContract(serialization::Contract<Operation>& c) {
//     c.Name("Operation", "Tarvolin.Models")
//         .Property("Date", &Operation::Date, &Operation::SetDate)
//         .Field("Count", &Stats::count);
//   }
//
// Members are stored in the order they are declared; `Base<B>()` puts B's members first and lets the
// type stand where a std::shared_ptr<B> is declared; `KnownType<D>()` lets D stand where this type is
// declared. Enumerations need no contract (they are stored as numbers); one may add `Value` names, which
// the XML form prefers. Built-in shapes (numbers, strings, byte and char arrays, DateTime, optionals,
// sequences, string-keyed maps, shared_ptr and std::any) need nothing. DescriptorOf<T>() builds the
// descriptor on first use, on any thread.
#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "foundation/serialization/TypeDescriptor.h"
#include "foundation/serialization/detail/Members.h"

namespace tarvolin::foundation::serialization {

template <typename T>
const TypeDescriptor& DescriptorOf();

/// The type identity the serializers' KnownTypes lists hold.
template <typename T>
const TypeDescriptor* TypeOf() {
  return &DescriptorOf<T>();
}

template <typename T>
class Contract {
 public:
  explicit Contract(TypeDescriptor& descriptor) : d_(descriptor) {}

  /// The data-contract name and namespace (defaults: the C++ class name and no namespace).
  Contract& Name(std::string name, std::string ns = {}) {
    d_.Name = std::move(name);
    d_.Namespace = std::move(ns);
    return *this;
  }

  /// A data member held in a public field.
  template <typename V, typename C>
  Contract& Field(std::string name, V C::*field) {
    static_assert(std::is_base_of_v<C, T>, "Field() needs a field of T");
    d_.Members.push_back(std::make_unique<detail::FieldMember<T, V>>(std::move(name), &DescriptorOf<V>,
                                                                     static_cast<V T::*>(field)));
    return *this;
  }

  /// A data member behind a getter (member function or callable on const T&) and a setter (member
  /// function or callable on T& and the value).
  template <typename Getter, typename Setter>
  Contract& Property(std::string name, Getter getter, Setter setter) {
    using V = std::remove_cvref_t<std::invoke_result_t<Getter, const T&>>;
    d_.Members.push_back(std::make_unique<detail::PropertyMember<T, V, Getter, Setter>>(
        std::move(name), &DescriptorOf<V>, std::move(getter), std::move(setter)));
    return *this;
  }

  /// Declares B a base class: its members come first and T may stand where B is declared.
  template <typename B>
  Contract& Base() {
    static_assert(std::is_base_of_v<B, T>, "Base<B>() needs B to be a base class of T");
    const TypeDescriptor& base = DescriptorOf<B>();
    std::vector<std::unique_ptr<MemberDescriptor>> inherited;
    for (const auto& member : base.Members)
      inherited.push_back(std::make_unique<detail::InheritedMember<T, B>>(*member));
    for (auto& member : d_.Members) inherited.push_back(std::move(member));
    d_.Members = std::move(inherited);
    auto toBase = [](std::shared_ptr<void> object) -> std::shared_ptr<void> {
      return std::static_pointer_cast<B>(std::static_pointer_cast<T>(std::move(object)));
    };
    d_.Bases.push_back({typeid(B), toBase});
    for (const auto& further : base.Bases)
      d_.Bases.push_back({further.Base, [toBase, next = further.Upcast](std::shared_ptr<void> object) {
                            return next(toBase(std::move(object)));
                          }});
    return *this;
  }

  /// Declares D a type that may stand where T is declared.
  template <typename D>
  Contract& KnownType() {
    d_.KnownTypes.push_back(&DescriptorOf<D>);
    return *this;
  }

  /// A step run on the object after the service answer reader (services/common/ServiceJson) has read
  /// it: a member function of T or a callable on T&, to settle values that depend on each other.
  template <typename Hook>
  Contract& AfterReading(Hook hook) {
    d_.AfterReading = [hook](void* value) { std::invoke(hook, *static_cast<T*>(value)); };
    return *this;
  }

  /// Names one value of an enumeration.
  Contract& Value(T value, std::string name) requires std::is_enum_v<T> {
    d_.EnumNames.emplace_back(static_cast<std::int64_t>(value), std::move(name));
    return *this;
  }

 private:
  TypeDescriptor& d_;
};

namespace detail {

template <typename T>
concept HasContract = requires(Contract<T>& contract) {
  DescribeContract(contract);
};

}  // namespace detail

}  // namespace tarvolin::foundation::serialization

#include "foundation/serialization/detail/BuildDescriptor.h"
