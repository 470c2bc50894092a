// The identity of a property that dependency objects store by key: its name, owner, value type,
// default value and the callback run when an object's value really changes. Properties are registered
// once per owner type, as function-local statics, and compared by address. An attached property is
// registered the same way and may be set on any dependency object.
//
// Values travel as std::any holding exactly the registered type (std::any itself for "object"
// properties). Equality decides whether a set is a change; it comes from the value type's operator==
// when it has one, else from identity of the stored pointer for shared pointers, else "always changed".
//
// A property also says what a change of it means for an element that holds it (PropertyEffects):
// nothing (the default), a new measure, a new arrange, or only drawing again. Elements read this
// metadata to invalidate just what the change affects.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace tarvolin::platform::ui {

class DependencyObject;
class DependencyProperty;

/// The marker stored where a value is "not set" (ReadLocalValue of an unset property).
struct UnsetValueType {
  friend bool operator==(const UnsetValueType&, const UnsetValueType&) = default;
};

/// What a change of a property's value affects on the element that holds it (flags, combined with |).
/// AffectsMeasure implies arrange and render; AffectsArrange implies render.
enum class PropertyEffects : unsigned {
  None = 0,
  AffectsMeasure = 1,
  AffectsArrange = 2,
  AffectsRender = 4,
};
constexpr PropertyEffects operator|(PropertyEffects a, PropertyEffects b) {
  return static_cast<PropertyEffects>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool HasEffect(PropertyEffects set, PropertyEffects flag) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(flag)) != 0;
}

class DependencyPropertyChangedEventArgs {
 public:
  DependencyPropertyChangedEventArgs(const DependencyProperty* property, std::any oldValue, std::any newValue)
      : Property(property), OldValue(std::move(oldValue)), NewValue(std::move(newValue)) {}
  const DependencyProperty* Property;
  std::any OldValue;
  std::any NewValue;
};

using PropertyChangedCallback = std::function<void(DependencyObject&, const DependencyPropertyChangedEventArgs&)>;

/// Describes how values of a type are compared, converted and checked; built once per value type.
struct ValueTraits {
  std::type_index Type = typeid(void);
  std::function<bool(const std::any&, const std::any&)> Equals;
  /// Turns a value into the property's type when it is of a convertible type; empty when it is not.
  std::function<std::any(const std::any&)> Convert;
  /// The dependency object a value of this type holds (brushes, transforms), or null.
  std::shared_ptr<DependencyObject> (*AsObject)(const std::any&) = nullptr;
};

namespace detail {
template <typename T>
struct IsSharedPtr : std::false_type {};
template <typename U>
struct IsSharedPtr<std::shared_ptr<U>> : std::true_type {
  using Element = U;
};

template <typename T>
struct IsDependencyObjectPtr : std::false_type {};
template <typename U>
struct IsDependencyObjectPtr<std::shared_ptr<U>> : std::is_base_of<DependencyObject, U> {};

template <typename T>
bool AnyValueEquals(const std::any& a, const std::any& b) {
  const T* x = std::any_cast<T>(&a);
  const T* y = std::any_cast<T>(&b);
  if (!x || !y) return false;
  if constexpr (requires { *x == *y; }) return static_cast<bool>(*x == *y);
  else return false;
}

/// A hash agreeing with AnyValueEquals<T>: std::hash where the type has one (shared pointers hash by
/// identity), else one value for every value of the type (correct, only slower to look up).
template <typename T>
std::size_t AnyValueHash(const std::any& a) {
  if constexpr (requires(const T& x) { std::hash<T>{}(x); }) {
    if (const T* x = std::any_cast<T>(&a)) return std::hash<T>{}(*x);
  }
  return 0;
}

/// Equality of two loosely typed values: same type and equal by that type's registered comparison.
bool AnyEquals(const std::any& a, const std::any& b);
/// A hash of a loosely typed value that agrees with AnyEquals (equal values hash alike).
std::size_t AnyHash(const std::any& a);
void RegisterValueType(std::type_index type, std::function<bool(const std::any&, const std::any&)> equals,
                       std::size_t (*hash)(const std::any&) = nullptr);

/// Lets AnyEquals compare values of `T` (shared pointers by identity, value types by their ==); cheap
/// after the first call for a type.
template <typename T>
void RegisterEquality() {
  static const bool registered = [] {
    RegisterValueType(typeid(T), &AnyValueEquals<T>, &AnyValueHash<T>);
    return true;
  }();
  (void)registered;
}
std::shared_ptr<DependencyObject> AsDependencyObject(const std::any& value);

template <typename T>
ValueTraits MakeTraits() {
  ValueTraits traits;
  traits.Type = typeid(T);
  if constexpr (std::is_same_v<T, std::any>) {
    traits.Equals = [](const std::any& a, const std::any& b) { return AnyEquals(a, b); };
    traits.Convert = [](const std::any& v) { return v; };
  } else {
    RegisterValueType(typeid(T), &AnyValueEquals<T>, &AnyValueHash<T>);
    traits.Equals = &AnyValueEquals<T>;
    if constexpr (IsDependencyObjectPtr<T>::value) {
      traits.AsObject = [](const std::any& v) -> std::shared_ptr<DependencyObject> {
        auto p = std::any_cast<T>(&v);
        return p ? std::shared_ptr<DependencyObject>(*p) : nullptr;
      };
    }
    traits.Convert = [](const std::any& v) -> std::any {
      if (v.type() == typeid(T)) return v;
      if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
        if (auto p = std::any_cast<int>(&v)) return static_cast<T>(*p);
        if (auto p = std::any_cast<double>(&v)) return static_cast<T>(*p);
        if (auto p = std::any_cast<float>(&v)) return static_cast<T>(*p);
        if (auto p = std::any_cast<long>(&v)) return static_cast<T>(*p);
        if (auto p = std::any_cast<long long>(&v)) return static_cast<T>(*p);
        if (auto p = std::any_cast<unsigned long>(&v)) return static_cast<T>(*p);
        if (auto p = std::any_cast<unsigned>(&v)) return static_cast<T>(*p);
      }
      if constexpr (std::is_same_v<T, std::string>) {
        if (auto p = std::any_cast<const char*>(&v)) return std::string(*p ? *p : "");
      }
      if constexpr (IsSharedPtr<T>::value) {
        using E = typename IsSharedPtr<T>::Element;
        if constexpr (std::is_base_of_v<DependencyObject, E>) {
          if (auto object = AsDependencyObject(v)) {
            if (auto typed = std::dynamic_pointer_cast<E>(object)) return T(typed);
          }
          if (!v.has_value()) return T();
        } else {
          if (!v.has_value()) return T();
        }
      }
      return {};
    };
  }
  return traits;
}
}  // namespace detail

