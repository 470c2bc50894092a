// The popup dialogs' default looks live in the theme markup ("Themes/Generic.xaml"): a full-size
// backdrop ("LayoutRoot") that fades in and out through the "PopupStates" group ("OpenPopupState",
// "ClosedPopupState"), holding a centred card ("ContentBorder") with the dialog's parts.
#pragma once

#include <chrono>

namespace tarvolin::ui::detail {

/// How long the open and close fades of the theme's dialog looks take.
inline constexpr std::chrono::milliseconds DialogTransitionTime{200};

/// Reads the theme once, so the dialogs' default styles are registered before a dialog asks for its
/// own; returns the key it is given, for use in a constructor's initialiser.
const char* WithDialogLooks(const char* styleKey);

}  // namespace tarvolin::ui::detail
