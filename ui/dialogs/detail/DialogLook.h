// The popup dialogs' default looks live in the theme markup ("Themes/Generic.xaml"): a full-size
// backdrop ("LayoutRoot") that fades in and out through the "PopupStates" group ("OpenPopupState",
// "ClosedPopupState"), holding a centred card ("ContentBorder") with the dialog's parts.
#pragma once

#include <chrono>

#include "platform/ui/Control.h"

namespace tarvolin::ui::detail {

/// How long the open and close fades of the theme's dialog looks take.
inline constexpr std::chrono::milliseconds DialogTransitionTime{200};

/// Reads the theme once, so the dialogs' default styles are registered before a dialog asks for its
/// own; returns the key it is given, for use in a constructor's initialiser.
const char* WithDialogLooks(const char* styleKey);

/// Lets `dialog` take input again when it opens, or stops it when it starts closing: its controls are
/// disabled (the focused one gives the focus up, and none can be focused or pressed), and the pointer
/// goes through to the page, so nothing typed or clicked during the closing transition reaches it.
void SetTakesInput(platform::ui::Control& dialog, bool takesInput);

}  // namespace tarvolin::ui::detail
