// The actions a server template's triggers may run: invoke a command, change a property of an
// element, move a control to a visual state, or drive a storyboard. Each answers whether it did
// something. UI thread.
#pragma once

#include <any>
#include <memory>
#include <string>

#include "platform/core/ICommand.h"
#include "platform/ui/IValueConverter.h"
#include "platform/ui/Storyboard.h"
#include "services/promotion/behaviors/Interaction.h"

namespace tarvolin::services::promotion::behaviors {

/// Runs Command with CommandParameter when that is set, else with the event's arguments passed
/// through InputConverter when that is set, else with the event's arguments.
class InvokeCommandAction : public InteractionElement, public IAction {
 public:
  static const platform::ui::DependencyProperty* CommandProperty();
  static const platform::ui::DependencyProperty* CommandParameterProperty();
  static const platform::ui::DependencyProperty* InputConverterProperty();
  static const platform::ui::DependencyProperty* InputConverterParameterProperty();
  static const platform::ui::DependencyProperty* InputConverterLanguageProperty();

  std::shared_ptr<platform::ICommand> Command() const { return Get<std::shared_ptr<platform::ICommand>>(CommandProperty()); }
  void SetCommand(std::shared_ptr<platform::ICommand> value) { SetValue(CommandProperty(), std::any(std::move(value))); }
  std::any CommandParameter() const { return GetValue(CommandParameterProperty()); }
  void SetCommandParameter(std::any value) { SetValue(CommandParameterProperty(), std::move(value)); }
  std::shared_ptr<platform::ui::IValueConverter> InputConverter() const {
    return Get<std::shared_ptr<platform::ui::IValueConverter>>(InputConverterProperty());
  }
  void SetInputConverter(std::shared_ptr<platform::ui::IValueConverter> value) {
    SetValue(InputConverterProperty(), std::any(std::move(value)));
  }

  std::any Execute(const std::any& sender, const std::any& parameter) override;
};

/// Sets the property PropertyName of TargetObject (else of the sender) to Value, converting a text
/// value to the property's type (enumeration names with their letter case). A missing or read-only
/// property, or a value that does not convert, leaves the property as it was.
class ChangePropertyAction : public InteractionElement, public IAction {
 public:
  static const platform::ui::DependencyProperty* PropertyNameProperty();
  static const platform::ui::DependencyProperty* TargetObjectProperty();
  static const platform::ui::DependencyProperty* ValueProperty();

  std::string PropertyName() const { return Get<std::string>(PropertyNameProperty()); }
  void SetPropertyName(std::string value) { Set(PropertyNameProperty(), std::move(value)); }
  void SetTargetObject(std::any value) { SetValue(TargetObjectProperty(), std::move(value)); }
  std::any Value() const { return GetValue(ValueProperty()); }
  void SetNewValue(std::any value) { SetValue(ValueProperty(), std::move(value)); }

  std::any Execute(const std::any& sender, const std::any& parameter) override;

 private:
  static void UpdatePropertyValue(const std::any& target, const std::string& name, const std::any& value);
};

/// Moves TargetObject (when set) or the nearest control with visual-state groups around the sender to
/// the state StateName.
class GoToStateAction : public InteractionElement, public IAction {
 public:
  static const platform::ui::DependencyProperty* UseTransitionsProperty();
  static const platform::ui::DependencyProperty* StateNameProperty();
  static const platform::ui::DependencyProperty* TargetObjectProperty();

  bool UseTransitions() const { return Get<bool>(UseTransitionsProperty()); }
  std::string StateName() const { return Get<std::string>(StateNameProperty()); }
  void SetStateName(std::string value) { Set(StateNameProperty(), std::move(value)); }
  void SetTargetObject(std::shared_ptr<platform::ui::FrameworkElement> value) {
    SetValue(TargetObjectProperty(), std::any(std::move(value)));
  }

  std::any Execute(const std::any& sender, const std::any& parameter) override;
};

enum class ControlStoryboardOption : std::int32_t { Play = 0, Stop = 1, TogglePlayPause = 2, Pause = 3, Resume = 4, SkipToFill = 5 };

class ControlStoryboardAction : public InteractionElement, public IAction {
 public:
  static const platform::ui::DependencyProperty* ControlStoryboardOptionProperty();
  static const platform::ui::DependencyProperty* StoryboardProperty();

  behaviors::ControlStoryboardOption ControlStoryboardOption() const {
    return Get<behaviors::ControlStoryboardOption>(ControlStoryboardOptionProperty());
  }
  void SetControlStoryboardOption(behaviors::ControlStoryboardOption value) { Set(ControlStoryboardOptionProperty(), value); }
  std::shared_ptr<platform::ui::Storyboard> Storyboard() const {
    return Get<std::shared_ptr<platform::ui::Storyboard>>(StoryboardProperty());
  }
  void SetStoryboard(std::shared_ptr<platform::ui::Storyboard> value) {
    SetValue(StoryboardProperty(), std::any(std::move(value)));
  }

  std::any Execute(const std::any& sender, const std::any& parameter) override;

 private:
  bool isPaused_ = false;
};

}  // namespace tarvolin::services::promotion::behaviors
