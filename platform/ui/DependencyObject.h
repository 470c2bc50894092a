// The base of everything in the element tree and of the helper objects that carry bindable values
// (transforms, brushes, animations, behaviors). A dependency object stores values by property, in
// layers that take precedence in this order: a running animation, the local value (also what a
// binding writes), the explicit style, the default (theme) style, the value inherited from the parent
// (for inheriting properties), and the property's default. Whenever the effective value really
// changes, the property's changed callback and then the object's own property-change listeners run.
//
// Dependency objects live on the UI thread and are owned through std::shared_ptr (create them with
// std::make_shared); nothing here is locked. An object made on a thread that runs a dispatcher belongs
// to that thread: writing its values from another thread fails with InvalidOperationException (post
// the write to OwnerDispatcher() instead; bindings do that for sources that notify from other threads).
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/DependencyProperty.h"

namespace tarvolin::platform::async {
class Dispatcher;
}

namespace tarvolin::platform::ui {

class Binding;
class BindingExpression;

/// The precedence layer a value is written to.
enum class ValueLayer { Animation, Local, Style, ThemeStyle };

class DependencyObject : public std::enable_shared_from_this<DependencyObject> {
 public:
  DependencyObject();
  virtual ~DependencyObject();
  DependencyObject(const DependencyObject&) = delete;
  DependencyObject& operator=(const DependencyObject&) = delete;

  /// The effective value.
  std::any GetValue(const DependencyProperty* property) const;
  template <typename T>
  T Get(const DependencyProperty* property) const {
    if constexpr (std::is_same_v<T, std::any>) return GetValue(property);
    else return std::any_cast<T>(GetValue(property));
  }

  /// Sets the local value. A one-way binding on the property is removed; a two-way binding stays and
  /// receives the value.
  void SetValue(const DependencyProperty* property, const std::any& value);
  template <typename T>
  void Set(const DependencyProperty* property, T value) {
    if constexpr (!std::is_same_v<T, std::any>) detail::RegisterEquality<T>();
    if constexpr (detail::IsDependencyObjectPtr<T>::value) {
      SetValue(property, std::any(std::shared_ptr<DependencyObject>(std::move(value))));
    } else {
      SetValue(property, std::any(std::move(value)));
    }
  }
  void ClearValue(const DependencyProperty* property);
  /// The local value, or DependencyProperty::UnsetValue().
  std::any ReadLocalValue(const DependencyProperty* property) const;
  bool HasLocalValue(const DependencyProperty* property) const;

  /// Writes a value into a lower or higher layer (styles and animations use this).
  void SetLayerValue(const DependencyProperty* property, ValueLayer layer, const std::any& value);
  void ClearLayerValue(const DependencyProperty* property, ValueLayer layer);

  /// Calls `callback` after every real change of `property` on this object (of any property when
  /// `property` is null); returns a token.
  std::int64_t RegisterPropertyChangedCallback(const DependencyProperty* property,
                                               std::function<void(DependencyObject&, const DependencyProperty*)> callback);
  void UnregisterPropertyChangedCallback(const DependencyProperty* property, std::int64_t token);

  /// Binds `property` to the source described by `binding`, replacing any earlier binding of it.
  void SetBinding(const DependencyProperty* property, const Binding& binding);
  /// The binding expression on `property`, or null.
  std::shared_ptr<BindingExpression> GetBindingExpression(const DependencyProperty* property) const;
  void ClearBinding(const DependencyProperty* property);

  /// The object inherited values come from (an element's parent); null at a root.
  virtual DependencyObject* InheritanceParent() const { return nullptr; }
  /// The objects that inherit from this one.
  virtual void ForEachInheritanceChild(const std::function<void(DependencyObject&)>& visit) const {}
  /// Re-evaluates inherited values after the inheritance parent changed. Inherited values are cached
  /// per object, so an inheriting property must be registered before objects take a parent (the
  /// classes that own one register it in their constructor).
  void RefreshInheritedValues();

  /// The dispatcher of the thread this object belongs to; null when it was made on a thread without one.
  std::shared_ptr<async::Dispatcher> OwnerDispatcher() const { return dispatcher_.lock(); }
  /// Whether the calling thread may use this object (its owner thread, or any thread for an object
  /// that belongs to none).
  bool CheckAccess() const;

  /// This object as a shared pointer; null when it was not created through std::make_shared.
  std::shared_ptr<DependencyObject> SharedFromThis() { return weak_from_this().lock(); }

 protected:
  /// Called after every real change of the effective value, after the property's own callback.
  virtual void OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) {}

 private:
  struct Entry {
    std::optional<std::any> animation, local, style, theme, inherited;
  };
  std::any ComputeEffective(const DependencyProperty* property, const Entry* entry) const;
  void Update(const DependencyProperty* property, const std::function<void(Entry&)>& change);
  void PropagateInherited(const DependencyProperty* property, const std::any& value);
  void VerifyAccess() const;

  std::weak_ptr<async::Dispatcher> dispatcher_;
  std::unordered_map<const DependencyProperty*, Entry> values_;
  struct Listener {
    std::int64_t token;
    std::function<void(DependencyObject&, const DependencyProperty*)> callback;
    /// Set when unregistered, so a change already being announced skips it.
    std::shared_ptr<bool> removed;
  };
  std::unordered_map<const DependencyProperty*, std::vector<Listener>> listeners_;
  std::int64_t lastListenerToken_ = 0;
  std::map<const DependencyProperty*, std::shared_ptr<BindingExpression>> bindings_;
  bool writingFromBinding_ = false;
  friend class BindingExpression;
};

}  // namespace tarvolin::platform::ui
