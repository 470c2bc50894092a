/*
 * Ties behaviors to elements and keeps the tie in step with the collection that lists them.
 * Setting the attached property, or asking for it the first time, attaches a collection to its
 * element; from then on the collection's own change event attaches and detaches single behaviors
 * through SetAssociatedObject. Elements are held by plain pointer, so a dying collection calls
 * Abandon to make its behaviors forget theirs.
 */
#include "ui/behaviors/Behavior.h"

#include <utility>

#include "platform/core/Exceptions.h"
#include "platform/ui/Binding.h"
#include "platform/ui/markup/RelativeBinding.h"
#include "platform/ui/markup/XamlTypeRegistry.h"

namespace tarvolin::ui {

using namespace platform::ui;

namespace {
const platform::ui::markup::XamlRegistration<Behavior> behaviorType("Tarvolin.Behaviors.Behavior",
                                                                            [](auto& t) {
                                                                              t.Base("FrameworkElement");
                                                                            });
const platform::ui::markup::XamlRegistration<Interaction> interactionType(
    "Tarvolin.Behaviors.Interaction", [](auto& t) {
      t.template AttachedCollection<FrameworkElement, std::shared_ptr<Behavior>>(
          "Behaviors", [](FrameworkElement& element, std::shared_ptr<Behavior> behavior) {
            // GetBehaviors returns a collection that is already attached, so each behavior written
            // in markup attaches as it is appended.
            Interaction::GetBehaviors(&element)->Append(std::move(behavior));
          });
    });
}  // namespace

Behavior::~Behavior() {
  if (associated_ && loadedToken_) associated_->Loaded.Remove(loadedToken_);
}

// With the pointer null, destructors that unsubscribe from the element find nothing to look up and
// leave it alone.
void Behavior::Abandon() {
  associated_ = nullptr;
  loadedToken_ = 0;
}

// A behavior already attached is detached first, even from the same element. OnDetaching runs
// while associated_ is still set, because subclasses reach the element through it to drop their
// handlers; OnAttached likewise runs after the new element is in place.
void Behavior::SetAssociatedObject(FrameworkElement* element) {
  if (associated_) {
    associated_->Loaded.Remove(loadedToken_);
    loadedToken_ = 0;
    try {
      OnDetaching();
    } catch (...) {
      // The element is let go even when a behavior fails to detach from it.
      associated_ = nullptr;
      throw;
    }
    associated_ = nullptr;
  }
  // Cuts the data context tied to the former element, so a detached behavior does not go on
  // following its view model.
  ClearBinding(DataContextProperty());
  SetDataContext(std::any());
  associated_ = element;
  if (!element) return;
  loadedToken_ = element->Loaded.Add([this](const std::any&, const RoutedEventArgs&) {
    if (!associated_) return;
    auto source = associated_->SharedFromThis();
    Binding binding("DataContext");
    // A shared element can be bound to, so later changes of its data context arrive here; for one
    // without shared ownership the current value is copied at each load.
    if (source)
      platform::ui::markup::BindToElement(*this, DataContextProperty(), source, binding);
    else
      SetDataContext(associated_->DataContext());
  });
  OnAttached();
}

BehaviorsCollection::BehaviorsCollection() {
  CollectionChanged().Add([this](const std::any&, const NotifyCollectionChangedEventArgs& args) {
    auto behaviorOf = [](const std::any& value) {
      auto p = std::any_cast<std::shared_ptr<Behavior>>(&value);
      return p ? *p : nullptr;
    };
    // Changes made before Attach need no work, since Attach goes through the whole list itself.
    if (!element_) return;
    if (args.Action == NotifyCollectionChangedAction::Move) return;
    for (const auto& removed : args.OldItems)
      if (auto behavior = behaviorOf(removed)) behavior->SetAssociatedObject(nullptr);
    if (args.Action == NotifyCollectionChangedAction::Reset) {
      // A clear names no old items: the behaviors that left are the attached ones no longer listed.
      for (auto* behavior : std::exchange(attached_, {})) {
        bool stays = false;
        for (const auto& item : Items()) stays = stays || item.get() == behavior;
        if (!stays && behavior->AssociatedObject() == element_) behavior->SetAssociatedObject(nullptr);
      }
      // Behaviors already on this element are passed over, as setting the same element again would
      // run a full detach and attach.
      for (const auto& behavior : Items())
        if (behavior && behavior->AssociatedObject() != element_) behavior->SetAssociatedObject(element_);
      Remember();
      return;
    }
    for (const auto& added : args.NewItems)
      if (auto behavior = behaviorOf(added)) behavior->SetAssociatedObject(element_);
    Remember();
  });
}

void BehaviorsCollection::Remember() {
  attached_.clear();
  for (const auto& behavior : Items())
    if (behavior) attached_.push_back(behavior.get());
}

BehaviorsCollection::~BehaviorsCollection() {
  // The collection dies with its element, whose events are already gone: let go without touching it.
  for (const auto& behavior : Items())
    if (behavior) behavior->Abandon();
}

void BehaviorsCollection::Attach(FrameworkElement* element) {
  if (element_ == element) return;
  Detach();
  element_ = element;
  for (const auto& behavior : Items())
    if (behavior) behavior->SetAssociatedObject(element_);
  Remember();
}

void BehaviorsCollection::Detach() {
  if (!element_) return;
  for (const auto& behavior : Items())
    if (behavior && behavior->AssociatedObject()) behavior->SetAssociatedObject(nullptr);
  element_ = nullptr;
}

const DependencyProperty* Interaction::BehaviorsProperty() {
  static auto p = DependencyProperty::RegisterAttached<std::shared_ptr<BehaviorsCollection>, Interaction>(
      "Behaviors", nullptr, [](DependencyObject& d, const DependencyPropertyChangedEventArgs& e) {
        auto previous = std::any_cast<std::shared_ptr<BehaviorsCollection>>(e.OldValue);
        auto next = std::any_cast<std::shared_ptr<BehaviorsCollection>>(e.NewValue);
        if (previous == next) return;
        // The old collection lets go before the new one attaches, so a behavior listed in both
        // ends up attached.
        if (previous) previous->Detach();
        if (next) next->Attach(dynamic_cast<FrameworkElement*>(&d));
      });
  return p;
}

std::shared_ptr<BehaviorsCollection> Interaction::GetBehaviors(DependencyObject* obj) {
  if (!obj) throw platform::ArgumentNullException("obj");
  auto collection = obj->Get<std::shared_ptr<BehaviorsCollection>>(BehaviorsProperty());
  if (!collection) {
    collection = std::make_shared<BehaviorsCollection>();
    // Storing the new collection runs the property's change callback, which attaches it while it
    // is still empty.
    obj->SetValue(BehaviorsProperty(), std::any(collection));
  }
  return collection;
}

void Interaction::SetBehaviors(DependencyObject* obj, std::shared_ptr<BehaviorsCollection> value) {
  if (!obj) throw platform::ArgumentNullException("obj");
  obj->SetValue(BehaviorsProperty(), std::any(std::move(value)));
}

}  // namespace tarvolin::ui
