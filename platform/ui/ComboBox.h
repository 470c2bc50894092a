// A choice of one item from a list that opens on demand: the selected item shows while closed; a tap
// (or Enter or Space) opens the list, a tap on an item selects it and closes the list. Up, Down, Home,
// End, PageUp and PageDown move the selection, open or closed; Esc closes the open list and puts back
// the choice it was opened with. Selection works as in a single-selection list view. Closed, the box is one
// line showing the choice; open, the list of items follows below that line.
#pragma once

#include <any>

#include "platform/core/Event.h"
#include "platform/ui/ListViewBase.h"

namespace tarvolin::platform::ui {

class ComboBoxItem : public ListViewItem {};

class ComboBox : public ListViewBase {
 public:
  ComboBox();
  static const DependencyProperty* IsDropDownOpenProperty();
  static const DependencyProperty* PlaceholderTextProperty();
  bool IsDropDownOpen() const { return Get<bool>(IsDropDownOpenProperty()); }
  void SetIsDropDownOpen(bool value) { Set(IsDropDownOpenProperty(), value); }
  std::string PlaceholderText() const { return Get<std::string>(PlaceholderTextProperty()); }
  void SetPlaceholderText(std::string value) { Set(PlaceholderTextProperty(), std::move(value)); }

  /// Raised on the UI thread with the box (as DependencyObject*) as sender.
  Event<const std::any&, const EventArgs&> DropDownOpened;
  Event<const std::any&, const EventArgs&> DropDownClosed;

  /// The box is one stop and keeps the focus itself; its items never take it.
  bool FocusesItems() const override { return false; }

 protected:
  bool UsesScrollViewer() const override { return false; }
  std::shared_ptr<UIElement> GetContainerForItemOverride() const override;
  void PrepareContainerForItemOverride(UIElement& container, const std::any& item) override;
  void OnTapped(TappedRoutedEventArgs& args) override;
  void OnKeyDown(KeyRoutedEventArgs& args) override;
  void OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) override;
  Size MeasureOverride(Size availableSize) override;
  Size ArrangeOverride(Size finalSize) override;

 private:
  double HeadHeight() const;

  int indexAtOpen_ = -1;
};

}  // namespace tarvolin::platform::ui
