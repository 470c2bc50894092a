// The member adapters behind Contract::Field, Contract::Property and inherited members.
#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "foundation/serialization/TypeDescriptor.h"

namespace tarvolin::foundation::serialization::detail {

template <typename T, typename V>
class FieldMember final : public MemberDescriptor {
 public:
  FieldMember(std::string name, DescriptorFn type, V T::*field)
      : MemberDescriptor(std::move(name), type), field_(field) {}
  void Get(const void* object, ConstVisitor visit) const override {
    visit(&(static_cast<const T*>(object)->*field_));
  }
  void Set(void* object, Filler fill) const override { fill(&(static_cast<T*>(object)->*field_)); }

 private:
  V T::*field_;
};

template <typename T, typename V, typename Getter, typename Setter>
class PropertyMember final : public MemberDescriptor {
 public:
  PropertyMember(std::string name, DescriptorFn type, Getter getter, Setter setter)
      : MemberDescriptor(std::move(name), type), getter_(std::move(getter)), setter_(std::move(setter)) {}
  void Get(const void* object, ConstVisitor visit) const override {
    // A getter returning a reference is visited in place; one returning a value is kept for the call.
    decltype(auto) value = std::invoke(getter_, *static_cast<const T*>(object));
    visit(static_cast<const void*>(&value));
  }
  void Set(void* object, Filler fill) const override {
    V value{};
    fill(&value);
    std::invoke(setter_, *static_cast<T*>(object), std::move(value));
  }

 private:
  Getter getter_;
  Setter setter_;
};

/// A member declared by base class B, reached through an object of derived class T.
template <typename T, typename B>
class InheritedMember final : public MemberDescriptor {
 public:
  explicit InheritedMember(const MemberDescriptor& inner)
      : MemberDescriptor(inner.Name(), inner.TypeFn()), inner_(inner) {}
  void Get(const void* object, ConstVisitor visit) const override {
    inner_.Get(static_cast<const B*>(static_cast<const T*>(object)), visit);
  }
  void Set(void* object, Filler fill) const override {
    inner_.Set(static_cast<B*>(static_cast<T*>(object)), fill);
  }

 private:
  const MemberDescriptor& inner_;
};

}  // namespace tarvolin::foundation::serialization::detail
