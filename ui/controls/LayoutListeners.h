// Attached properties of the layout: ScrollViewerMonitor runs commands when the scroll viewer inside an
// items control reaches its end or its start (vertically or horizontally); ProportionalSizeManager
// keeps an element's width a multiple of its height, or its height a multiple of its width (a star
// length gives the factor); RowRoom collapses a part of a row (a column) while the row it lies in
// is narrower than a width, so that what fills the rest of the row keeps its room. UI thread only.
#pragma once

#include <memory>

#include "platform/core/ICommand.h"
#include "platform/ui/DependencyObject.h"
#include "platform/ui/GridLength.h"
#include "platform/ui/ScrollViewer.h"

namespace tarvolin::ui {

class ScrollViewerMonitor {
 public:
  static const platform::ui::DependencyProperty* AtEndCommandProperty();
  static const platform::ui::DependencyProperty* AtHorizontalEndCommandProperty();
  static const platform::ui::DependencyProperty* AtStartCommandProperty();
  static const platform::ui::DependencyProperty* AtHorizontalStartCommandProperty();
  /// Bound to the viewer's offsets; no accessors.
  static const platform::ui::DependencyProperty* VerticalOffsetMirrorProperty();
  static const platform::ui::DependencyProperty* HorizontalOffsetMirrorProperty();

  static std::shared_ptr<platform::ICommand> GetAtEndCommand(platform::ui::DependencyObject* obj);
  static void SetAtEndCommand(platform::ui::DependencyObject* obj, std::shared_ptr<platform::ICommand> value);
  static std::shared_ptr<platform::ICommand> GetAtHorizontalEndCommand(platform::ui::DependencyObject* obj);
  static void SetAtHorizontalEndCommand(platform::ui::DependencyObject* obj, std::shared_ptr<platform::ICommand> value);
  static std::shared_ptr<platform::ICommand> GetAtStartCommand(platform::ui::DependencyObject* obj);
  static void SetAtStartCommand(platform::ui::DependencyObject* obj, std::shared_ptr<platform::ICommand> value);
  static std::shared_ptr<platform::ICommand> GetAtHorizontalStartCommand(platform::ui::DependencyObject* obj);
  static void SetAtHorizontalStartCommand(platform::ui::DependencyObject* obj, std::shared_ptr<platform::ICommand> value);

  /// The first scroll viewer below `root` (breadth-first, children from the last to the first);
  /// never `root` itself.
  static std::shared_ptr<platform::ui::ScrollViewer> FindScrollViewer(platform::ui::UIElement& root);
};

class ProportionalSizeManager {
 public:
  static const platform::ui::DependencyProperty* WidthProperty();
  static const platform::ui::DependencyProperty* HeightProperty();
  static platform::ui::GridLength GetWidth(platform::ui::DependencyObject* control);
  static void SetWidth(platform::ui::DependencyObject* control, platform::ui::GridLength value);
  static platform::ui::GridLength GetHeight(platform::ui::DependencyObject* control);
  static void SetHeight(platform::ui::DependencyObject* control, platform::ui::GridLength value);
};

/// `MinimumRowWidth` on an element inside a row: the element shows only while its parent is at
/// least that wide, and is collapsed otherwise (0, the default, leaves it alone).
class RowRoom {
 public:
  static const platform::ui::DependencyProperty* MinimumRowWidthProperty();
  static double GetMinimumRowWidth(platform::ui::DependencyObject* element);
  static void SetMinimumRowWidth(platform::ui::DependencyObject* element, double value);
};

}  // namespace tarvolin::ui
