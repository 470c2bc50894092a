/*
 * Turns scrolling and size changes into commands, sizes and visibility for elements that carry the
 * attached properties. Setting a property runs its change callback, which only prepares things: it
 * binds to a scroll viewer or subscribes to an event. The real work happens later, when an offset
 * or a size changes, and it reads the current property values at that moment. Scroll offsets
 * arrive through mirror properties on the items control, whose own change callback serves as the
 * scroll notification. Event tokens are kept per object through EventSubscriptions, so a callback
 * that runs again can find its earlier subscription instead of adding a second one.
 */
#include "ui/controls/LayoutListeners.h"

#include <deque>

#include "platform/core/Exceptions.h"
#include "platform/ui/Binding.h"
#include "platform/ui/FrameworkElement.h"
#include "platform/ui/ItemsControl.h"
#include "platform/ui/SizeChangedEventArgs.h"
#include "platform/ui/markup/XamlTypeRegistry.h"
#include "ui/controls/EventSubscriptions.h"
#include "ui/controls/detail/ControlSupport.h"

namespace tarvolin::ui {

using namespace platform::ui;
using platform::ICommand;
using platform::ui::markup::XamlRegistration;

namespace {

// The list holds the property functions that markup may use. The two offset mirrors are left out
// because only AttachToScrollProperty binds them, from code.
const XamlRegistration<ScrollViewerMonitor> scrollViewerMonitorType("Tarvolin.Controls.ScrollViewerMonitor", [](auto& t) {
  t.Attached({&ScrollViewerMonitor::AtEndCommandProperty, &ScrollViewerMonitor::AtHorizontalEndCommandProperty,
              &ScrollViewerMonitor::AtStartCommandProperty, &ScrollViewerMonitor::AtHorizontalStartCommandProperty});
});
const XamlRegistration<ProportionalSizeManager> proportionalSizeManagerType("Tarvolin.Controls.ProportionalSizeManager", [](auto& t) {
  t.Attached({&ProportionalSizeManager::WidthProperty, &ProportionalSizeManager::HeightProperty});
});

// Each kind of handler has its own key, since one object can carry several of these properties at
// once and a shared key would mix up their tokens.
constexpr const char* LoadedKey = "ScrollViewerMonitor.Loaded";
constexpr const char* SizeKey = "ProportionalSizeManager.SizeChanged";
const XamlRegistration<RowRoom> rowRoomType("Tarvolin.Controls.RowRoom", [](auto& t) {
  t.Attached({&RowRoom::MinimumRowWidthProperty});
});
constexpr const char* RowLoadedKey = "RowRoom.Loaded";
constexpr const char* RowSizeKey = "RowRoom.SizeChanged";

using detail::Checked;

std::shared_ptr<ICommand> CommandOf(DependencyObject& d, const DependencyProperty* property) {
  return d.Get<std::shared_ptr<ICommand>>(property);
}

// Binds the mirror on the control to the viewer's offset, so that each change of the offset ends
// in OnScrollChanged.
void AttachToScrollProperty(DependencyObject& control, const std::shared_ptr<ScrollViewer>& viewer, bool horizontal) {
  // Bindings find properties by name among those registered so far, and a property registers on its
  // first use: make sure the offsets are known before binding to them.
  ScrollViewer::VerticalOffsetProperty();
  ScrollViewer::HorizontalOffsetProperty();
  Binding binding(horizontal ? "HorizontalOffset" : "VerticalOffset");
  // A std::any is matched by its exact type, so the viewer goes in as a pointer to
  // DependencyObject, not to ScrollViewer.
  binding.Source = std::any(std::static_pointer_cast<DependencyObject>(viewer));
  control.SetBinding(horizontal ? ScrollViewerMonitor::HorizontalOffsetMirrorProperty()
                                : ScrollViewerMonitor::VerticalOffsetMirrorProperty(),
                     binding);
}

// Returns whether a viewer was found, not whether anything was bound: with a viewer but no command
// for an enabled direction it still returns true, and the caller then plans no retry.
bool TryAttachToScrollEvent(ItemsControl* control) {
  if (!control) throw platform::ArgumentNullException("element");
  auto viewer = ScrollViewerMonitor::FindScrollViewer(*control);
  if (!viewer) return false;
  // An axis is bound only if it can scroll and one of its two commands is set, which spares the
  // others the callbacks.
  if (viewer->VerticalScrollBarVisibility() != ScrollBarVisibility::Disabled &&
      (CommandOf(*control, ScrollViewerMonitor::AtStartCommandProperty()) ||
       CommandOf(*control, ScrollViewerMonitor::AtEndCommandProperty())))
    AttachToScrollProperty(*control, viewer, false);
  if (viewer->HorizontalScrollBarVisibility() != ScrollBarVisibility::Disabled &&
      (CommandOf(*control, ScrollViewerMonitor::AtHorizontalStartCommandProperty()) ||
       CommandOf(*control, ScrollViewerMonitor::AtHorizontalEndCommandProperty())))
    AttachToScrollProperty(*control, viewer, true);
  return true;
}

// Shared by the four command properties, so it runs once for each command set on a control and
// binds again each time. Clearing a command does not undo a binding; OnScrollChanged then finds a
// null command and runs nothing.
void OnCommandChanged(DependencyObject& d, const DependencyPropertyChangedEventArgs&) {
  auto control = dynamic_cast<ItemsControl*>(&d);
  if (!control) throw platform::ArgumentException("Command must be attached to ItemsControl");
  // Drops a retry still waiting from an earlier command, so at most one is pending per control.
  if (auto token = EventSubscriptions::Take(d, LoadedKey)) control->Loaded.Remove(token);
  // The viewer normally comes from the control's template, so the template has to be applied
  // before the search.
  control->ApplyTemplate();
  if (TryAttachToScrollEvent(control)) return;
  // No scroll viewer yet: one more try when the control loads.
  auto token = control->Loaded.Add([control](const std::any&, const RoutedEventArgs&) {
    // Takes itself off first, which makes the retry a single one: later loads do not search again.
    if (auto own = EventSubscriptions::Take(*control, LoadedKey)) control->Loaded.Remove(own);
    TryAttachToScrollEvent(control);
  });
  EventSubscriptions::Set(d, LoadedKey, token);
}

// Accepts null, which stands for a command that is not set. The command gets an empty parameter.
void RunIfPossible(const std::shared_ptr<ICommand>& command) {
  if (command && command->CanExecute({})) command->Execute({});
}

// Looks the viewer up again and reads both offset and range from it, so the new value in the event
// is not used. No state is kept between calls: every offset change inside an end zone asks the
// command again, and CanExecute is what can hold it back.
void OnScrollChanged(DependencyObject& d, const DependencyPropertyChangedEventArgs& e) {
  auto control = dynamic_cast<ItemsControl*>(&d);
  if (!control) return;
  auto viewer = ScrollViewerMonitor::FindScrollViewer(*control);
  if (!viewer) return;
  bool vertical = e.Property == ScrollViewerMonitor::VerticalOffsetMirrorProperty();
  double offset = vertical ? viewer->VerticalOffset() : viewer->HorizontalOffset();
  double scrollable = vertical ? viewer->ScrollableHeight() : viewer->ScrollableWidth();
  auto start = CommandOf(d, vertical ? ScrollViewerMonitor::AtStartCommandProperty()
                                     : ScrollViewerMonitor::AtHorizontalStartCommandProperty());
  auto end = CommandOf(d, vertical ? ScrollViewerMonitor::AtEndCommandProperty()
                                   : ScrollViewerMonitor::AtHorizontalEndCommandProperty());
  // The end zone is the last 2 units: with a scrollable length of 500, an offset of 498.5 runs the
  // end command and 498 does not. The end is tested before the start, so with a length of 1.5 even
  // offset 0 counts as the end.
  if (offset > scrollable - 2.0) {
    // Content that fits has a scrollable length of 0, and offset 0 is then above -2. This check
    // keeps the end command from running, and the start command is not reached either.
    if (scrollable > 0) RunIfPossible(end);
  } else if (offset < 0.1) {
    RunIfPossible(start);
  }
}

// Width and Height share this callback and one subscription. The old handler is removed first, so
// setting both properties leaves a single handler.
void OnSizePropertyChanged(DependencyObject& d, const DependencyPropertyChangedEventArgs&) {
  auto element = dynamic_cast<FrameworkElement*>(&d);
  if (!element) return;
  if (auto token = EventSubscriptions::Take(d, SizeKey)) element->SizeChanged.Remove(token);
  auto token = element->SizeChanged.Add([element](const std::any&, const SizeChangedEventArgs& e) {
    // Both lengths are read at each event, and a star width wins over a star height. With a width
    // of 1.5* and a new height of 200 the element becomes 300 wide. The width depends on the
    // height alone, so the event caused by the new width gives 300 again while the height stays
    // the same.
    auto width = ProportionalSizeManager::GetWidth(element);
    if (width.IsStar()) {
      element->SetWidth(width.Value * e.NewSize.Height);
      return;
    }
    auto height = ProportionalSizeManager::GetHeight(element);
    if (height.IsStar()) element->SetHeight(height.Value * e.NewSize.Width);
  });
  EventSubscriptions::Set(d, SizeKey, token);
}

// With a minimum of 600, a row 600 wide shows the element and one 599 wide collapses it. A minimum
// of 0 or less returns before touching the visibility, which is then left as it was.
void FitToRow(FrameworkElement& element, double rowWidth) {
  double minimum = RowRoom::GetMinimumRowWidth(&element);
  if (minimum <= 0) return;
  auto wanted = rowWidth >= minimum ? Visibility::Visible : Visibility::Collapsed;
  // Writes only on a real change, as this runs for every size change of the row.
  if (element.Visibility() != wanted) element.SetVisibility(wanted);
}

/// Follows the parent's width from the first load: a row's parts are made before the row is placed,
/// and stay in it (a recycled row keeps its parts).
void OnMinimumRowWidthChanged(DependencyObject& d, const DependencyPropertyChangedEventArgs&) {
  auto element = dynamic_cast<FrameworkElement*>(&d);
  // One Loaded handler serves all later values, because FitToRow reads the minimum each time. A
  // changed minimum therefore takes effect at the row's next size change or the element's next
  // load.
  if (!element || EventSubscriptions::Get(d, RowLoadedKey)) return;
  auto follow = [element](const std::any&, const RoutedEventArgs&) {
    auto row = dynamic_cast<FrameworkElement*>(element->VisualParent());
    if (!row) return;
    // Loaded can be raised many times for one element; the stored token keeps the row from getting
    // another handler at each load.
    if (!EventSubscriptions::Get(*element, RowSizeKey)) {
      auto token = row->SizeChanged.Add(
          [element](const std::any&, const SizeChangedEventArgs& e) { FitToRow(*element, e.NewSize.Width); });
      EventSubscriptions::Set(*element, RowSizeKey, token);
    }
    // The row may have its size already when the element loads, so the first fit cannot wait for a
    // size change.
    FitToRow(*element, row->ActualWidth());
  };
  EventSubscriptions::Set(d, RowLoadedKey, element->Loaded.Add(follow));
}

// Registers a property, so it must run once per name; the function-local statics of the callers
// see to that.
const DependencyProperty* Command(const char* name) {
  return DependencyProperty::RegisterAttached<std::shared_ptr<ICommand>, ScrollViewerMonitor>(name, nullptr, &OnCommandChanged);
}

}  // namespace

const DependencyProperty* ScrollViewerMonitor::AtEndCommandProperty() { static auto p = Command("AtEndCommand"); return p; }
const DependencyProperty* ScrollViewerMonitor::AtHorizontalEndCommandProperty() { static auto p = Command("AtHorizontalEndCommand"); return p; }
const DependencyProperty* ScrollViewerMonitor::AtStartCommandProperty() { static auto p = Command("AtStartCommand"); return p; }
const DependencyProperty* ScrollViewerMonitor::AtHorizontalStartCommandProperty() { static auto p = Command("AtHorizontalStartCommand"); return p; }
const DependencyProperty* ScrollViewerMonitor::VerticalOffsetMirrorProperty() {
  static auto p = DependencyProperty::RegisterAttached<double, ScrollViewerMonitor>("VerticalOffsetMirror", 0.0, &OnScrollChanged);
  return p;
}
const DependencyProperty* ScrollViewerMonitor::HorizontalOffsetMirrorProperty() {
  static auto p = DependencyProperty::RegisterAttached<double, ScrollViewerMonitor>("HorizontalOffsetMirror", 0.0, &OnScrollChanged);
  return p;
}

// Name is pasted to form both the accessor names and the property function, so it must be that
// function's name without the ending "Property".
#define TARVOLIN_COMMAND_ACCESSORS(Name)                                                                  \
  std::shared_ptr<ICommand> ScrollViewerMonitor::Get##Name(DependencyObject* obj) {                       \
    return Checked(obj).Get<std::shared_ptr<ICommand>>(Name##Property());                                 \
  }                                                                                                       \
  void ScrollViewerMonitor::Set##Name(DependencyObject* obj, std::shared_ptr<ICommand> value) {           \
    Checked(obj).SetValue(Name##Property(), std::any(std::move(value)));                                  \
  }
TARVOLIN_COMMAND_ACCESSORS(AtEndCommand)
TARVOLIN_COMMAND_ACCESSORS(AtHorizontalEndCommand)
TARVOLIN_COMMAND_ACCESSORS(AtStartCommand)
TARVOLIN_COMMAND_ACCESSORS(AtHorizontalStartCommand)
#undef TARVOLIN_COMMAND_ACCESSORS

std::shared_ptr<ScrollViewer> ScrollViewerMonitor::FindScrollViewer(UIElement& root) {
  std::deque<UIElement*> queue{&root};
  while (!queue.empty()) {
    auto current = queue.front();
    queue.pop_front();
    // Counts down without wrapping the unsigned index: 3 children give 2, 1, 0, and no children
    // skip the loop.
    for (std::size_t i = current->VisualChildrenCount(); i-- > 0;) {
      auto child = current->VisualChild(i);
      // A child is tested when it is first seen, before it is queued, so the search stops at an
      // outer viewer and does not enter it.
      if (auto viewer = std::dynamic_pointer_cast<ScrollViewer>(child)) return viewer;
      if (child) queue.push_back(child.get());
    }
  }
  return nullptr;
}

// The default is Auto, which is not a star length, so the size handler leaves that dimension alone
// until a factor is set.
const DependencyProperty* ProportionalSizeManager::WidthProperty() {
  static auto p = DependencyProperty::RegisterAttached<GridLength, ProportionalSizeManager>(
      "Width", GridLength{0, GridUnitType::Auto}, &OnSizePropertyChanged);
  return p;
}
const DependencyProperty* ProportionalSizeManager::HeightProperty() {
  static auto p = DependencyProperty::RegisterAttached<GridLength, ProportionalSizeManager>(
      "Height", GridLength{0, GridUnitType::Auto}, &OnSizePropertyChanged);
  return p;
}
GridLength ProportionalSizeManager::GetWidth(DependencyObject* control) {
  return Checked(control, "control").Get<GridLength>(WidthProperty());
}
void ProportionalSizeManager::SetWidth(DependencyObject* control, GridLength value) {
  Checked(control, "control").SetValue(WidthProperty(), value);
}
GridLength ProportionalSizeManager::GetHeight(DependencyObject* control) {
  return Checked(control, "control").Get<GridLength>(HeightProperty());
}
void ProportionalSizeManager::SetHeight(DependencyObject* control, GridLength value) {
  Checked(control, "control").SetValue(HeightProperty(), value);
}

const DependencyProperty* RowRoom::MinimumRowWidthProperty() {
  static auto p = DependencyProperty::RegisterAttached<double, RowRoom>("MinimumRowWidth", 0.0, &OnMinimumRowWidthChanged);
  return p;
}
double RowRoom::GetMinimumRowWidth(DependencyObject* element) {
  return Checked(element, "element").Get<double>(MinimumRowWidthProperty());
}
void RowRoom::SetMinimumRowWidth(DependencyObject* element, double value) {
  Checked(element, "element").SetValue(MinimumRowWidthProperty(), value);
}

}  // namespace tarvolin::ui
