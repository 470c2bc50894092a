/*
 * Turns key presses on a page into actions on its named elements. Attach stores the page's
 * commands in a static table and adds a key handler; Handle finds the entries matching the key,
 * and Invoke tries each entry's targets in order until one can act. A press is marked handled only
 * when a target acted, so otherwise it stays available to other handlers.
 */
#include "ui/shell/KeyCommands.h"

#include <map>

#include "platform/ui/Button.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Control.h"
#include "platform/ui/InputEventArgs.h"
#include "platform/ui/UserControl.h"
#include "ui/shell/LayoutPage.h"

namespace tarvolin::ui::shell {

namespace {
using namespace platform::ui;

// True when the element and every element around it up to `root` is shown.
bool IsOffered(const std::shared_ptr<FrameworkElement>& element, const FrameworkElement& root) {
  // An element can be visible itself yet sit in a collapsed panel, so its ancestors are checked
  // too, up to and including the root.
  for (auto* e = static_cast<UIElement*>(element.get()); e; e = e->VisualParent()) {
    if (e->Visibility() != Visibility::Visible) return false;
    if (e == &root) break;
  }
  if (auto control = std::dynamic_pointer_cast<Control>(element)) return control->IsEnabled();
  return true;
}
// A user control stands for the first button inside it.
std::shared_ptr<Button> InnerButton(UIElement& element) {
  // The search goes depth first, so a button nested in the first child wins over one that is a
  // direct second child.
  for (std::size_t i = 0; i < element.VisualChildrenCount(); ++i) {
    auto child = element.VisualChild(i);
    if (!child) continue;
    if (auto button = std::dynamic_pointer_cast<Button>(child)) return button;
    if (auto button = InnerButton(*child)) return button;
  }
  return nullptr;
}
bool IsControlDown(const KeyRoutedEventArgs& e) {
  return HasModifier(e.Modifiers, VirtualKeyModifiers::Control);
}
}  // namespace

bool KeyCommands::Invoke(FrameworkElement& page, const KeyCommand& command) {
  for (const auto& name : command.Targets) {
    auto element = LayoutPage::FindPart(page, name);
    if (!element || !IsOffered(element, page)) continue;
    // A user control with no button inside stays the target and takes the focus further down.
    if (std::dynamic_pointer_cast<UserControl>(element))
      if (auto button = InnerButton(*element)) element = button;
    if (auto box = std::dynamic_pointer_cast<CheckBox>(element)) {
      // An undetermined box counts as unchecked, so the key checks it.
      box->SetIsChecked(!box->IsChecked().value_or(false));
      return true;
    }
    if (auto button = std::dynamic_pointer_cast<Button>(element)) {
      auto canRun = button->Command();
      // A button whose command cannot run is passed over, and the next name gets its chance.
      if (canRun && !canRun->CanExecute(button->CommandParameter())) continue;
      button->PerformClick();
      return true;
    }
    if (auto control = std::dynamic_pointer_cast<Control>(element)) {
      control->Focus(FocusState::Keyboard);
      return true;
    }
  }
  return false;
}

namespace {
std::map<const FrameworkElement*, std::vector<KeyCommand>>& Tables() {
  static std::map<const FrameworkElement*, std::vector<KeyCommand>> tables;
  return tables;
}
}  // namespace

void KeyCommands::Handle(FrameworkElement& page, KeyRoutedEventArgs& e) {
  // While a dialog shows, the keys are its own: the page's commands wait until it closed.
  if (e.Handled || LayoutPage::IsDialogOpen()) return;
  auto it = Tables().find(&page);
  if (it == Tables().end()) return;
  bool control = IsControlDown(e);
  for (const auto& command : it->second) {
    // Only Control is compared: Ctrl+S does not match a plain S entry, while Shift or Alt makes no
    // difference.
    if (command.Key != e.Key || command.Control != control) continue;
    // When no target acts, the loop goes on, so a later entry for the same key can still serve.
    if (Invoke(page, command)) {
      e.Handled = true;
      return;
    }
  }
}

void KeyCommands::Attach(FrameworkElement& page, std::vector<KeyCommand> commands) {
  auto* self = &page;
  Tables()[self] = std::move(commands);
  page.KeyDown.Add([self](const std::any&, KeyRoutedEventArgs& e) { Handle(*self, e); });
}

}  // namespace tarvolin::ui::shell
