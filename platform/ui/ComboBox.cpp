/*
 * Shows a head with the choice and, while open, the item list below it. Taps and keys change
 * IsDropDownOpen and SelectedIndex, and OnPropertyChanged reacts to the opening by noting the
 * selection, which Escape later restores. MeasureOverride shows or collapses the items and
 * reserves their height only while open; ArrangeOverride puts them under the head, so both rely on
 * HeadHeight.
 */
#include "platform/ui/ComboBox.h"

#include <algorithm>

#include "platform/ui/render/TextMeasurer.h"

namespace tarvolin::platform::ui {

ComboBox::ComboBox() = default;

const DependencyProperty* ComboBox::IsDropDownOpenProperty() {
  static auto p = DependencyProperty::Register<bool, ComboBox>("IsDropDownOpen", false, PropertyEffects::AffectsMeasure);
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
    // Handled must be set as well: OnTapped would otherwise toggle the list open again if the same
    // tap reached it.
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
  int last = static_cast<int>(ItemCount()) - 1;
  // The index is held within the list and an unchanged choice isn't set again: with 5 items, Down
  // on index 4 asks for 5, gets 4 and does nothing.
  auto choose = [this, last](int index) {
    index = std::clamp(index, 0, last);
    if (last >= 0 && index != SelectedIndex()) SetSelectedIndex(index);
  };
  switch (args.Key) {
    case VirtualKey::Enter:
    case VirtualKey::Space: SetIsDropDownOpen(!IsDropDownOpen()); break;
    case VirtualKey::Escape:
      // Closing with Esc takes back what the arrows chose while the list was open.
      if (!IsDropDownOpen()) return;
      // Escape on a closed list has returned above without being handled, so it stays free for
      // others.
      if (indexAtOpen_ != SelectedIndex()) SetSelectedIndex(indexAtOpen_);
      SetIsDropDownOpen(false);
      break;
    case VirtualKey::Down: choose(SelectedIndex() + 1); break;
    case VirtualKey::Up:
      // With nothing selected the index is -1, and without this test Up would be clamped to 0 and
      // choose the first item.
      if (SelectedIndex() > 0) choose(SelectedIndex() - 1);
      break;
    // The open list shows every item: a page is the whole list.
    case VirtualKey::Home:
    case VirtualKey::PageUp: choose(0); break;
    case VirtualKey::End:
    case VirtualKey::PageDown: choose(last); break;
    default: return;
  }
  args.Handled = true;
}

void ComboBox::OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) {
  ListViewBase::OnPropertyChanged(args);
  if (args.Property == IsDropDownOpenProperty()) {
    // Noted before DropDownOpened is raised, so a selection made by its handlers is also taken
    // back by Escape.
    if (IsDropDownOpen()) indexAtOpen_ = SelectedIndex();
    (IsDropDownOpen() ? DropDownOpened : DropDownClosed).Invoke(SenderOf(this), EventArgs::Empty());
  } else if (args.Property == SelectionModeProperty() && SelectionMode() != ListViewSelectionMode::Single) {
    // This enters OnPropertyChanged once more, where the mode is then Single and the branch isn't
    // taken.
    SetSelectionMode(ListViewSelectionMode::Single);  // a combo box chooses exactly one
  }
}

double ComboBox::HeadHeight() const {
  return render::MeasurerOf(this).LineHeight(FontSize()) + Padding().Vertical() + BorderThickness().Vertical();
}

Size ComboBox::MeasureOverride(Size available) {
  Size list = ListViewBase::MeasureOverride(available);
  // The list takes no room and no taps while closed.
  auto shown = IsDropDownOpen() ? Visibility::Visible : Visibility::Collapsed;
  // Visibility is written only where it differs, so measuring again in the same state changes no
  // property.
  for (std::size_t i = 0; i < VisualChildrenCount(); ++i)
    if (VisualChild(i)->Visibility() != shown) VisualChild(i)->SetVisibility(shown);
  auto& measurer = render::MeasurerOf(this);
  // The width covers the placeholder and each item's text, so it doesn't depend on which one is
  // chosen. With texts of 70, 60 and 90 and a font size of 14, it is 90 + 21 plus the insets.
  double width = measurer.Measure(PlaceholderText(), FontSize(), render::FontWeight::Normal).Width;
  for (std::size_t i = 0; i < ItemCount(); ++i)
    if (auto container = std::dynamic_pointer_cast<ContentControl>(ContainerFromIndex(i)))
      width = std::max(width, measurer.Measure(container->ContentText(), FontSize(), render::FontWeight::Normal).Width);
  // Room for the arrow and a gap before it.
  width += Padding().Horizontal() + BorderThickness().Horizontal() + FontSize() * 1.5;
  return {std::max(width, list.Width), HeadHeight() + (IsDropDownOpen() ? list.Height : 0)};
}

Size ComboBox::ArrangeOverride(Size finalSize) {
  // With a final height of 200 and a head of 32, the list starts at 32 and gets 168; a height
  // below the head gives it 0.
  double head = HeadHeight();
  for (std::size_t i = 0; i < VisualChildrenCount(); ++i)
    VisualChild(i)->Arrange({0, head, finalSize.Width, std::max(0.0, finalSize.Height - head)});
  return finalSize;
}

}  // namespace tarvolin::platform::ui
