/*
 * Keeps an object's behaviors attached or detached in step with the collection that lists them,
 * and lets markup fill these collections. Storing a collection in the attached property runs its
 * change callback, which detaches the previous collection and attaches the next one. From then on,
 * list changes reach OnVectorChanged, which attaches what came in and detaches what went out.
 * Removals are told by index, so BehaviorCollection keeps oldCollection_ as a mirror to find the
 * behavior that left. ExecuteActions is the other end: a trigger hands it an ActionCollection to
 * run.
 */
#include "services/promotion/behaviors/Interaction.h"

#include <algorithm>
#include <utility>

#include "platform/core/Exceptions.h"
#include "platform/ui/Binding.h"
#include "platform/ui/DesignMode.h"
#include "platform/ui/markup/RelativeBinding.h"
#include "platform/ui/markup/XamlTypeRegistry.h"

namespace tarvolin::services::promotion::behaviors {

using platform::ui::DependencyObject;
using platform::ui::NotifyCollectionChangedAction;
using platform::ui::NotifyCollectionChangedEventArgs;

namespace {

namespace markup = platform::ui::markup;

/// The behavior an item of the collection is, or null.
std::shared_ptr<IBehavior> AsBehavior(const std::shared_ptr<DependencyObject>& item) {
  return std::dynamic_pointer_cast<IBehavior>(item);
}

// The pointer form of any_cast yields null instead of throwing, so a value of another type and a
// null item both come back as null, and callers need a single check.
std::shared_ptr<DependencyObject> ItemOf(const std::any& value) {
  auto item = std::any_cast<std::shared_ptr<DependencyObject>>(&value);
  return item ? *item : nullptr;
}

const markup::XamlRegistration<Interaction> interactionType(
    "PromotionService.Behaviors.Core.Interactivity.Interaction", [](auto& t) {
      t.template AttachedCollection<DependencyObject, std::any>("Behaviors", [](DependencyObject& obj, std::any item) {
        // Markup may name the collection itself or list the behaviors directly.
        if (auto collection = std::any_cast<std::shared_ptr<BehaviorCollection>>(&item)) {
          Interaction::SetBehaviors(&obj, *collection);
          return;
        }
        auto behavior = ItemOf(item);
        if (!behavior) throw platform::InvalidOperationException("Non behavior added to behavior collection");
        // GetBehaviors creates and attaches the collection when the object has none yet, so this
        // Append goes through OnVectorChanged. That is also where an element that is no IBehavior
        // is refused; the check above only catches values that are no DependencyObject.
        Interaction::GetBehaviors(&obj)->Append(behavior);
      });
    });
const markup::XamlRegistration<BehaviorCollection> behaviorCollectionType(
    "PromotionService.Behaviors.Core.Interactivity.BehaviorCollection", [](auto& t) {
      t.template Items<std::any>([](BehaviorCollection& c, std::any item) {
        auto behavior = ItemOf(item);
        if (!behavior) throw platform::InvalidOperationException("Non behavior added to behavior collection");
        c.Append(behavior);
      });
    });
const markup::XamlRegistration<ActionCollection> actionCollectionType(
    "PromotionService.Behaviors.Core.Interactivity.ActionCollection", [](auto& t) {
      t.template Items<std::any>([](ActionCollection& c, std::any item) {
        auto action = ItemOf(item);
        if (!action) throw platform::InvalidOperationException("Non action added to action collection");
        c.Append(action);
      });
    });

}  // namespace

// The old binding is cleared first in every case, so switching sources never leaves two in play.
// With a null source the local value goes too.
void InteractionElement::FollowDataContextOf(const std::shared_ptr<DependencyObject>& source) {
  ClearBinding(DataContextProperty());
  if (!source) {
    ClearValue(DataContextProperty());
    return;
  }
  // A source whose type has no DataContext property offers nothing to follow, so the binding is
  // left out.
  if (!platform::ui::DependencyProperty::Find(*source, "DataContext")) return;
  markup::BindToElement(*this, DataContextProperty(), source, platform::ui::Binding("DataContext"));
}

BehaviorCollection::BehaviorCollection() {
  CollectionChanged().Add(
      [this](const std::any&, const NotifyCollectionChangedEventArgs& args) { OnVectorChanged(args); });
}

// Checks the item, then attaches it if the collection itself is attached; the caller puts the
// result into the mirror. Both checks come before Attach, so a refused item is never attached. The
// duplicate search works because the mirror does not hold the new item yet.
std::shared_ptr<IBehavior> BehaviorCollection::VerifiedAttach(const std::shared_ptr<DependencyObject>& item) {
  auto behavior = AsBehavior(item);
  if (!behavior) throw platform::InvalidOperationException("Non behavior added to behavior collection");
  if (std::find(oldCollection_.begin(), oldCollection_.end(), behavior) != oldCollection_.end())
    throw platform::InvalidOperationException("Duplicate behavior in collection");
  if (auto associated = AssociatedObject()) behavior->Attach(associated);
  return behavior;
}

void BehaviorCollection::OnVectorChanged(const NotifyCollectionChangedEventArgs& args) {
  auto detachIfAttached = [](const std::shared_ptr<IBehavior>& behavior) {
    if (behavior && behavior->AssociatedObject()) behavior->Detach();
  };
  // After Detach the mirror is empty while the items stay in the collection, so an index can be
  // valid for the list and still point past the mirror. Such changes are skipped here, and the
  // next Attach rebuilds the mirror.
  auto inMirror = [this](int index) { return index >= 0 && static_cast<std::size_t>(index) < oldCollection_.size(); };
  switch (args.Action) {
    case NotifyCollectionChangedAction::Reset:
      // The mirror is emptied before the items are verified again, otherwise each item kept across
      // the reset would count as its own duplicate. While it refills, item 2 is compared only with
      // items 0 and 1, so real duplicates are still found.
      for (auto& behavior : std::exchange(oldCollection_, {})) detachIfAttached(behavior);
      for (const auto& item : Items()) oldCollection_.push_back(VerifiedAttach(item));
      break;
    case NotifyCollectionChangedAction::Add: {
      auto behavior = VerifiedAttach(ItemOf(args.NewItems.front()));
      // The index is forced into the mirror's range: -1 becomes 0, and 5 with two entries becomes
      // 2, which appends.
      auto index = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(args.NewStartingIndex, 0)), 0,
                                           oldCollection_.size());
      oldCollection_.insert(oldCollection_.begin() + static_cast<std::ptrdiff_t>(index), behavior);
      break;
    }
    case NotifyCollectionChangedAction::Remove:
      if (!inMirror(args.OldStartingIndex)) break;
      detachIfAttached(oldCollection_[static_cast<std::size_t>(args.OldStartingIndex)]);
      oldCollection_.erase(oldCollection_.begin() + args.OldStartingIndex);
      break;
    case NotifyCollectionChangedAction::Replace: {
      if (!inMirror(args.OldStartingIndex)) break;
      auto at = static_cast<std::size_t>(args.OldStartingIndex);
      detachIfAttached(oldCollection_[at]);
      // The replaced entry leaves the mirror first, so putting an item back in its own place is no duplicate.
      oldCollection_[at] = nullptr;
      oldCollection_[at] = VerifiedAttach(ItemOf(args.NewItems.front()));
      break;
    }
    case NotifyCollectionChangedAction::Move:
      if (!inMirror(args.OldStartingIndex) || !inMirror(args.NewStartingIndex)) break;
      {
        auto moved = oldCollection_[static_cast<std::size_t>(args.OldStartingIndex)];
        // The target index counts positions after the removal, so erasing first is right: moving 0
        // to 2 in A, B, C leaves B, C and then gives B, C, A. The behavior stays attached
        // throughout.
        oldCollection_.erase(oldCollection_.begin() + args.OldStartingIndex);
        oldCollection_.insert(oldCollection_.begin() + args.NewStartingIndex, moved);
      }
      break;
  }
}

