// Attached properties that run a command, or open an address, when an element is tapped, unless an
// element nearer to the tapped point takes the tap itself (an enabled button, or an inner element with
// its own runnable command or address). IsNeedHandleTap stops the tap from bubbling further.
#pragma once

#include <any>
#include <memory>
#include <string>

#include "platform/core/ICommand.h"
#include "platform/ui/DependencyObject.h"

namespace tarvolin::ui {

class TapListener {
 public:
  static const platform::ui::DependencyProperty* TapCommandProperty();
  static const platform::ui::DependencyProperty* TapCommandParameterProperty();
  static const platform::ui::DependencyProperty* NavigationUriProperty();
  static const platform::ui::DependencyProperty* IsNeedHandleTapProperty();

  static std::shared_ptr<platform::ICommand> GetTapCommand(platform::ui::DependencyObject* obj);
  static void SetTapCommand(platform::ui::DependencyObject* obj, std::shared_ptr<platform::ICommand> value);
  static std::any GetTapCommandParameter(platform::ui::DependencyObject* obj);
  static void SetTapCommandParameter(platform::ui::DependencyObject* obj, std::any value);
  static std::string GetNavigationUri(platform::ui::DependencyObject* obj);
  static void SetNavigationUri(platform::ui::DependencyObject* obj, std::string value);
  static bool GetIsNeedHandleTap(platform::ui::DependencyObject* obj);
  static void SetIsNeedHandleTap(platform::ui::DependencyObject* obj, bool value);
};

}  // namespace tarvolin::ui
