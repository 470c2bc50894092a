/*
 * Carries out what a template trigger asks for, with settings read from dependency properties at
 * the moment Execute is called, so the values current then are the ones that count. The sender and
 * the event's arguments arrive as std::any; the invoke, change and state actions prefer their own
 * parameter or target and fall back on those. Each Execute answers a bool inside a std::any, false
 * when a needed setting is missing. The registrations tie markup names to the classes, and the
 * helpers after them turn loosely typed values into what a property takes. Only the storyboard
 * action keeps state between runs.
 */
#include "services/promotion/behaviors/Actions.h"

#include <sstream>

#include "platform/core/Exceptions.h"
#include "platform/ui/Control.h"
#include "platform/ui/markup/XamlTypeRegistry.h"
#include "services/promotion/behaviors/EventTriggerBehavior.h"
#include "services/promotion/behaviors/TypeConverterHelper.h"
#include "services/promotion/behaviors/VisualStateUtilities.h"

namespace tarvolin::services::promotion::behaviors {

using platform::ui::DependencyObject;
using platform::ui::DependencyProperty;
using platform::ui::DependencyPropertyChangedEventArgs;
using platform::ui::FrameworkElement;

namespace {
namespace markup = platform::ui::markup;

// These namespace-scope objects are constructed during static initialization. Templates refer to
// the actions by the strings given here, not by the C++ class names, so changing a string breaks
// the templates that use it.
const markup::XamlRegistration<InvokeCommandAction> invokeCommandActionType(
    "PromotionService.Behaviors.Core.Interactions.InvokeCommandAction", [](auto& t) {
      t.Base("FrameworkElement")
          .Properties({&InvokeCommandAction::CommandProperty, &InvokeCommandAction::CommandParameterProperty,
                       &InvokeCommandAction::InputConverterProperty, &InvokeCommandAction::InputConverterParameterProperty,
                       &InvokeCommandAction::InputConverterLanguageProperty});
    });
const markup::XamlRegistration<ChangePropertyAction> changePropertyActionType(
    "PromotionService.Behaviors.Core.Interactions.ChangePropertyAction", [](auto& t) {
      t.Base("FrameworkElement")
          .Properties({&ChangePropertyAction::PropertyNameProperty, &ChangePropertyAction::TargetObjectProperty,
                       &ChangePropertyAction::ValueProperty});
    });
const markup::XamlRegistration<GoToStateAction> goToStateActionType(
    "PromotionService.Behaviors.Core.Interactions.GoToStateAction", [](auto& t) {
      t.Base("FrameworkElement")
          .Properties({&GoToStateAction::UseTransitionsProperty, &GoToStateAction::StateNameProperty,
                       &GoToStateAction::TargetObjectProperty});
    });
const markup::XamlRegistration<ControlStoryboardAction> controlStoryboardActionType(
    "PromotionService.Behaviors.Core.Interactions.ControlStoryboardAction", [](auto& t) {
      // Registered along with the action because its option property is of this type: an attribute
      // such as "TogglePlayPause" needs a name to value table before it can be read.
      markup::RegisterEnum<ControlStoryboardOption>(
          {{"Play", ControlStoryboardOption::Play}, {"Stop", ControlStoryboardOption::Stop},
           {"TogglePlayPause", ControlStoryboardOption::TogglePlayPause}, {"Pause", ControlStoryboardOption::Pause},
           {"Resume", ControlStoryboardOption::Resume}, {"SkipToFill", ControlStoryboardOption::SkipToFill}});
      t.Base("FrameworkElement")
          .Properties({&ControlStoryboardAction::ControlStoryboardOptionProperty, &ControlStoryboardAction::StoryboardProperty});
    });

// The cast matches the stored type exactly: a std::any holding a shared_ptr to a derived class
// gives null here, as do an empty one and a held null. Senders must therefore be stored as the
// base pointer, which is how EventTriggerBehavior passes them.
std::shared_ptr<DependencyObject> HeldObject(const std::any& value) {
  auto object = std::any_cast<std::shared_ptr<DependencyObject>>(&value);
  return object ? *object : nullptr;
}

/// The text form of a value that is not of the property's type; nullopt when it has none.
std::optional<std::string> TextOf(const std::any& value) {
  if (auto text = std::any_cast<std::string>(&value)) return *text;
  std::ostringstream out;
  // Default stream formatting keeps six significant digits, so 12.5 gives "12.5", 1.0 gives "1"
  // and 0.1234567 gives "0.123457". A type not tested here, float or const char* for instance, has
  // no text form.
  if (auto number = std::any_cast<double>(&value)) out << *number;
  else if (auto integer = std::any_cast<int>(&value)) out << *integer;
  else if (auto flag = std::any_cast<bool>(&value)) out << (*flag ? "True" : "False");
  else return std::nullopt;
  return out.str();
}

/// The full name of a member type that the "System" scope converts.
const char* SystemTypeName(std::type_index type) {
  // A null answer is the signal for UpdatePropertyValue to use the markup conversion instead of
  // TypeConverterHelper.
  if (type == typeid(std::string)) return "System.String";
  if (type == typeid(bool)) return "System.Boolean";
  if (type == typeid(int)) return "System.Int32";
  if (type == typeid(double)) return "System.Double";
  return nullptr;
}
}  // namespace

// ---- InvokeCommandAction ----

const DependencyProperty* InvokeCommandAction::CommandProperty() {
  // The function-local static registers the property once, on the first call, so whoever asks
  // first gets a valid pointer, even code running during static initialization. The other property
  // functions rely on the same pattern.
  static auto p = DependencyProperty::Register<std::shared_ptr<platform::ICommand>, InvokeCommandAction>(
      "Command", std::shared_ptr<platform::ICommand>());
  return p;
}
const DependencyProperty* InvokeCommandAction::CommandParameterProperty() {
  // Typed std::any so that a parameter of whatever type fits; the empty default is what Execute
  // reads as "not set".
  static auto p = DependencyProperty::Register<std::any, InvokeCommandAction>("CommandParameter", std::any());
  return p;
}
const DependencyProperty* InvokeCommandAction::InputConverterProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<platform::ui::IValueConverter>, InvokeCommandAction>(
      "InputConverter", std::shared_ptr<platform::ui::IValueConverter>());
  return p;
}
const DependencyProperty* InvokeCommandAction::InputConverterParameterProperty() {
  static auto p = DependencyProperty::Register<std::any, InvokeCommandAction>("InputConverterParameter", std::any());
  return p;
}
const DependencyProperty* InvokeCommandAction::InputConverterLanguageProperty() {
  static auto p = DependencyProperty::Register<std::string, InvokeCommandAction>("InputConverterLanguage", std::string());
  return p;
}

