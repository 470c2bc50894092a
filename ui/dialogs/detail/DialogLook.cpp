/*
 * Loads the theme before passing a dialog's style key back, and switches input for a dialog and
 * its nested controls together.
 */
#include "ui/dialogs/detail/DialogLook.h"

#include "platform/ui/markup/XamlReader.h"
#include "ui/controls/VisualTreeHelperExtensions.h"

namespace tarvolin::ui::detail {

const char* WithDialogLooks(const char* styleKey) {
  platform::ui::markup::XamlResources::EnsureThemeLoaded();
  return styleKey;
}

void SetTakesInput(platform::ui::Control& dialog, bool takesInput) {
  dialog.SetIsHitTestVisible(takesInput);
  dialog.SetIsEnabled(takesInput);
  // Disabling the dialog alone would leave the nested controls' own flags unchanged.
  auto controls = VisualTreeHelperExtensions::GetDescendantsOfType<platform::ui::Control>(dialog.SharedFromThis());
  for (const auto& control : controls) control->SetIsEnabled(takesInput);
}

}  // namespace tarvolin::ui::detail