class DependencyProperty {
 public:
  /// Registers a property of `Owner` holding values of `T`.
  template <typename T, typename Owner>
  static const DependencyProperty* Register(std::string name, T defaultValue = T{},
                                            PropertyChangedCallback changed = {}) {
    return Register<T, Owner>(std::move(name), std::move(defaultValue), PropertyEffects::None,
                              std::move(changed));
  }
  /// Registers a property of `Owner` whose changes affect layout or drawing as `effects` says.
  template <typename T, typename Owner>
  static const DependencyProperty* Register(std::string name, T defaultValue, PropertyEffects effects,
                                            PropertyChangedCallback changed = {}) {
    return Add(std::move(name), typeid(Owner), MakeOwnerTest<Owner>(), detail::MakeTraits<T>(),
               std::any(std::move(defaultValue)), std::move(changed), false, false, effects);
  }

  /// Registers an attached property owned by `Owner`, settable on any dependency object.
  template <typename T, typename Owner>
  static const DependencyProperty* RegisterAttached(std::string name, T defaultValue = T{},
                                                    PropertyChangedCallback changed = {}) {
    return RegisterAttached<T, Owner>(std::move(name), std::move(defaultValue), PropertyEffects::None,
                                      std::move(changed));
  }
  /// Registers an attached property; `effects` apply to the element it is set on (a change of a
  /// child's cell or position re-lays out the child, and so its panel).
  template <typename T, typename Owner>
  static const DependencyProperty* RegisterAttached(std::string name, T defaultValue, PropertyEffects effects,
                                                    PropertyChangedCallback changed = {}) {
    return Add(
        std::move(name), typeid(Owner), [](const DependencyObject&) { return true; }, detail::MakeTraits<T>(),
        std::any(std::move(defaultValue)), std::move(changed), true, false, effects);
  }

  /// Registers a property whose value flows down the element tree where nothing closer sets it.
  template <typename T, typename Owner>
  static const DependencyProperty* RegisterInherited(std::string name, T defaultValue = T{},
                                                     PropertyChangedCallback changed = {}) {
    return Add(std::move(name), typeid(Owner), MakeOwnerTest<Owner>(), detail::MakeTraits<T>(),
               std::any(std::move(defaultValue)), std::move(changed), false, true, PropertyEffects::None);
  }

  /// The registered property of that name that applies to `target` (non-attached first), or null.
  static const DependencyProperty* Find(const DependencyObject& target, const std::string& name);
  /// Every registered property whose value inherits down the tree.
  static std::vector<const DependencyProperty*> InheritedProperties();

  static const std::any& UnsetValue();
  static bool IsUnset(const std::any& value) { return value.type() == typeid(UnsetValueType); }

  const std::string& Name() const { return name_; }
  std::type_index OwnerType() const { return owner_; }
  std::type_index ValueType() const { return traits_.Type; }
  const std::any& DefaultValue() const { return default_; }
  bool IsAttached() const { return attached_; }
  bool Inherits() const { return inherits_; }
  bool AppliesTo(const DependencyObject& target) const { return ownerTest_(target); }
  const PropertyChangedCallback& Changed() const { return changed_; }
  PropertyEffects Effects() const { return effects_; }

  bool AreEqual(const std::any& a, const std::any& b) const;
  /// The dependency object `value` holds when this property holds such objects; null otherwise.
  std::shared_ptr<DependencyObject> ObjectIn(const std::any& value) const {
    if (traits_.AsObject) return traits_.AsObject(value);
    return detail::AsDependencyObject(value);
  }
  /// The value converted to this property's type; throws ArgumentException when it cannot be.
  std::any Coerce(const std::any& value) const;

  DependencyProperty(const DependencyProperty&) = delete;
  DependencyProperty& operator=(const DependencyProperty&) = delete;

 private:
  DependencyProperty() = default;
  template <typename Owner>
  static std::function<bool(const DependencyObject&)> MakeOwnerTest() {
    return [](const DependencyObject& target) { return dynamic_cast<const Owner*>(&target) != nullptr; };
  }
  static const DependencyProperty* Add(std::string name, std::type_index owner,
                                       std::function<bool(const DependencyObject&)> ownerTest,
                                       ValueTraits traits, std::any defaultValue,
                                       PropertyChangedCallback changed, bool attached, bool inherits,
                                       PropertyEffects effects);

  std::string name_;
  std::type_index owner_ = typeid(void);
  std::function<bool(const DependencyObject&)> ownerTest_;
  ValueTraits traits_;
  std::any default_;
  PropertyChangedCallback changed_;
  bool attached_ = false;
  bool inherits_ = false;
  PropertyEffects effects_ = PropertyEffects::None;
};

}  // namespace tarvolin::platform::ui