std::any InvokeCommandAction::Execute(const std::any&, const std::any& parameter) {
  auto command = Command();
  if (!command) return false;
  std::any argument = CommandParameter();
  // Emptiness decides, not whether a local value exists, so a parameter explicitly set to an empty
  // std::any also falls back on the event's arguments. With a parameter of 5, the arguments and
  // the converter are both ignored.
  if (!argument.has_value()) {
    if (auto converter = InputConverter())
      argument = converter->Convert(parameter, typeid(std::any), GetValue(InputConverterParameterProperty()),
                                    Get<std::string>(InputConverterLanguageProperty()));
    else
      argument = parameter;
  }
  // CanExecute is asked with the final argument, after conversion, so the command judges the same
  // value it would run with.
  if (!command->CanExecute(argument)) return false;
  command->Execute(argument);
  return true;
}

// ---- ChangePropertyAction ----

const DependencyProperty* ChangePropertyAction::PropertyNameProperty() {
  static auto p = DependencyProperty::Register<std::string, ChangePropertyAction>("PropertyName", std::string());
  return p;
}
const DependencyProperty* ChangePropertyAction::TargetObjectProperty() {
  static auto p = DependencyProperty::Register<std::any, ChangePropertyAction>("TargetObject", std::any());
  return p;
}
const DependencyProperty* ChangePropertyAction::ValueProperty() {
  static auto p = DependencyProperty::Register<std::any, ChangePropertyAction>("Value", std::any());
  return p;
}

