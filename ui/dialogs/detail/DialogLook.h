// The default look the application's popup dialogs share: a full-size backdrop ("LayoutRoot") that
// fades in and out through the "PopupStates" group ("OpenPopupState", "ClosedPopupState"), holding a
// centred card ("ContentBorder") with the dialog's parts.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/ui/Grid.h"
#include "platform/ui/Style.h"

namespace tarvolin::ui::detail {

/// How long the open and close fades take.
inline constexpr std::chrono::milliseconds DialogTransitionTime{200};

/// A backdrop named "LayoutRoot" with the dialogs' visual states.
std::shared_ptr<platform::ui::Grid> MakeDialogBackdrop();

/// The default style of the input dialogs: title, message, the masked box ("InputTextBox"), with
/// `confirmation` a second one ("InputSecondTextBox") and a line showing `errorDetails` of the
/// dialog, then the buttons panel.
std::shared_ptr<platform::ui::Style> MakeInputDialogStyle(bool confirmation,
                                                          const platform::ui::DependencyProperty* errorDetails);

/// Registers `style` as the default style under `key` unless one is registered already (the
/// application may provide its own look).
void RegisterDefaultDialogStyle(const std::string& key, const std::shared_ptr<platform::ui::Style>& style);

}  // namespace tarvolin::ui::detail
