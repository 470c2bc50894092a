// The behaviors framework that server templates may use: a template attaches a BehaviorCollection to
// one of its elements through the attached property Interaction.Behaviors; each behavior in it
// (IBehavior) subscribes to that element's events while attached, and runs actions (IAction) kept in
// an ActionCollection. The shell's own behaviors are a separate set; teaser templates use only these,
// registered for markup under "PromotionService.Behaviors.Core.Interactivity.*".
//
// Behaviors and actions are elements that are never shown: that gives them a data context, which
// follows the element they are attached to, so a template binds their properties to the teaser.
// Everything runs on the UI thread.
#pragma once

#include <any>
#include <memory>
#include <vector>

#include "platform/ui/DependencyObject.h"
#include "platform/ui/FrameworkElement.h"
#include "platform/ui/ObservableCollection.h"

namespace tarvolin::services::promotion::behaviors {

class IBehavior {
 public:
  virtual ~IBehavior() = default;
  /// The object attached to, or null.
  virtual std::shared_ptr<platform::ui::DependencyObject> AssociatedObject() const = 0;
  virtual void Attach(const std::shared_ptr<platform::ui::DependencyObject>& associatedObject) = 0;
  virtual void Detach() = 0;
};

class IAction {
 public:
  virtual ~IAction() = default;
  /// Runs the action; every action here answers with a bool (whether it did something).
  virtual std::any Execute(const std::any& sender, const std::any& parameter) = 0;
};

/// The base of the framework's behaviors and actions: an element never shown whose data context
/// follows another object's (the element a behavior is attached to, the trigger that holds an action).
class InteractionElement : public platform::ui::FrameworkElement {
 public:
  /// Makes this object's data context follow `source`'s; null stops following.
  void FollowDataContextOf(const std::shared_ptr<platform::ui::DependencyObject>& source);
};

/// The behaviors of one object. Items must be IBehavior, each at most once; while the collection is
/// attached, added items are attached at once and removed ones detached.
class BehaviorCollection : public platform::ui::ObservableCollection<std::shared_ptr<platform::ui::DependencyObject>> {
 public:
  BehaviorCollection();
  std::shared_ptr<platform::ui::DependencyObject> AssociatedObject() const { return associatedObject_.lock(); }
  void Attach(const std::shared_ptr<platform::ui::DependencyObject>& obj);
  void Detach();

 private:
  void OnVectorChanged(const platform::ui::NotifyCollectionChangedEventArgs& args);
  std::shared_ptr<IBehavior> VerifiedAttach(const std::shared_ptr<platform::ui::DependencyObject>& item);
  void RebuildMirror();

  std::weak_ptr<platform::ui::DependencyObject> associatedObject_;
  bool attached_ = false;
  /// The items as they were before the latest change, in order.
  std::vector<std::shared_ptr<IBehavior>> oldCollection_;
};

/// The actions of one trigger; items must be IAction.
class ActionCollection : public platform::ui::ObservableCollection<std::shared_ptr<platform::ui::DependencyObject>> {
 public:
  ActionCollection();

 private:
  static void VerifyType(const std::shared_ptr<platform::ui::DependencyObject>& item);
};

class Interaction {
 public:
  static const platform::ui::DependencyProperty* BehaviorsProperty();
  /// The object's collection, created and attached on first use. Null `obj`: ArgumentNullException.
  static std::shared_ptr<BehaviorCollection> GetBehaviors(platform::ui::DependencyObject* obj);
  static void SetBehaviors(platform::ui::DependencyObject* obj, std::shared_ptr<BehaviorCollection> value);
  /// Runs each action in order with (sender, parameter) and returns their results in that order.
  static std::vector<std::any> ExecuteActions(const std::any& sender, const std::shared_ptr<ActionCollection>& actions,
                                              const std::any& parameter);
};

}  // namespace tarvolin::services::promotion::behaviors
