/*
 * Loads the markup at a URI into the control and ignores repeated calls.
 */
#include "ui/controls/MarkupUserControl.h"

#include "platform/ui/markup/XamlReader.h"

namespace tarvolin::ui {

void MarkupUserControl::InitializeComponent(const std::string& uri) {
  if (contentLoaded_) return;
  // Set before loading, so a nested call returns at once.
  contentLoaded_ = true;
  platform::ui::markup::XamlReader::LoadComponent(*this, uri);
}

}  // namespace tarvolin::ui