// Only lists the behaviors and attaches none. Attach has already set associatedObject_ when it
// calls this, so going through VerifiedAttach here would attach each behavior twice.
void BehaviorCollection::RebuildMirror() {
  oldCollection_.clear();
  for (const auto& item : Items()) {
    auto behavior = AsBehavior(item);
    if (!behavior) throw platform::InvalidOperationException("Non behavior added to behavior collection");
    oldCollection_.push_back(behavior);
  }
}

void BehaviorCollection::Attach(const std::shared_ptr<DependencyObject>& obj) {
  // Attaching again to the same object does nothing, and in design mode the collection stays
  // unattached, so its behaviors do not run there.
  if ((attached_ && obj == AssociatedObject()) || platform::ui::DesignMode::DesignModeEnabled()) return;
  // The flag alone is not enough: the object is held weakly, and once it is gone the collection
  // may be attached to another one without a Detach in between.
  if (attached_ && AssociatedObject())
    throw platform::InvalidOperationException("Cannot attach behavior multiple times");
  associatedObject_ = obj;
  attached_ = obj != nullptr;
  // The mirror is rebuilt here: a detach emptied it, and later changes index into it.
  RebuildMirror();
  for (const auto& behavior : oldCollection_) behavior->Attach(obj);
}

// Behaviors that report no associated object are skipped. The items themselves stay in the
// collection, so a later Attach can bring the same behaviors back.
void BehaviorCollection::Detach() {
  for (const auto& behavior : oldCollection_)
    if (behavior && behavior->AssociatedObject()) behavior->Detach();
  associatedObject_.reset();
  attached_ = false;
  oldCollection_.clear();
}

