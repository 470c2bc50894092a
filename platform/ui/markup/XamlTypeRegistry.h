// The types markup may create, with their members, content property and collection behaviour, and
// the conversions from attribute text to every value type the object model uses.
//
// Each layer registers its creatable types, one statement per type next to the type:
//   XamlRegistration<Grid> grid("Grid", [](auto& t) { t.Base("Panel").Attached({&Grid::RowProperty}); });
// A type is named by its full name: types of the presentation namespace by their bare name ("Grid"),
// types of "using:Namespace" namespaces as "Namespace.Name". The describing function runs on the first
// lookup of the type, so registering costs nothing at start-up and may run in static initialisers.
//
// Objects travel as std::any in one form per type: dependency objects as
// std::shared_ptr<DependencyObject>, every other class as the std::shared_ptr<T> it was registered for,
// plain values (numbers, strings, structs) as themselves.
#pragma once

#include <any>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/ICommand.h"
#include "platform/ui/DataTemplateSelector.h"
#include "platform/ui/DependencyObject.h"
#include "platform/ui/IValueConverter.h"

namespace tarvolin::platform::ui::markup {

/// One settable (or collection) member of a type, or an attached member of its owner type.
struct XamlMember {
  std::string Name;
  /// The dependency property behind the member, or null for a plain member.
  const DependencyProperty* Property = nullptr;
  /// The value type text converts to (the property's value type for dependency properties).
  std::type_index Type = typeid(void);
  /// Sets the value on `target`; empty for a collection member.
  std::function<void(const std::any& target, const std::any& value)> Set;
  /// Adds one item to the collection the member holds on `target`; empty for a value member.
  std::function<void(const std::any& target, const std::any& item)> Add;
  bool IsAttached = false;
  /// A member the reader handles itself ("TargetProperty" of storyboards, resolved by name at the end).
  std::string Special;
};

/// An event of a type, subscribed by its name (the promotion templates' triggers name events as text).
/// The handler receives the sender and a pointer to the event's arguments (`const Args*` or `Args*`,
/// valid during the call only).
struct XamlEvent {
  using Handler = std::function<void(const std::any& sender, const std::any& args)>;
  std::string Name;
  /// Subscribes `handler` to the event of `target` (in its std::any form); returns the token.
  std::function<EventToken(const std::any& target, Handler handler)> Add;
  /// Removes the handler added under `token` from the event of `target`.
  std::function<void(const std::any& target, EventToken token)> Remove;
};

/// A creatable (or base) type as markup sees it.
class XamlType {
 public:
  std::string FullName;
  std::type_index Type = typeid(void);
  /// A new instance in its std::any form; empty for a type markup cannot create.
  std::function<std::any()> Create;
  /// Whether an object in its std::any form is of this type (or derives from it).
  std::function<bool(const std::any&)> IsInstance;
  /// The registered name of the base type whose members this one inherits; empty at a root.
  std::string BaseName;
  /// The member that element children and text content go to; empty when the type has none.
  std::string ContentProperty;
  /// For a collection type: adds an element child.
  std::function<void(const std::any& self, const std::any& item)> AddItem;
  /// For a dictionary type: adds a keyed child.
  std::function<void(const std::any& self, const std::string& key, const std::any& item)> AddKeyed;
  /// Text conversion for a type used as a value (x:String and the like).
  std::function<std::any(const std::string& text)> FromText;
  bool IsDependencyObject = false;
  bool IsFrameworkElement = false;

  /// The member of that name on this type or its bases (attached members excluded), or null.
  const XamlMember* FindMember(const std::string& name) const;
  /// The attached member `name` this type owns, or null.
  const XamlMember* FindAttached(const std::string& name) const;
  /// The event of that name on this type or its bases, or null.
  const XamlEvent* FindEvent(const std::string& name) const;
  /// The registered base type, or null.
  const XamlType* Base() const;
  /// Whether this type is `other` or derives from it.
  bool IsA(const XamlType& other) const;

