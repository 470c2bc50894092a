// A behavior that runs its actions whenever an event of its source fires: the source is SourceObject
// when that has a value of its own (also none, or a binding), else the object the behavior is attached
// to; the event is named by EventName ("Loaded" by default) and looked up by name among the events the
// markup registry knows for the source's type. A "Loaded" trigger on an element that is already loaded
// never fires. An action that fails is reported to the application's handler of unhandled errors;
// the trigger keeps firing. UI thread.
#pragma once

#include <any>
#include <memory>
#include <string>

#include "platform/core/Event.h"
#include "services/promotion/behaviors/Interaction.h"

namespace tarvolin::services::promotion::behaviors {

class EventTriggerBehavior : public InteractionElement, public IBehavior {
 public:
  EventTriggerBehavior() = default;
  ~EventTriggerBehavior() override;

  static const platform::ui::DependencyProperty* ActionsProperty();
  static const platform::ui::DependencyProperty* EventNameProperty();
  static const platform::ui::DependencyProperty* SourceObjectProperty();

  /// The actions, created on first read.
  std::shared_ptr<ActionCollection> Actions();
  std::string EventName() const { return Get<std::string>(EventNameProperty()); }
  void SetEventName(std::string value) { Set(EventNameProperty(), std::move(value)); }
  std::any SourceObject() const { return GetValue(SourceObjectProperty()); }
  void SetSourceObject(std::any value) { SetValue(SourceObjectProperty(), std::move(value)); }

  std::shared_ptr<platform::ui::DependencyObject> AssociatedObject() const override { return associatedObject_.lock(); }
  void Attach(const std::shared_ptr<platform::ui::DependencyObject>& associatedObject) override;
  void Detach() override;

  /// Whether `element` counts as loaded: it has a parent, or it is the window's content.
  static bool IsElementLoaded(const platform::ui::FrameworkElement* element);

 private:
  std::any ComputeResolvedSource() const;
  void SetResolvedSource(const std::any& source);
  void RegisterEvent(const std::string& name);
  void UnregisterEvent(const std::string& name);
  void OnEvent(const std::any& args);
  void OnSourceObjectChanged();
  void OnEventNameChanged(const std::string& oldName, const std::string& newName);
  bool IsAttached() const { return attached_ && !associatedObject_.expired(); }
  static std::shared_ptr<platform::ui::DependencyObject> Held(const std::any& value);

  std::weak_ptr<platform::ui::DependencyObject> associatedObject_;
  bool attached_ = false;
  /// The object whose event is subscribed: held weakly, it belongs to the tree.
  std::weak_ptr<platform::ui::DependencyObject> resolvedSource_;
  bool hasResolvedSource_ = false;
  platform::EventToken eventToken_ = 0;
  bool isLoadedEventRegistered_ = false;
};

}  // namespace tarvolin::services::promotion::behaviors
