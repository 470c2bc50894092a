// Which of the object model's virtual keys a GDK key value is. Virtual keys name keys, not the
// characters they type, so Shift+1 and 1 are both Number1 and both 'a' and 'A' are A; the window
// asks for the key value of the unshifted key first (and of the first keyboard layout, so Ctrl+A
// stays Ctrl+A on a Cyrillic layout) and looks it up here. Characters reach text boxes separately,
// through the input method.
#pragma once

#include "platform/ui/VirtualKey.h"

namespace tarvolin::platform::window {

/// The virtual key for `keyval` (a GDK key value), or VirtualKey::None for one that has none (a dead
/// key, a character of another script).
ui::VirtualKey VirtualKeyFromKeyval(unsigned keyval);

}  // namespace tarvolin::platform::window
