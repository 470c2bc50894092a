// A piece of view logic attached to an element in markup through Interaction.Behaviors. A behavior is
// an element of its own that is never shown: while attached it subscribes to its element's events
// (OnAttached) and drops every subscription when detached (OnDetaching); from the element's first load
// on, its data context follows the element's, so its bindings reach the same view model.
#pragma once

#include <memory>

#include "platform/core/Event.h"
#include "platform/ui/FrameworkElement.h"
#include "platform/ui/ObservableCollection.h"

namespace tarvolin::ui {

class Behavior : public platform::ui::FrameworkElement {
 public:
  Behavior() = default;
  ~Behavior() override;
  platform::ui::FrameworkElement* AssociatedObject() const { return associated_; }
  /// Attaches to `element`, or detaches with null (called by the behavior collection).
  void SetAssociatedObject(platform::ui::FrameworkElement* element);
  /// Forgets an element that is being destroyed, without touching it.
  void Abandon();

 protected:
  virtual void OnAttached() {}
  virtual void OnDetaching() {}

 private:
  platform::ui::FrameworkElement* associated_ = nullptr;
  platform::EventToken loadedToken_ = 0;
};

template <typename T>
class TypedBehavior : public Behavior {
 public:
  T* AssociatedElement() const { return dynamic_cast<T*>(AssociatedObject()); }
};

/// The behaviors of one element: added ones are attached, removed or replaced ones detached.
class BehaviorsCollection : public platform::ui::ObservableCollection<std::shared_ptr<Behavior>> {
 public:
  BehaviorsCollection();
  ~BehaviorsCollection();
  void Attach(platform::ui::FrameworkElement* element);
  void Detach();

 private:
  void Remember();
  platform::ui::FrameworkElement* element_ = nullptr;
  // The behaviors attached now (the collection holds them), so a clear can detach them.
  std::vector<Behavior*> attached_;
};

class Interaction {
 public:
  static const platform::ui::DependencyProperty* BehaviorsProperty();
  /// The element's collection, created (and attached) on first use.
  static std::shared_ptr<BehaviorsCollection> GetBehaviors(platform::ui::DependencyObject* obj);
  static void SetBehaviors(platform::ui::DependencyObject* obj, std::shared_ptr<BehaviorsCollection> value);
};

}  // namespace tarvolin::ui
