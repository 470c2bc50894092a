// The keys of a page: each key (with its modifiers) stands for a named element of the page's markup,
// so a key does exactly what a click on that element does. A button is clicked, a check box toggled,
// any other control takes the focus. Keys already handled by the focused control are left alone, and
// hidden or disabled elements are skipped, so a key does nothing while its button is not offered.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/FrameworkElement.h"
#include "platform/ui/InputEventArgs.h"
#include "platform/ui/VirtualKey.h"

namespace tarvolin::ui::shell {

struct KeyCommand {
  platform::ui::VirtualKey Key;
  bool Control = false;
  /// The names of the elements to try, in order; the first one offered is used.
  std::vector<std::string> Targets;
};

class KeyCommands {
 public:
  /// Subscribes `page` to its key presses with `commands`.
  static void Attach(platform::ui::FrameworkElement& page, std::vector<KeyCommand> commands);
  /// Runs the command of `key` on `page`; false when no offered element stands for it.
  static bool Invoke(platform::ui::FrameworkElement& page, const KeyCommand& command);
  /// Runs the command a key press stands for on `page` (attached before); marks it handled when one ran.
  static void Handle(platform::ui::FrameworkElement& page, platform::ui::KeyRoutedEventArgs& e);
};

}  // namespace tarvolin::ui::shell
