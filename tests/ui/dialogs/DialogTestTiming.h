// How far the dialog tests move the clock for a dialog's show or hide transition to have finished.
#pragma once

#include <chrono>

#include "ui/dialogs/detail/DialogLook.h"

namespace tarvolin::ui {

inline constexpr auto DialogTransitionDone = detail::DialogTransitionTime + std::chrono::milliseconds(50);

}  // namespace tarvolin::ui
