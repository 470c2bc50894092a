#include "platform/ui/ComboBox.h"

namespace tarvolin::platform::ui {

ComboBox::ComboBox() = default;

const DependencyProperty* ComboBox::IsDropDownOpenProperty() {
  static auto p = DependencyProperty::Register<bool, ComboBox>("IsDropDownOpen", false);
  return p;
}
const DependencyProperty* ComboBox::PlaceholderTextProperty() {
  static auto p = DependencyProperty::Register<std::string, ComboBox>("PlaceholderText", std::string(),
                                                                      PropertyEffects::AffectsMeasure);
  return p;
}

std::shared_ptr<UIElement> ComboBox::GetContainerForItemOverride() const { return std::make_shared<ComboBoxItem>(); }

void ComboBox::PrepareContainerForItemOverride(UIElement& container, const std::any& item) {
  ListViewBase::PrepareContainerForItemOverride(container, item);
  // An item tapped in the open list is chosen (by the list's own handler), then the list closes.
  container.Tapped.Add([this](const std::any&, TappedRoutedEventArgs& e) {
    SetIsDropDownOpen(false);
    e.Handled = true;
  });
}

void ComboBox::OnTapped(TappedRoutedEventArgs& args) {
  if (!IsEnabled() || args.Handled) return;
  SetIsDropDownOpen(!IsDropDownOpen());
  args.Handled = true;
}

void ComboBox::OnKeyDown(KeyRoutedEventArgs& args) {
  if (!IsEnabled()) return;
  switch (args.Key) {
    case VirtualKey::Enter:
    case VirtualKey::Space: SetIsDropDownOpen(!IsDropDownOpen()); break;
    case VirtualKey::Escape:
      if (!IsDropDownOpen()) return;
      SetIsDropDownOpen(false);
      break;
    case VirtualKey::Down:
      if (SelectedIndex() + 1 < static_cast<int>(ItemCount())) SetSelectedIndex(SelectedIndex() + 1);
      break;
    case VirtualKey::Up:
      if (SelectedIndex() > 0) SetSelectedIndex(SelectedIndex() - 1);
      break;
    default: return;
  }
  args.Handled = true;
}

void ComboBox::OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) {
  ListViewBase::OnPropertyChanged(args);
  if (args.Property == IsDropDownOpenProperty()) {
    (IsDropDownOpen() ? DropDownOpened : DropDownClosed).Invoke(SenderOf(this), EventArgs::Empty());
  } else if (args.Property == SelectionModeProperty() && SelectionMode() != ListViewSelectionMode::Single) {
    SetSelectionMode(ListViewSelectionMode::Single);  // a combo box chooses exactly one
  }
}

}  // namespace tarvolin::platform::ui
