// A bar of commands at the edge of a page: IsOpen shows its full form; a sticky bar stays open when the
// user taps elsewhere. CommandBar is the page's bar of buttons.
#pragma once

#include <any>

#include "platform/core/Event.h"
#include "platform/ui/ContentControl.h"

namespace tarvolin::platform::ui {

class AppBar : public ContentControl {
 public:
  static const DependencyProperty* IsOpenProperty() {
    static auto p = DependencyProperty::Register<bool, AppBar>(
        "IsOpen", false, [](DependencyObject& d, const DependencyPropertyChangedEventArgs& e) {
          auto& bar = static_cast<AppBar&>(d);
          (std::any_cast<bool>(e.NewValue) ? bar.Opened : bar.Closed).Invoke(SenderOf(&bar), EventArgs::Empty());
        });
    return p;
  }
  static const DependencyProperty* IsStickyProperty() {
    static auto p = DependencyProperty::Register<bool, AppBar>("IsSticky", false);
    return p;
  }
  bool IsOpen() const { return Get<bool>(IsOpenProperty()); }
  void SetIsOpen(bool value) { Set(IsOpenProperty(), value); }
  bool IsSticky() const { return Get<bool>(IsStickyProperty()); }
  void SetIsSticky(bool value) { Set(IsStickyProperty(), value); }

  /// Raised on the UI thread with the bar (as DependencyObject*) as sender.
  Event<const std::any&, const EventArgs&> Opened;
  Event<const std::any&, const EventArgs&> Closed;
};

class CommandBar : public AppBar {};

}  // namespace tarvolin::platform::ui
