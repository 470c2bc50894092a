// The element the application builds its views from: explicit and limiting sizes, margin, alignment
// inside the space the parent gives, a name, a data context that flows down to children that set none,
// an explicit style, resources, and the life-cycle events (Loaded when it joined a window's tree and
// was first laid out there, Unloaded when it left, SizeChanged and LayoutUpdated after layout passes).
// Subclasses lay out their children in MeasureOverride / ArrangeOverride.
#pragma once

#include <any>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/ui/ResourceDictionary.h"
#include "platform/ui/SizeChangedEventArgs.h"
#include "platform/ui/Thickness.h"
#include "platform/ui/UIElement.h"

namespace tarvolin::platform::ui {

class Style;
class FrameworkElement;

/// LayoutUpdated: an element that adds a handler joins the elements the window raises it on after each
/// pass, so a pass costs nothing for the elements that do not listen.
class LayoutUpdatedEvent : public Event<const std::any&, const EventArgs&> {
 public:
  explicit LayoutUpdatedEvent(FrameworkElement& owner) : owner_(owner) {}
  EventToken Add(Handler handler);

 private:
  FrameworkElement& owner_;
};

class FrameworkElement : public UIElement {
 public:
  static const DependencyProperty* WidthProperty();
  static const DependencyProperty* HeightProperty();
  static const DependencyProperty* MinWidthProperty();
  static const DependencyProperty* MinHeightProperty();
  static const DependencyProperty* MaxWidthProperty();
  static const DependencyProperty* MaxHeightProperty();
  static const DependencyProperty* MarginProperty();
  static const DependencyProperty* HorizontalAlignmentProperty();
  static const DependencyProperty* VerticalAlignmentProperty();
  static const DependencyProperty* NameProperty();
  static const DependencyProperty* DataContextProperty();
  static const DependencyProperty* StyleProperty();
  static const DependencyProperty* TagProperty();

  /// NaN when not set ("Auto").
  double Width() const { return Get<double>(WidthProperty()); }
  void SetWidth(double value) { Set(WidthProperty(), value); }
  double Height() const { return Get<double>(HeightProperty()); }
  void SetHeight(double value) { Set(HeightProperty(), value); }
  double MinWidth() const { return Get<double>(MinWidthProperty()); }
  void SetMinWidth(double value) { Set(MinWidthProperty(), value); }
  double MinHeight() const { return Get<double>(MinHeightProperty()); }
  void SetMinHeight(double value) { Set(MinHeightProperty(), value); }
  double MaxWidth() const { return Get<double>(MaxWidthProperty()); }
  void SetMaxWidth(double value) { Set(MaxWidthProperty(), value); }
  double MaxHeight() const { return Get<double>(MaxHeightProperty()); }
  void SetMaxHeight(double value) { Set(MaxHeightProperty(), value); }
  Thickness Margin() const { return Get<Thickness>(MarginProperty()); }
  void SetMargin(Thickness value) { Set(MarginProperty(), value); }
  ui::HorizontalAlignment HorizontalAlignment() const { return Get<ui::HorizontalAlignment>(HorizontalAlignmentProperty()); }
  void SetHorizontalAlignment(ui::HorizontalAlignment value) { Set(HorizontalAlignmentProperty(), value); }
  ui::VerticalAlignment VerticalAlignment() const { return Get<ui::VerticalAlignment>(VerticalAlignmentProperty()); }
  void SetVerticalAlignment(ui::VerticalAlignment value) { Set(VerticalAlignmentProperty(), value); }
  std::string Name() const { return Get<std::string>(NameProperty()); }
  void SetName(std::string value) { Set(NameProperty(), std::move(value)); }
  std::any DataContext() const { return GetValue(DataContextProperty()); }
  void SetDataContext(std::any value) { SetValue(DataContextProperty(), value); }
  std::shared_ptr<ui::Style> Style() const;
  void SetStyle(std::shared_ptr<ui::Style> style);
  std::any Tag() const { return GetValue(TagProperty()); }
  void SetTag(std::any value) { SetValue(TagProperty(), value); }

  double ActualWidth() const { return RenderSize().Width; }
  double ActualHeight() const { return RenderSize().Height; }
  bool IsLoaded() const { return loaded_; }
  /// The logical parent (the same as the visual parent here), or null.
  FrameworkElement* Parent() const { return dynamic_cast<FrameworkElement*>(VisualParent()); }

  ResourceDictionary& Resources() { return resources_; }
  /// The element of that name in this element's subtree (itself included, template parts excluded),
  /// searched breadth-first; null when there is none.
  std::shared_ptr<FrameworkElement> FindName(const std::string& name);

  /// Raised on the UI thread with this element (as DependencyObject*) as sender.
  Event<const std::any&, const RoutedEventArgs&> Loaded;
  Event<const std::any&, const RoutedEventArgs&> Unloaded;
  Event<const std::any&, const SizeChangedEventArgs&> SizeChanged;
  LayoutUpdatedEvent LayoutUpdated{*this};
  Event<const std::any&, const DependencyPropertyChangedEventArgs&> DataContextChanged;

  ~FrameworkElement() override;

 protected:
  FrameworkElement();
  virtual Size MeasureOverride(Size availableSize);
  virtual Size ArrangeOverride(Size finalSize);
  Size MeasureCore(Size availableSize) final;
  Size ArrangeCore(Rect finalRect) final;
  void OnLeftTree() override;
  void OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) override;
  /// Applies a style's setters in the given layer, replacing what an earlier style set there.
  void ApplyStyleLayer(const std::shared_ptr<ui::Style>& style, ValueLayer layer);

 private:
  friend class Window;
  void RaiseLoaded();
  void RaiseSizeChanged(Size previous, Size next);
  void RaiseLayoutUpdated();
  friend class LayoutUpdatedEvent;
  /// The live elements of `window` with LayoutUpdated handlers.
  static std::vector<std::shared_ptr<FrameworkElement>> LayoutListeners(const Window& window);
  bool listensToLayout_ = false;
  struct Limits {
    double minW, maxW, minH, maxH;
  };
  Limits SizeLimits() const;

  ResourceDictionary resources_;
  bool loaded_ = false;
  std::vector<const DependencyProperty*> styleSet_, themeSet_;
};

}  // namespace tarvolin::platform::ui