std::any ChangePropertyAction::Execute(const std::any& sender, const std::any&) {
  // Testing for a local value separates "never set" from "set to nothing": a target explicitly set
  // to an empty value does not fall back on the sender but ends in the false answer below.
  std::any target = HasLocalValue(TargetObjectProperty()) ? GetValue(TargetObjectProperty()) : sender;
  if (!target.has_value() || PropertyName().empty()) return false;
  UpdatePropertyValue(target, PropertyName(), Value());
  // True means that a target and a property name were present; UpdatePropertyValue reports nothing
  // back when it leaves the property alone.
  return true;
}

// Picks one of three routes to the new value: a default when there is none, a cast when no text is
// involved, and a conversion through text otherwise. Everything ends in the single Set call, so an
// early return or an exception on the way leaves the target untouched.
void ChangePropertyAction::UpdatePropertyValue(const std::any& target, const std::string& name, const std::any& value) {
  auto type = markup::XamlTypeRegistry::TypeOf(target);
  auto member = type ? type->FindMember(name) : nullptr;
  if (!member || !member->Set) return;
  try {
    std::any newValue;
    if (!value.has_value()) {
      // An empty value resets the property: 0.0, 0 or false for the plain types, the registered
      // default for another dependency property. A member with neither is left alone.
      if (member->Type == typeid(double)) newValue = 0.0;
      else if (member->Type == typeid(int)) newValue = 0;
      else if (member->Type == typeid(bool)) newValue = false;
      else if (member->Property) newValue = member->Property->DefaultValue();
      else return;
    } else if (value.type() == member->Type || (!std::any_cast<std::string>(&value) && member->Type != typeid(std::string))) {
      // Reached when the types already match, or when neither side is text, for example an int
      // value for a double property. CastValue decides whether such a pair fits.
      newValue = markup::CastValue(value, member->Type);
    } else {
      // What remains is text for a property of another type, or a non-text value for a string
      // property: the int 5 becomes "5" here before it is converted.
      auto text = TextOf(value);
      if (!text) return;
      // Two levels of absence matter: no optional means the member's type is not an enumeration,
      // so the next branches try it, while an optional holding an empty std::any means an
      // enumeration without that exact name.
      if (auto named = markup::EnumValueByExactName(member->Type, *text)) {
        if (!named->has_value()) return;  // an enumeration name with another letter case is no name
        newValue = *named;
      } else if (auto system = SystemTypeName(member->Type)) {
        newValue = TypeConverterHelper::Convert(*text, system);
      } else {
        // Other types read the text as markup attributes of their type do.
        newValue = markup::ConvertFromText(*text, member->Type);
      }
    }
    // Kept inside the try so that a std::exception thrown by the setter is absorbed just like a
    // failed conversion.
    member->Set(target, newValue);
  } catch (const std::exception&) {
    // A value that does not fit leaves the property as it was.
  }
}

// ---- GoToStateAction ----

const DependencyProperty* GoToStateAction::UseTransitionsProperty() {
  static auto p = DependencyProperty::Register<bool, GoToStateAction>("UseTransitions", true);
  return p;
}
const DependencyProperty* GoToStateAction::StateNameProperty() {
  static auto p = DependencyProperty::Register<std::string, GoToStateAction>("StateName", std::string());
  return p;
}
const DependencyProperty* GoToStateAction::TargetObjectProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<FrameworkElement>, GoToStateAction>(
      "TargetObject", std::shared_ptr<FrameworkElement>());
  return p;
}

