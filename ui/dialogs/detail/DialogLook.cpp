#include "ui/dialogs/detail/DialogLook.h"

#include "platform/ui/markup/XamlReader.h"

namespace tarvolin::ui::detail {

const char* WithDialogLooks(const char* styleKey) {
  platform::ui::markup::XamlResources::EnsureThemeLoaded();
  return styleKey;
}

}  // namespace tarvolin::ui::detail