ActionCollection::ActionCollection() {
  CollectionChanged().Add([this](const std::any&, const NotifyCollectionChangedEventArgs& args) {
    switch (args.Action) {
      case NotifyCollectionChangedAction::Reset:
        for (const auto& item : Items()) VerifyType(item);
        break;
      // Only changes that bring in an item need the type check; Remove and Move fall to the
      // default.
      case NotifyCollectionChangedAction::Add:
      case NotifyCollectionChangedAction::Replace:
        VerifyType(ItemOf(args.NewItems.front()));
        break;
      default:
        break;
    }
  });
}

void ActionCollection::VerifyType(const std::shared_ptr<DependencyObject>& item) {
  if (!std::dynamic_pointer_cast<IAction>(item))
    throw platform::InvalidOperationException("Non action added to action collection");
}

const platform::ui::DependencyProperty* Interaction::BehaviorsProperty() {
  static auto p = platform::ui::DependencyProperty::RegisterAttached<std::shared_ptr<BehaviorCollection>, Interaction>(
      "Behaviors", nullptr, [](DependencyObject& d, const platform::ui::DependencyPropertyChangedEventArgs& e) {
        auto previous = std::any_cast<std::shared_ptr<BehaviorCollection>>(e.OldValue);
        auto next = std::any_cast<std::shared_ptr<BehaviorCollection>>(e.NewValue);
        // Setting the same collection again must not detach and reattach its behaviors. For a real
        // change the old collection lets go before the new one attaches.
        if (previous == next) return;
        if (previous && previous->AssociatedObject()) previous->Detach();
        if (next) next->Attach(d.SharedFromThis());
      });
  return p;
}

// The new collection is stored before it is returned, and storing it runs the property's callback,
// which attaches it. Behaviors the caller appends afterwards are therefore attached at once,
// except in design mode.
std::shared_ptr<BehaviorCollection> Interaction::GetBehaviors(DependencyObject* obj) {
  if (!obj) throw platform::ArgumentNullException("obj");
  auto collection = obj->Get<std::shared_ptr<BehaviorCollection>>(BehaviorsProperty());
  if (!collection) {
    collection = std::make_shared<BehaviorCollection>();
    obj->SetValue(BehaviorsProperty(), std::any(collection));
  }
  return collection;
}

void Interaction::SetBehaviors(DependencyObject* obj, std::shared_ptr<BehaviorCollection> value) {
  if (!obj) throw platform::ArgumentNullException("obj");
  obj->SetValue(BehaviorsProperty(), std::any(std::move(value)));
}

std::vector<std::any> Interaction::ExecuteActions(const std::any& sender, const std::shared_ptr<ActionCollection>& actions,
                                                  const std::any& parameter) {
  std::vector<std::any> results;
  if (!actions || platform::ui::DesignMode::DesignModeEnabled()) return results;
  // A copy: an action may change the collection it runs from.
  auto items = actions->Items();
  // The copied shared pointers also keep an action alive while it runs, even if it removes itself
  // from the collection.
  for (const auto& item : items)
    if (auto action = std::dynamic_pointer_cast<IAction>(item)) results.push_back(action->Execute(sender, parameter));
  return results;
}

}  // namespace tarvolin::services::promotion::behaviors
