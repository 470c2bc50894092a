// Access to an object's properties and methods by name, through a table of named accessors that each
// class registers for itself. Lookups use the object's run-time class and only what that class
// registered: members registered for a base class are not found through a derived object. A null
// object, an unknown name or a value of another type is an error.
#pragma once

#include <any>
#include <functional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "platform/core/Exceptions.h"

namespace tarvolin::foundation {

class ReflectionExtension {
 public:
  using Getter = std::function<std::any(const void* object)>;
  using Method = std::function<std::any(void* object, const std::vector<std::any>& parameters)>;

  /// Registers a readable property of class C. Any thread.
  template <typename C, typename F>
  static void RegisterProperty(const std::string& name, F getter) {
    AddProperty(typeid(C), name, [getter](const void* object) -> std::any {
      return std::any(getter(*static_cast<const C*>(object)));
    });
  }

  /// Registers a method of class C; `method(C&, parameters)` returns its result (empty std::any for none).
  template <typename C, typename F>
  static void RegisterMethod(const std::string& name, F method) {
    AddMethod(typeid(C), name, [method](void* object, const std::vector<std::any>& parameters) -> std::any {
      return method(*static_cast<C*>(object), parameters);
    });
  }

  /// The value of the property `propertyName` declared by the run-time class of `handledValue`.
  template <typename T, typename C>
  static T GetPropertyValue(const C* handledValue, const std::string& propertyName) {
    if (handledValue == nullptr) throw platform::ArgumentNullException("handledValue");
    auto getter = GetReflectionProperty(RuntimeType(*handledValue), propertyName);
    std::any value = getter(MostDerived(handledValue));
    if (const T* typed = std::any_cast<T>(&value)) return *typed;
    throw platform::InvalidOperationException("Property " + propertyName + " does not hold the requested type.");
  }

  /// The result of the method `methodName` declared by the run-time class of `handledValue`.
  template <typename C>
  static std::any InvokeMethod(C* handledValue, const std::string& methodName,
                               const std::vector<std::any>& parameters) {
    if (handledValue == nullptr) throw platform::ArgumentNullException("handledValue");
    auto method = GetMethodInfo(RuntimeType(*handledValue), methodName);
    return method(const_cast<void*>(MostDerived(handledValue)), parameters);
  }

  /// The method `methodName` declared by the run-time class of `handledValue`, bound to nothing: call
  /// it with that object (or another of the same run-time class). Empty when the class declares none.
  template <typename C>
  static std::function<std::any(C*, const std::vector<std::any>&)> FindMethod(const C* handledValue,
                                                                             const std::string& methodName) {
    if (handledValue == nullptr) throw platform::ArgumentNullException("handledValue");
    auto method = TryGetMethodInfo(RuntimeType(*handledValue), methodName);
    if (!method) return {};
    return [method](C* object, const std::vector<std::any>& parameters) {
      return method(const_cast<void*>(MostDerived(object)), parameters);
    };
  }

 private:
  template <typename C>
  static std::type_index RuntimeType(const C& object) {
    return std::type_index(typeid(object));
  }
  template <typename C>
  static const void* MostDerived(const C* object) {
    if constexpr (std::is_polymorphic_v<C>)
      return dynamic_cast<const void*>(object);
    else
      return object;
  }

  static void AddProperty(const std::type_info& type, const std::string& name, Getter getter);
  static void AddMethod(const std::type_info& type, const std::string& name, Method method);
  static Getter GetReflectionProperty(std::type_index type, const std::string& propertyName);
  static Method GetMethodInfo(std::type_index type, const std::string& methodName);
  static Method TryGetMethodInfo(std::type_index type, const std::string& methodName);
};

}  // namespace tarvolin::foundation