  std::map<std::string, XamlMember> Members;
  std::map<std::string, XamlMember> AttachedMembers;
  std::map<std::string, XamlEvent> Events;
};

/// Turns a value into the form a member of `type` takes (an object into one of its interfaces, an
/// element into a dependency object pointer); empty when it cannot.
std::any CastValue(const std::any& value, std::type_index type);

/// The text converter for values of `type`: throws FormatException when the text does not fit.
using TextConverter = std::function<std::any(const std::string& text)>;
void RegisterTextConverter(std::type_index type, TextConverter converter);
/// Converts `text` to `type`; throws FormatException (bad text) or NotSupportedException (no
/// conversion from text to that type).
std::any ConvertFromText(const std::string& text, std::type_index type);

/// Registers the names of an enumeration's values for conversion from text.
template <typename E>
void RegisterEnum(std::initializer_list<std::pair<const char*, E>> values);
/// For a registered enumeration `type`: the value whose name is exactly `name` (letter case counts,
/// no blanks trimmed), or an empty value when none is; nullopt when `type` is no registered enumeration.
std::optional<std::any> EnumValueByExactName(std::type_index type, const std::string& name);

class XamlTypeRegistry {
 public:
  /// Adds a type whose description `describe` fills on first lookup.
  static void Add(const std::string& fullName, std::function<void(XamlType&)> describe);
  /// The type of that full name, or null.
  static const XamlType* Find(const std::string& fullName);
  /// The registered type of an object in its std::any form (most derived first), or null.
  static const XamlType* TypeOf(const std::any& object);
  /// Every registered full name.
  static std::vector<std::string> Names();
  /// Registers a conversion between two std::any forms (a class to one of its interfaces).
  static void AddCast(std::type_index from, std::type_index to,
                      std::function<std::any(const std::any&)> cast);
  static std::function<std::any(const std::any&)> FindCast(std::type_index from, std::type_index to);
};

namespace detail {
void RegisterEnumNames(std::type_index type,
                       std::vector<std::pair<std::string, std::function<std::any()>>> values);
void RegisterTypeIndex(std::type_index held, const std::string& fullName);
const XamlMember MakePropertyMember(const DependencyProperty* property, bool attached);
}  // namespace detail

template <typename E>
void RegisterEnum(std::initializer_list<std::pair<const char*, E>> values) {
  std::vector<std::pair<std::string, std::function<std::any()>>> named;
  for (auto& [name, value] : values) {
    E v = value;
    named.emplace_back(name, [v] { return std::any(v); });
  }
  detail::RegisterEnumNames(typeid(E), std::move(named));
}

/// Fills the description of type T (the argument of a registration's describing function).
template <typename T>
class XamlTypeBuilder {
 public:
  explicit XamlTypeBuilder(XamlType& type) : type_(type) {}
  /// The description being filled, for members the helpers below do not cover.
  XamlType& Type() { return type_; }

  XamlTypeBuilder& Base(const std::string& baseName) {
    type_.BaseName = baseName;
    return *this;
  }
  XamlTypeBuilder& Content(const std::string& member) {
    type_.ContentProperty = member;
    return *this;
  }
  /// Dependency properties of T, named by their registered names.
  XamlTypeBuilder& Properties(std::initializer_list<const DependencyProperty* (*)()> properties) {
    for (auto accessor : properties) {
      auto property = accessor();
      type_.Members[property->Name()] = detail::MakePropertyMember(property, false);
    }
    return *this;
  }
  /// Attached properties T owns ("Grid.Row").
  XamlTypeBuilder& Attached(std::initializer_list<const DependencyProperty* (*)()> properties) {
    for (auto accessor : properties) {
      auto property = accessor();
      type_.AttachedMembers[property->Name()] = detail::MakePropertyMember(property, true);
    }
    return *this;
  }
  /// A plain member of type V.
  template <typename V>
  XamlTypeBuilder& Member(const std::string& name, std::function<void(T&, V)> set) {
    XamlMember member;
    member.Name = name;
    member.Type = typeid(V);
    member.Set = [set](const std::any& target, const std::any& value) {
      set(*Self(target), Value<V>(value));
    };
    type_.Members[name] = std::move(member);
    return *this;
  }
  /// A collection member whose items are of type V.
  template <typename V>
  XamlTypeBuilder& Collection(const std::string& name, std::function<void(T&, V)> add) {
    XamlMember member;
    member.Name = name;
    member.Type = typeid(V);
    member.Add = [add](const std::any& target, const std::any& item) { add(*Self(target), Value<V>(item)); };
    type_.Members[name] = std::move(member);
    return *this;
  }
  /// An attached collection member owned by T, added to targets of type Target.
  template <typename Target, typename V>
  XamlTypeBuilder& AttachedCollection(const std::string& name, std::function<void(Target&, V)> add) {
    XamlMember member;
    member.Name = name;
    member.Type = typeid(V);
    member.IsAttached = true;
    member.Add = [add](const std::any& target, const std::any& item) {
      auto object =
          std::dynamic_pointer_cast<Target>(std::any_cast<std::shared_ptr<DependencyObject>>(target));
      if (!object) throw std::invalid_argument("the attached collection does not apply to this element");
      add(*object, Value<V>(item));
    };
    type_.AttachedMembers[name] = std::move(member);
    return *this;
  }
  /// An event of T reached through `access` (an Event or a RoutedEventHandlers member), by name.
  template <typename Access>
  XamlTypeBuilder& Event(const std::string& name, Access access) {
    XamlEvent event;
    event.Name = name;
    event.Add = [access](const std::any& target, XamlEvent::Handler handler) -> EventToken {
      auto self = Self(target);
      return access(*self).Add([handler](const std::any& sender, auto& args) { handler(sender, std::any(&args)); });
    };
    event.Remove = [access](const std::any& target, EventToken token) { access(*Self(target)).Remove(token); };
    type_.Events[name] = std::move(event);
    return *this;
  }
  /// T is a collection of V: element children are added with `add`.
  template <typename V>
  XamlTypeBuilder& Items(std::function<void(T&, V)> add) {
    type_.AddItem = [add](const std::any& self, const std::any& item) { add(*Self(self), Value<V>(item)); };
    return *this;
  }
  /// T is a dictionary: element children are added under their keys.
  XamlTypeBuilder& Keyed(std::function<void(T&, const std::string&, const std::any&)> add) {
    type_.AddKeyed = [add](const std::any& self, const std::string& key, const std::any& item) {
      add(*Self(self), key, item);
    };
    return *this;
  }
  /// T (a class) also travels as a pointer to interface I.
  template <typename I>
  XamlTypeBuilder& Implements() {
    if constexpr (std::is_base_of_v<DependencyObject, T>) {
      // Dependency objects share one held form: reach the interface by a cross-cast.
      XamlTypeRegistry::AddCast(HeldType(), typeid(std::shared_ptr<I>), [](const std::any& v) -> std::any {
        auto object = std::dynamic_pointer_cast<I>(std::any_cast<std::shared_ptr<DependencyObject>>(v));
        return object ? std::any(object) : std::any();
      });
    } else {
      XamlTypeRegistry::AddCast(HeldType(), typeid(std::shared_ptr<I>),
                                [](const std::any& v) -> std::any { return std::shared_ptr<I>(Self(v)); });
    }
    return *this;
  }

