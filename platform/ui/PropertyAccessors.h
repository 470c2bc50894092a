// What lets a binding read and write properties of plain (non-dependency) objects such as view models:
// each type registers, once, a getter and optionally a setter per bindable property name. A source is
// then an std::any holding the std::shared_ptr<T> the type was registered with. When T announces its
// changes (INotifyPropertyChanged), bindings listen to it.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>

#include "platform/core/INotifyPropertyChanged.h"
#include "platform/ui/DependencyProperty.h"

namespace tarvolin::platform::ui {

class PropertyAccessors {
 public:
  using Getter = std::function<std::any(const std::any& object)>;
  using Setter = std::function<void(const std::any& object, const std::any& value)>;
  using NotifierOf = std::function<INotifyPropertyChanged*(const std::any& object)>;

  /// Registers `name` on objects held as std::shared_ptr<T>.
  template <typename T, typename V>
  static void Register(const std::string& name, std::function<V(T&)> getter, std::function<void(T&, V)> setter = {}) {
    Getter get = [getter](const std::any& object) -> std::any {
      auto& p = std::any_cast<const std::shared_ptr<T>&>(object);
      if (!p) return {};
      if constexpr (std::is_same_v<V, std::any>) return getter(*p);
      else return std::any(getter(*p));
    };
    Setter set;
    if (setter) {
      set = [setter](const std::any& object, const std::any& value) {
        auto& p = std::any_cast<const std::shared_ptr<T>&>(object);
        if (!p) return;
        if constexpr (std::is_same_v<V, std::any>) setter(*p, value);
        else setter(*p, std::any_cast<V>(value));
      };
    }
    NotifierOf notifier;
    if constexpr (std::is_base_of_v<INotifyPropertyChanged, T>) {
      notifier = [](const std::any& object) -> INotifyPropertyChanged* {
        return std::any_cast<const std::shared_ptr<T>&>(object).get();
      };
    }
    // A model set twice as a data context is the same context: compare holders by identity.
    detail::RegisterEquality<std::shared_ptr<T>>();
    Add(typeid(std::shared_ptr<T>), name, std::move(get), std::move(set), std::move(notifier));
  }

  struct Accessor {
    Getter Get;
    Setter Set;
    NotifierOf Notifier;
  };
  /// The accessor of `name` for the object's held type, if registered.
  static std::optional<Accessor> Find(const std::any& object, const std::string& name);

 private:
  static void Add(std::type_index type, const std::string& name, Getter get, Setter set, NotifierOf notifier);
};

}  // namespace tarvolin::platform::ui