// An explicit target and the sender take different paths: the target is used directly, while the
// sender must be loaded and is only the starting point of a search for a control.
std::any GoToStateAction::Execute(const std::any& sender, const std::any&) {
  if (StateName().empty()) return false;
  if (HasLocalValue(TargetObjectProperty())) {
    auto control = std::dynamic_pointer_cast<platform::ui::Control>(Get<std::shared_ptr<FrameworkElement>>(TargetObjectProperty()));
    // A target that is set but null, or is not a Control, has no state to change; the answer is
    // still true.
    if (!control) return true;
    return VisualStateUtilities::GoToState(control, StateName(), UseTransitions());
  }
  auto element = std::dynamic_pointer_cast<FrameworkElement>(HeldObject(sender));
  // Before the sender is loaded the search below is not attempted, so the exception for missing
  // state groups concerns loaded elements only.
  if (!element || !EventTriggerBehavior::IsElementLoaded(element.get())) return true;
  auto control = VisualStateUtilities::FindNearestStatefulControl(element);
  // When an EventTriggerBehavior runs this action, its OnEvent catches the exception and reports
  // it.
  if (!control) throw platform::InvalidOperationException("GoToStateAction.Target has no state groups");
  return VisualStateUtilities::GoToState(control, StateName(), UseTransitions());
}

// ---- ControlStoryboardAction ----

const DependencyProperty* ControlStoryboardAction::ControlStoryboardOptionProperty() {
  static auto p = DependencyProperty::Register<behaviors::ControlStoryboardOption, ControlStoryboardAction>(
      "ControlStoryboardOption", ControlStoryboardOption::Play);
  return p;
}
const DependencyProperty* ControlStoryboardAction::StoryboardProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<platform::ui::Storyboard>, ControlStoryboardAction>(
      "Storyboard", std::shared_ptr<platform::ui::Storyboard>(),
      [](DependencyObject& d, const DependencyPropertyChangedEventArgs&) {
        // A pause belongs to the storyboard it was made on. Without this reset, the first toggle
        // on a newly assigned running storyboard would resume it instead of pausing it.
        static_cast<ControlStoryboardAction&>(d).isPaused_ = false;
      });
  return p;
}

std::any ControlStoryboardAction::Execute(const std::any&, const std::any&) {
  auto storyboard = Storyboard();
  if (!storyboard) return false;
  // The call reads the property, while the same name before :: in the cases means the enumeration,
  // since lookup there ignores functions. The class needs both readings, so keep the behaviors::
  // qualifier where the type is named alone.
  switch (ControlStoryboardOption()) {
    case ControlStoryboardOption::Play: storyboard->Begin(); break;
    case ControlStoryboardOption::Stop: storyboard->Stop(); break;
    case ControlStoryboardOption::TogglePlayPause:
      // Stopped is tested before the flag, so a storyboard that was stopped after a pause begins
      // again instead of resuming. Starting from Stopped, three toggles while it stays active give
      // Begin, Pause, Resume.
      if (storyboard->GetCurrentState() == platform::ui::ClockState::Stopped) {
        isPaused_ = false;
        storyboard->Begin();
      } else if (isPaused_) {
        isPaused_ = false;
        storyboard->Resume();
      } else {
        // The clock state alone is not used to recognise a pause, so this flag has to change
        // together with each Pause and Resume made by the toggle.
        isPaused_ = true;
        storyboard->Pause();
      }
      break;
    case ControlStoryboardOption::Pause: storyboard->Pause(); break;
    case ControlStoryboardOption::Resume: storyboard->Resume(); break;
    case ControlStoryboardOption::SkipToFill: storyboard->SkipToFill(); break;
    // Covers a number cast to the enumeration that matches no named option; nothing is run.
    default: return false;
  }
  return true;
}

}  // namespace tarvolin::services::promotion::behaviors