  /// The object a value in its std::any form holds, as T.
  static std::shared_ptr<T> Self(const std::any& value) {
    if constexpr (std::is_base_of_v<DependencyObject, T>) {
      auto object = std::dynamic_pointer_cast<T>(std::any_cast<std::shared_ptr<DependencyObject>>(value));
      if (!object) throw std::bad_any_cast();
      return object;
    } else {
      return std::any_cast<std::shared_ptr<T>>(value);
    }
  }
  static std::type_index HeldType() {
    if constexpr (std::is_base_of_v<DependencyObject, T>)
      return typeid(std::shared_ptr<DependencyObject>);
    else
      return typeid(std::shared_ptr<T>);
  }

 private:
  template <typename V>
  static V Value(const std::any& value) {
    if constexpr (std::is_same_v<V, std::any>) {
      return value;
    } else {
      if constexpr (ui::detail::IsSharedPtr<V>::value) {
        if (!value.has_value()) return V();
      }
      auto cast = CastValue(value, typeid(V));
      if constexpr (ui::detail::IsDependencyObjectPtr<V>::value) {
        using E = typename ui::detail::IsSharedPtr<V>::Element;
        if (auto object = std::any_cast<std::shared_ptr<DependencyObject>>(&cast)) {
          auto typed = std::dynamic_pointer_cast<E>(*object);
          if (!typed && *object) throw std::bad_any_cast();
          return typed;
        }
      }
      return std::any_cast<V>(cast);
    }
  }

  XamlType& type_;
};

/// Registers T under `fullName`; `describe` adds its members. Place one next to the type.
template <typename T>
class XamlRegistration {
 public:
  template <typename Describe>
  XamlRegistration(const std::string& fullName, Describe describe) {
    XamlTypeRegistry::Add(fullName, [describe](XamlType& type) {
      type.Type = typeid(T);
      type.IsDependencyObject = std::is_base_of_v<DependencyObject, T>;
      if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
        type.Create = []() -> std::any {
          if constexpr (std::is_base_of_v<DependencyObject, T>)
            return std::any(std::shared_ptr<DependencyObject>(std::make_shared<T>()));
          else
            return std::any(std::make_shared<T>());
        };
      }
      type.IsInstance = [](const std::any& object) {
        if constexpr (std::is_base_of_v<DependencyObject, T>) {
          auto p = std::any_cast<std::shared_ptr<DependencyObject>>(&object);
          return p && dynamic_cast<T*>(p->get()) != nullptr;
        } else {
          return std::any_cast<std::shared_ptr<T>>(&object) != nullptr;
        }
      };
      XamlTypeBuilder<T> builder(type);
      if constexpr (std::is_base_of_v<IValueConverter, T>) builder.template Implements<IValueConverter>();
      if constexpr (std::is_base_of_v<ICommand, T>) builder.template Implements<ICommand>();
      if constexpr (std::is_base_of_v<DataTemplateSelector, T>)
        builder.template Implements<DataTemplateSelector>();
      describe(builder);
    });
    detail::RegisterTypeIndex(typeid(T), fullName);
    if constexpr (!std::is_base_of_v<DependencyObject, T>)
      detail::RegisterTypeIndex(typeid(std::shared_ptr<T>), fullName);
  }
};

}  // namespace tarvolin::platform::ui::markup
