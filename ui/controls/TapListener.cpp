/*
 * Runs a command or opens an address when an element is tapped, driven by attached properties on
 * that element. A change of TapCommand or NavigationUri leads to UpdateTapSubscription, which
 * keeps one Tapped handler on the element while either is present. That handler walks up the
 * visual tree from the tapped element, so that a nested element with its own action can keep the
 * tap from the outer one. IsNeedHandleTap marks taps as handled, using a second handler for
 * elements without command or address. The tokens of both handlers are kept in EventSubscriptions
 * under separate keys.
 */
#include "ui/controls/TapListener.h"

#include "platform/async/Tasks.h"
#include "platform/core/Exceptions.h"
#include "platform/system/Launcher.h"
#include "platform/ui/Button.h"
#include "platform/ui/FrameworkElement.h"
#include "platform/ui/InputEventArgs.h"
#include "platform/ui/markup/XamlTypeRegistry.h"
#include "ui/controls/EventSubscriptions.h"
#include "ui/controls/detail/ControlSupport.h"

namespace tarvolin::ui {

using namespace platform::ui;

namespace {

const platform::ui::markup::XamlRegistration<TapListener> tapListenerType(
    "Tarvolin.Controls.TapListener", [](auto& t) {
      t.Attached({&TapListener::TapCommandProperty, &TapListener::TapCommandParameterProperty,
                  &TapListener::NavigationUriProperty, &TapListener::IsNeedHandleTapProperty});
    });

using detail::Checked;

void OpenHyperlink(const std::string& uri) {
  // The launch result is not used; a failure reaches the application's unhandled-error handling.
  auto launch = platform::system::Launcher::LaunchUriAsync(uri);
  platform::async::FireAndForget(launch);
}

/// Walks from the tapped element up to the listener's owner; the owner's command (or address) runs only
/// when nothing on the way takes the tap.
void CheckTappedCommandsCalling(DependencyObject& owner, DependencyObject* start) {
  // If the parents run out before the owner is met, nothing is run.
  for (auto element = start; element;) {
    bool isOwner = element == &owner;
    bool stop = false;
    // A command takes precedence over an address on the same element: the address is looked at
    // only when there is no command, not when the command cannot execute.
    if (auto command = TapListener::GetTapCommand(element)) {
      auto parameter = TapListener::GetTapCommandParameter(element);
      // Take an inner element with command A inside an owner with command B. While A can execute,
      // the walk for B stops at the inner element; when A cannot, the walk goes on and B runs.
      if (command->CanExecute(parameter)) {
        if (isOwner)
          command->Execute(parameter);
        else
          stop = true;
      }
    } else if (auto uri = TapListener::GetNavigationUri(element); !uri.empty()) {
      if (isOwner)
        OpenHyperlink(uri);
      else
        stop = true;
    }
    // An enabled button takes the tap itself, even without a command or address set here, while a
    // disabled one lets it pass. The test follows the execution above, so an owner that is a
    // button still runs its own action.
    if (auto button = dynamic_cast<Button*>(element); button && button->IsEnabled()) stop = true;
    if (isOwner || stop) return;
    auto ui = dynamic_cast<UIElement*>(element);
    element = ui ? ui->VisualParent() : nullptr;
  }
}

/// One tap subscription per element, whichever of the command and the address set it up.
void UpdateTapSubscription(DependencyObject& d) {
  auto element = dynamic_cast<UIElement*>(&d);
  if (!element) return;
  // Compares what is needed with what is attached. Setting a command, then an address, then
  // clearing the command keeps the one handler throughout; clearing the address as well removes
  // it.
  bool wanted = TapListener::GetTapCommand(&d) != nullptr || !TapListener::GetNavigationUri(&d).empty();
  auto token = EventSubscriptions::Get(d, "TapListener.Tapped");
  if (wanted && token == 0) {
    // The handler is stored in the element's own event, so the plain pointer to the element is
    // enough.
    token = element->Tapped.Add([owner = element](const std::any&, TappedRoutedEventArgs& args) {
      if (!args.OriginalSource) return;
      // Set before the walk, so the tap counts as handled even when the walk ends without running
      // anything.
      if (TapListener::GetIsNeedHandleTap(owner)) args.Handled = true;
      CheckTappedCommandsCalling(*owner, args.OriginalSource);
    });
    EventSubscriptions::Set(d, "TapListener.Tapped", token);
  } else if (!wanted && token != 0) {
    element->Tapped.Remove(EventSubscriptions::Take(d, "TapListener.Tapped"));
  }
}

void OnIsNeedHandleTapChanged(DependencyObject& d, const DependencyPropertyChangedEventArgs& e) {
  auto element = dynamic_cast<FrameworkElement*>(&d);
  if (!element) return;
  // Removed whatever the new value is, so there is never more than one such handler on the
  // element.
  if (auto token = EventSubscriptions::Take(d, "TapListener.Stop")) element->Tapped.Remove(token);
  if (std::any_cast<bool>(e.NewValue)) {
    auto token = element->Tapped.Add([element](const std::any&, TappedRoutedEventArgs& args) {
      // Evaluated at each tap, so a command or address set later needs no new subscription. When
      // either is present, the handler from UpdateTapSubscription marks the tap instead.
      if (!TapListener::GetTapCommand(element) && TapListener::GetNavigationUri(element).empty())
        args.Handled = true;
    });
    EventSubscriptions::Set(d, "TapListener.Stop", token);
  }
}

}  // namespace

const DependencyProperty* TapListener::TapCommandProperty() {
  static auto p = DependencyProperty::RegisterAttached<std::shared_ptr<platform::ICommand>, TapListener>(
      "TapCommand", nullptr,
      [](DependencyObject& d, const DependencyPropertyChangedEventArgs&) { UpdateTapSubscription(d); });
  return p;
}
// Has no change callback: the parameter is read at the moment of the tap, so a new value takes
// effect without touching the subscription.
const DependencyProperty* TapListener::TapCommandParameterProperty() {
  static auto p =
      DependencyProperty::RegisterAttached<std::any, TapListener>("TapCommandParameter", std::any());
  return p;
}
const DependencyProperty* TapListener::NavigationUriProperty() {
  static auto p = DependencyProperty::RegisterAttached<std::string, TapListener>(
      "NavigationUri", std::string(),
      [](DependencyObject& d, const DependencyPropertyChangedEventArgs&) { UpdateTapSubscription(d); });
  return p;
}
const DependencyProperty* TapListener::IsNeedHandleTapProperty() {
  static auto p = DependencyProperty::RegisterAttached<bool, TapListener>("IsNeedHandleTap", false,
                                                                          &OnIsNeedHandleTapChanged);
  return p;
}

std::shared_ptr<platform::ICommand> TapListener::GetTapCommand(DependencyObject* obj) {
  return Checked(obj).Get<std::shared_ptr<platform::ICommand>>(TapCommandProperty());
}
void TapListener::SetTapCommand(DependencyObject* obj, std::shared_ptr<platform::ICommand> value) {
  Checked(obj).SetValue(TapCommandProperty(), std::any(std::move(value)));
}
// Uses the untyped GetValue because a parameter may hold any type; it is an empty std::any when
// none was set.
std::any TapListener::GetTapCommandParameter(DependencyObject* obj) {
  return Checked(obj).GetValue(TapCommandParameterProperty());
}
void TapListener::SetTapCommandParameter(DependencyObject* obj, std::any value) {
  Checked(obj).SetValue(TapCommandParameterProperty(), value);
}
std::string TapListener::GetNavigationUri(DependencyObject* obj) {
  return Checked(obj).Get<std::string>(NavigationUriProperty());
}
void TapListener::SetNavigationUri(DependencyObject* obj, std::string value) {
  Checked(obj).SetValue(NavigationUriProperty(), std::any(std::move(value)));
}
bool TapListener::GetIsNeedHandleTap(DependencyObject* obj) {
  return Checked(obj).Get<bool>(IsNeedHandleTapProperty());
}
void TapListener::SetIsNeedHandleTap(DependencyObject* obj, bool value) {
  Checked(obj).SetValue(IsNeedHandleTapProperty(), value);
}

}  // namespace tarvolin::ui
