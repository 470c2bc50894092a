/*
 * Listens for one named event on a source object and runs a list of actions when it is raised.
 * Attach picks the source, either SourceObject or the associated object, and SetResolvedSource
 * moves the subscription whenever that choice changes. The source is held weakly and the handlers
 * hold the trigger weakly, so neither keeps the other alive. Removal needs the source and event
 * name used for registration, hence the old subscription goes before either is replaced. "Loaded"
 * has its own path, and failures of actions stop at OnEvent.
 */
#include "services/promotion/behaviors/EventTriggerBehavior.h"

#include "platform/async/Tasks.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/DesignMode.h"
#include "platform/ui/Window.h"
#include "platform/ui/markup/XamlTypeRegistry.h"

namespace tarvolin::services::promotion::behaviors {

using platform::ui::DependencyObject;
using platform::ui::DependencyProperty;
using platform::ui::DependencyPropertyChangedEventArgs;
using platform::ui::FrameworkElement;

namespace {
namespace markup = platform::ui::markup;

const markup::XamlRegistration<EventTriggerBehavior> eventTriggerBehaviorType(
    "PromotionService.Behaviors.Core.Interactions.EventTriggerBehavior", [](auto& t) {
      t.Base("FrameworkElement")
          .Content("Actions")
          .Properties({&EventTriggerBehavior::EventNameProperty, &EventTriggerBehavior::SourceObjectProperty})
          .template Collection<std::any>("Actions", [](EventTriggerBehavior& trigger, std::any item) {
            // The pointer form of any_cast gives null for another stored type, so text or a null
            // element inside the trigger throws here rather than later, when the event is raised.
            auto action = std::any_cast<std::shared_ptr<DependencyObject>>(&item);
            if (!action || !*action) throw platform::InvalidOperationException("Non action added to action collection");
            trigger.Actions()->Append(*action);
          });
    });

/// Whether `object` (in its std::any form) is the same object as `held`.
bool SameObject(const std::any& object, const std::shared_ptr<DependencyObject>& held, bool hadOne) {
  // hadOne tells "no source" apart from a source pointer that is null. An empty object equals only
  // the absence of a source; a value that is not a DependencyObject never counts as the same.
  auto element = std::any_cast<std::shared_ptr<DependencyObject>>(&object);
  if (!object.has_value()) return !hadOne;
  return hadOne && element && *element == held;
}
}  // namespace

// The handler would find its weak pointer expired anyway; removing it keeps dead entries from
// piling up on a source that outlives the trigger.
EventTriggerBehavior::~EventTriggerBehavior() {
  if (hasResolvedSource_) UnregisterEvent(EventName());
}

const DependencyProperty* EventTriggerBehavior::ActionsProperty() {
  // The default is null because a default value is shared by all triggers; a collection placed
  // here would mix their actions. Actions() creates one per trigger instead.
  static auto p = DependencyProperty::Register<std::shared_ptr<ActionCollection>, EventTriggerBehavior>(
      "Actions", std::shared_ptr<ActionCollection>());
  return p;
}

const DependencyProperty* EventTriggerBehavior::EventNameProperty() {
  static auto p = DependencyProperty::Register<std::string, EventTriggerBehavior>(
      "EventName", std::string("Loaded"), [](DependencyObject& d, const DependencyPropertyChangedEventArgs& e) {
        static_cast<EventTriggerBehavior&>(d).OnEventNameChanged(std::any_cast<std::string>(e.OldValue),
                                                                 std::any_cast<std::string>(e.NewValue));
      });
  return p;
}

const DependencyProperty* EventTriggerBehavior::SourceObjectProperty() {
  static auto p = DependencyProperty::Register<std::any, EventTriggerBehavior>(
      "SourceObject", std::any(), [](DependencyObject& d, const DependencyPropertyChangedEventArgs&) {
        static_cast<EventTriggerBehavior&>(d).OnSourceObjectChanged();
      });
  return p;
}

// Creates the collection on first use. SharedFromThis requires the trigger to be owned by a
// shared_ptr already, so this cannot be called from a constructor.
std::shared_ptr<ActionCollection> EventTriggerBehavior::Actions() {
  auto actions = Get<std::shared_ptr<ActionCollection>>(ActionsProperty());
  if (!actions) {
    actions = std::make_shared<ActionCollection>();
    // The trigger owns the collection and the collection owns this handler, so a strong pointer
    // would form a cycle that never frees them.
    std::weak_ptr<DependencyObject> weak = SharedFromThis();
    // Each action's data context follows the trigger's, so its bindings reach the template's source.
    actions->CollectionChanged().Add([weak](const std::any&, const platform::ui::NotifyCollectionChangedEventArgs& args) {
      auto self = weak.lock();
      for (const auto& added : args.NewItems)
        if (auto element = std::dynamic_pointer_cast<InteractionElement>(std::any_cast<std::shared_ptr<DependencyObject>>(added)))
          element->FollowDataContextOf(self);
    });
    SetValue(ActionsProperty(), std::any(actions));
  }
  return actions;
}

void EventTriggerBehavior::Attach(const std::shared_ptr<DependencyObject>& associatedObject) {
  // Attaching again to the same object is a no-op, as is attaching in design mode; another object
  // needs a Detach first, or the next line throws.
  if ((IsAttached() && associatedObject == AssociatedObject()) || platform::ui::DesignMode::DesignModeEnabled()) return;
  if (IsAttached()) throw platform::InvalidOperationException("Cannot attach behavior multiple times");
  associatedObject_ = associatedObject;
  // Must be set before the source is resolved, because SetResolvedSource ignores a source while
  // the trigger is unattached.
  attached_ = associatedObject != nullptr;
  FollowDataContextOf(associatedObject);
  SetResolvedSource(ComputeResolvedSource());
}

void EventTriggerBehavior::Detach() {
  // Done first, while the source and event name still describe the subscription to remove. An
  // empty source passes the attachment check in SetResolvedSource.
  SetResolvedSource(std::any());
  associatedObject_.reset();
  attached_ = false;
  FollowDataContextOf(nullptr);
}

std::shared_ptr<DependencyObject> EventTriggerBehavior::Held(const std::any& value) {
  auto object = std::any_cast<std::shared_ptr<DependencyObject>>(&value);
  return object ? *object : nullptr;
}

std::any EventTriggerBehavior::ComputeResolvedSource() const {
  // A local value wins even when it is empty, in which case the trigger has no source at all;
  // clearing the local value brings back the associated object.
  if (HasLocalValue(SourceObjectProperty())) return SourceObject();
  auto associated = AssociatedObject();
  return associated ? std::any(associated) : std::any();
}

void EventTriggerBehavior::SetResolvedSource(const std::any& source) {
  if (!IsAttached() && source.has_value()) return;
  auto current = resolvedSource_.lock();
  // An expired source has nothing to unsubscribe from, so the flag is lowered before the
  // comparison and a new source is then treated as the first one.
  if (hasResolvedSource_ && !current) hasResolvedSource_ = false;  // the old source is gone with its events
  if (SameObject(source, current, hasResolvedSource_)) return;
  // UnregisterEvent reads resolvedSource_, so it has to run before the new source is stored.
  if (hasResolvedSource_) UnregisterEvent(EventName());
  auto next = Held(source);
  resolvedSource_ = next;
  hasResolvedSource_ = next != nullptr;
  if (hasResolvedSource_) RegisterEvent(EventName());
}

void EventTriggerBehavior::RegisterEvent(const std::string& name) {
  if (name.empty()) return;
  auto source = resolvedSource_.lock();
  if (!source) return;
  std::weak_ptr<DependencyObject> weak = SharedFromThis();
  if (name != "Loaded") {
    auto type = markup::XamlTypeRegistry::TypeOf(std::any(source));
    auto event = type ? type->FindEvent(name) : nullptr;
    // A misspelt event name is an error, raised as soon as the trigger is attached or renamed,
    // whereas an empty name simply listens to nothing.
    if (!event) throw platform::ArgumentException("CannotFindEventNameExceptionMessage");
    eventToken_ = event->Add(std::any(source), [weak](const std::any&, const std::any& args) {
      if (auto self = std::static_pointer_cast<EventTriggerBehavior>(weak.lock())) self->OnEvent(args);
    });
    return;
  }
  if (isLoadedEventRegistered_) return;
  auto element = std::dynamic_pointer_cast<FrameworkElement>(source);
  // An element that is already loaded gets no subscription, and the actions are not run in its
  // place.
  if (!element || IsElementLoaded(element.get())) return;
  isLoadedEventRegistered_ = true;
  eventToken_ = element->Loaded.Add([weak](const std::any&, const platform::ui::RoutedEventArgs& args) {
    // The arguments travel as a pointer to the caller's object, valid only while the event is
    // being raised; an action must not keep it.
    if (auto self = std::static_pointer_cast<EventTriggerBehavior>(weak.lock())) self->OnEvent(std::any(&args));
  });
}

// Takes the name as a parameter because after a rename the event must be looked up under its old
// name. A vanished source only leaves the token and flag to be cleared.
void EventTriggerBehavior::UnregisterEvent(const std::string& name) {
  if (name.empty()) return;
  auto source = resolvedSource_.lock();
  if (name != "Loaded") {
    // Token 0 stands for no subscription, which makes a repeated call harmless.
    if (eventToken_ == 0) return;
    if (source)
      if (auto type = markup::XamlTypeRegistry::TypeOf(std::any(source)))
        if (auto event = type->FindEvent(name)) event->Remove(std::any(source), eventToken_);
    eventToken_ = 0;
    return;
  }
  if (!isLoadedEventRegistered_) return;
  isLoadedEventRegistered_ = false;
  if (auto element = std::dynamic_pointer_cast<FrameworkElement>(source)) element->Loaded.Remove(eventToken_);
  eventToken_ = 0;
}

void EventTriggerBehavior::OnEvent(const std::any& args) {
  auto source = resolvedSource_.lock();
  try {
    // The source is passed as the sender in base-pointer form, so an action without its own target
    // works on the object that raised the event, not on the associated object when SourceObject
    // differs.
    Interaction::ExecuteActions(source ? std::any(source) : std::any(), Actions(), args);
  } catch (...) {
    // A server template's action must never end the application: its failure is reported and logged.
    platform::async::ReportUnhandledError(std::current_exception());
  }
}

void EventTriggerBehavior::OnSourceObjectChanged() { SetResolvedSource(ComputeResolvedSource()); }

void EventTriggerBehavior::OnEventNameChanged(const std::string& oldName, const std::string& newName) {
  // Before attachment there is nothing to move; Attach registers under whatever name is set by
  // then.
  if (!IsAttached() || !hasResolvedSource_) return;
  UnregisterEvent(oldName);
  RegisterEvent(newName);
}

bool EventTriggerBehavior::IsElementLoaded(const FrameworkElement* element) {
  if (!element) return false;
  if (element->VisualParent()) return true;
  // The window's root element may have no visual parent, so it is recognised by being the current
  // window's content.
  auto window = platform::ui::Window::Current();
  return window && window->Content().get() == element;
}

}  // namespace tarvolin::services::promotion::behaviors
