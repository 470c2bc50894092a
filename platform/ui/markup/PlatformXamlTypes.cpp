// The object model's creatable types, one registration per type. The object model's own files stay
// free of the reader; its types register here, in the order of their bases.
#include <mutex>

#include "platform/ui/AppBar.h"
#include "platform/ui/Border.h"
#include "platform/ui/Brush.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/CompositeTransform.h"
#include "platform/ui/ContentControl.h"
#include "platform/ui/ContentPresenter.h"
#include "platform/ui/ControlTemplate.h"
#include "platform/ui/DataTemplate.h"
#include "platform/ui/DoubleAnimation.h"
#include "platform/ui/Flyout.h"
#include "platform/ui/FontIcon.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Image.h"
#include "platform/ui/ItemsControl.h"
#include "platform/ui/ItemsStackPanel.h"
#include "platform/ui/ItemsWrapGrid.h"
#include "platform/ui/ListViewBase.h"
#include "platform/ui/ListViewItem.h"
#include "platform/ui/MediaElement.h"
#include "platform/ui/ObjectAnimationUsingKeyFrames.h"
#include "platform/ui/Page.h"
#include "platform/ui/PasswordBox.h"
#include "platform/ui/Popup.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/RotateTransform.h"
#include "platform/ui/ScaleTransform.h"
#include "platform/ui/ScrollViewer.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Style.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/TextBox.h"
#include "platform/ui/TranslateTransform.h"
#include "platform/ui/UserControl.h"
#include "platform/ui/Rating.h"
#include "platform/ui/VisualState.h"
#include "platform/ui/VisualTransition.h"
#include "platform/ui/VisualStateGroup.h"
#include "platform/ui/VisualStateManager.h"
#include "platform/ui/markup/AdaptiveTrigger.h"
#include "platform/ui/markup/XamlTypeRegistry.h"

namespace tarvolin::platform::ui::markup {

namespace {

#define TARVOLIN_XAML(T, name) XamlRegistration<T>(name, [](XamlTypeBuilder<T>& t)

/// An attached member that sets a plain (non-property) value on targets of type Target.
template <typename Target, typename V>
void AttachedValue(XamlType& owner, const std::string& name, std::function<void(Target&, V)> set,
                   const std::string& special = {}) {
  XamlMember member;
  member.Name = name;
  member.Type = typeid(V);
  member.IsAttached = true;
  member.Special = special;
  member.Set = [set](const std::any& target, const std::any& value) {
    auto object = std::dynamic_pointer_cast<Target>(std::any_cast<std::shared_ptr<DependencyObject>>(target));
    if (!object) throw std::invalid_argument("the attached member does not apply to this object");
    set(*object, std::any_cast<V>(CastValue(value, typeid(V))));
  };
  owner.AttachedMembers[name] = std::move(member);
}

void RegisterAll() {
  TARVOLIN_XAML(DependencyObject, "DependencyObject") {});
  TARVOLIN_XAML(UIElement, "UIElement") {
    t.Base("DependencyObject")
        .Properties({&UIElement::VisibilityProperty, &UIElement::OpacityProperty,
                     &UIElement::IsHitTestVisibleProperty, &UIElement::RenderTransformProperty,
                     &UIElement::RenderTransformOriginProperty, &UIElement::AllowDropProperty})
        .Event("Tapped", [](UIElement& e) -> auto& { return e.Tapped; })
        .Event("KeyDown", [](UIElement& e) -> auto& { return e.KeyDown; })
        .Event("KeyUp", [](UIElement& e) -> auto& { return e.KeyUp; })
        .Event("PointerEntered", [](UIElement& e) -> auto& { return e.PointerEntered; })
        .Event("PointerExited", [](UIElement& e) -> auto& { return e.PointerExited; })
        .Event("GotFocus", [](UIElement& e) -> auto& { return e.GotFocus; })
        .Event("LostFocus", [](UIElement& e) -> auto& { return e.LostFocus; });
  });
  TARVOLIN_XAML(FrameworkElement, "FrameworkElement") {
    t.Base("UIElement")
        .Properties({&FrameworkElement::WidthProperty, &FrameworkElement::HeightProperty,
                     &FrameworkElement::MinWidthProperty, &FrameworkElement::MinHeightProperty,
                     &FrameworkElement::MaxWidthProperty, &FrameworkElement::MaxHeightProperty,
                     &FrameworkElement::MarginProperty, &FrameworkElement::HorizontalAlignmentProperty,
                     &FrameworkElement::VerticalAlignmentProperty, &FrameworkElement::NameProperty,
                     &FrameworkElement::DataContextProperty, &FrameworkElement::StyleProperty,
                     &FrameworkElement::TagProperty})
        .Event("Loaded", [](FrameworkElement& e) -> auto& { return e.Loaded; })
        .Event("Unloaded", [](FrameworkElement& e) -> auto& { return e.Unloaded; })
        .Event("SizeChanged", [](FrameworkElement& e) -> auto& { return e.SizeChanged; });
  });
  TARVOLIN_XAML(Control, "Control") {
    t.Base("FrameworkElement")
        .Properties({&Control::TemplateProperty, &Control::IsEnabledProperty, &Control::IsTabStopProperty,
                     &Control::TabIndexProperty, &Control::BackgroundProperty, &Control::ForegroundProperty,
                     &Control::BorderBrushProperty, &Control::BorderThicknessProperty,
                     &Control::PaddingProperty, &Control::FontSizeProperty,
                     &Control::HorizontalContentAlignmentProperty,
                     &Control::VerticalContentAlignmentProperty});
  });
  TARVOLIN_XAML(ContentControl, "ContentControl") {
    t.Base("Control").Content("Content").Properties(
        {&ContentControl::ContentProperty, &ContentControl::ContentTemplateProperty});
  });
  TARVOLIN_XAML(ContentPresenter, "ContentPresenter") {
    t.Base("FrameworkElement")
        .Content("Content")
        .Properties({&ContentPresenter::ContentProperty, &ContentPresenter::ContentTemplateProperty});
  });
  TARVOLIN_XAML(UserControl, "UserControl") {
    t.Base("Control").Content("Content").Properties({&UserControl::ContentProperty});
  });
  TARVOLIN_XAML(Page, "Page") {
    t.Base("UserControl")
        .template Member<NavigationCacheMode>(
            "NavigationCacheMode", [](Page& p, NavigationCacheMode m) { p.SetNavigationCacheMode(m); });
  });
  TARVOLIN_XAML(Frame, "Frame") { t.Base("ContentControl"); });
  TARVOLIN_XAML(Panel, "Panel") {
    t.Base("FrameworkElement")
        .Content("Children")
        .Properties({&Panel::BackgroundProperty})
        .template Collection<std::shared_ptr<UIElement>>(
            "Children", [](Panel& p, std::shared_ptr<UIElement> child) { p.Children().Append(child); });
  });
  TARVOLIN_XAML(RowDefinition, "RowDefinition") {
    t.template Member<GridLength>("Height", [](RowDefinition& r, GridLength v) { r.Height = v; })
        .template Member<double>("MinHeight", [](RowDefinition& r, double v) { r.MinHeight = v; })
        .template Member<double>("MaxHeight", [](RowDefinition& r, double v) { r.MaxHeight = v; });
  });
  TARVOLIN_XAML(ColumnDefinition, "ColumnDefinition") {
    t.template Member<GridLength>("Width", [](ColumnDefinition& c, GridLength v) { c.Width = v; })
        .template Member<double>("MinWidth", [](ColumnDefinition& c, double v) { c.MinWidth = v; })
        .template Member<double>("MaxWidth", [](ColumnDefinition& c, double v) { c.MaxWidth = v; });
  });
  TARVOLIN_XAML(Grid, "Grid") {
    t.Base("Panel")
        .Attached(
            {&Grid::RowProperty, &Grid::ColumnProperty, &Grid::RowSpanProperty, &Grid::ColumnSpanProperty})
        .template Collection<std::shared_ptr<RowDefinition>>(
            "RowDefinitions",
            [](Grid& g, std::shared_ptr<RowDefinition> r) { g.RowDefinitions().push_back(*r); })
        .template Collection<std::shared_ptr<ColumnDefinition>>(
            "ColumnDefinitions",
            [](Grid& g, std::shared_ptr<ColumnDefinition> c) { g.ColumnDefinitions().push_back(*c); });
  });
  TARVOLIN_XAML(StackPanel, "StackPanel") {
    t.Base("Panel").Properties({&StackPanel::OrientationProperty, &StackPanel::SpacingProperty});
  });
  TARVOLIN_XAML(Canvas, "Canvas") {
    t.Base("Panel").Attached({&Canvas::LeftProperty, &Canvas::TopProperty, &Canvas::ZIndexProperty});
  });
  TARVOLIN_XAML(ItemsStackPanel, "ItemsStackPanel") { t.Base("Panel"); });
  TARVOLIN_XAML(ItemsWrapGrid, "ItemsWrapGrid") {
    t.Base("Panel").Properties({&ItemsWrapGrid::ItemWidthProperty, &ItemsWrapGrid::ItemHeightProperty,
                                &ItemsWrapGrid::OrientationProperty,
                                &ItemsWrapGrid::MaximumRowsOrColumnsProperty});
  });
  TARVOLIN_XAML(Border, "Border") {
    t.Base("FrameworkElement")
        .Content("Child")
        .Properties({&Border::ChildProperty, &Border::BackgroundProperty, &Border::BorderBrushProperty,
                     &Border::BorderThicknessProperty, &Border::PaddingProperty});
  });
  TARVOLIN_XAML(TextBlock, "TextBlock") {
    t.Base("FrameworkElement")
        .Content("Text")
        .Properties({&TextBlock::TextProperty, &TextBlock::FontSizeProperty, &TextBlock::ForegroundProperty,
                     &TextBlock::TextWrappingProperty, &TextBlock::PaddingProperty,
                     &TextBlock::TextTrimmingProperty});
  });
  TARVOLIN_XAML(TextBox, "TextBox") {
    t.Base("Control").Properties({&TextBox::TextProperty, &TextBox::PlaceholderTextProperty,
                                  &TextBox::IsReadOnlyProperty, &TextBox::MaxLengthProperty,
                                  &TextBox::AcceptsReturnProperty})
        .Event("TextChanged", [](TextBox& b) -> auto& { return b.TextChanged; });
  });
  TARVOLIN_XAML(PasswordBox, "PasswordBox") {
    t.Base("Control").Properties({&PasswordBox::PasswordProperty, &PasswordBox::PasswordCharProperty,
                                  &PasswordBox::PlaceholderTextProperty, &PasswordBox::MaxLengthProperty});
  });
  TARVOLIN_XAML(Button, "Button") {
    t.Base("ContentControl")
        .Properties({&Button::CommandProperty, &Button::CommandParameterProperty, &Button::FlyoutProperty})
        .Event("Click", [](Button& b) -> auto& { return b.Click; });
  });
  TARVOLIN_XAML(CheckBox, "CheckBox") {
    t.Base("ContentControl")
        .Properties({&CheckBox::IsCheckedProperty, &CheckBox::IsThreeStateProperty})
        .Event("Checked", [](CheckBox& c) -> auto& { return c.Checked; })
        .Event("Unchecked", [](CheckBox& c) -> auto& { return c.Unchecked; })
        .Event("Click", [](CheckBox& c) -> auto& { return c.Click; });
  });
  TARVOLIN_XAML(ScrollViewer, "ScrollViewer") {
    t.Base("ContentControl")
        .Properties({&ScrollViewer::HorizontalScrollBarVisibilityProperty,
                     &ScrollViewer::VerticalScrollBarVisibilityProperty});
  });
  TARVOLIN_XAML(Rating, "Rating") {
    t.Base("ItemsControl").Properties({&Rating::ValueProperty, &Rating::MaxRatingProperty});
  });
  TARVOLIN_XAML(RatingItem, "RatingItem") {
    t.Base("Control").Properties({&RatingItem::NumberProperty, &RatingItem::IsSetProperty});
  });
  TARVOLIN_XAML(AppBar, "AppBar") {
    t.Base("ContentControl").Properties({&AppBar::IsOpenProperty, &AppBar::IsStickyProperty});
  });
  TARVOLIN_XAML(CommandBar, "CommandBar") { t.Base("AppBar"); });
  TARVOLIN_XAML(ItemsControl, "ItemsControl") {
    t.Base("Control")
        .Content("Items")
        .Properties({&ItemsControl::ItemsSourceProperty, &ItemsControl::ItemTemplateProperty,
                     &ItemsControl::ItemTemplateSelectorProperty, &ItemsControl::ItemContainerStyleProperty,
                     &ItemsControl::ItemsPanelProperty})
        .template Collection<std::any>("Items",
                                       [](ItemsControl& c, std::any item) { c.Items().Append(item); });
  });
  TARVOLIN_XAML(ListViewBase, "ListViewBase") {
    t.Base("ItemsControl")
        .Properties({&ListViewBase::SelectionModeProperty, &ListViewBase::IsItemClickEnabledProperty,
                     &ListViewBase::SelectedIndexProperty, &ListViewBase::SelectedItemProperty})
        .Event("SelectionChanged", [](ListViewBase& l) -> auto& { return l.SelectionChanged; })
        .Event("ItemClick", [](ListViewBase& l) -> auto& { return l.ItemClick; });
  });
  TARVOLIN_XAML(ListView, "ListView") { t.Base("ListViewBase"); });
  TARVOLIN_XAML(GridView, "GridView") { t.Base("ListViewBase"); });
  TARVOLIN_XAML(ComboBox, "ComboBox") {
    t.Base("ListViewBase")
        .Properties({&ComboBox::IsDropDownOpenProperty, &ComboBox::PlaceholderTextProperty});
  });
  TARVOLIN_XAML(ListViewItem, "ListViewItem") {
    t.Base("ContentControl").Properties({&ListViewItem::IsSelectedProperty});
  });
  TARVOLIN_XAML(GridViewItem, "GridViewItem") { t.Base("ListViewItem"); });
  TARVOLIN_XAML(ComboBoxItem, "ComboBoxItem") { t.Base("ListViewItem"); });
  TARVOLIN_XAML(ProgressBar, "ProgressBar") {
    t.Base("Control").Properties({&ProgressBar::ValueProperty, &ProgressBar::MinimumProperty,
                                  &ProgressBar::MaximumProperty, &ProgressBar::IsIndeterminateProperty});
  });
  TARVOLIN_XAML(ProgressRing, "ProgressRing") {
    t.Base("Control").Properties({&ProgressRing::IsActiveProperty});
  });
  TARVOLIN_XAML(Image, "Image") {
    t.Base("FrameworkElement").Properties({&Image::SourceProperty, &Image::StretchProperty});
  });
  TARVOLIN_XAML(Rectangle, "Rectangle") {
    t.Base("FrameworkElement")
        .Properties({&Shape::FillProperty, &Shape::StrokeProperty, &Shape::StrokeThicknessProperty,
                     &Rectangle::RadiusXProperty, &Rectangle::RadiusYProperty});
  });
  TARVOLIN_XAML(Ellipse, "Ellipse") {
    t.Base("FrameworkElement").Properties({&Shape::FillProperty, &Shape::StrokeProperty, &Shape::StrokeThicknessProperty});
  });
  TARVOLIN_XAML(Path, "Path") {
    t.Base("FrameworkElement")
        .Properties({&Shape::FillProperty, &Shape::StrokeProperty, &Shape::StrokeThicknessProperty, &Path::DataProperty});
  });
  TARVOLIN_XAML(FontIcon, "FontIcon") {
    t.Base("FrameworkElement").Properties({&FontIcon::GlyphProperty, &FontIcon::FontSizeProperty});
  });
  TARVOLIN_XAML(MediaElement, "MediaElement") {
    t.Base("FrameworkElement")
        .Properties({&MediaElement::SourceProperty, &MediaElement::AutoPlayProperty,
                     &MediaElement::IsLoopingProperty});
  });
  TARVOLIN_XAML(Popup, "Popup") {
    t.Base("FrameworkElement")
        .Content("Child")
        .Properties({&Popup::IsOpenProperty, &Popup::ChildProperty, &Popup::IsLightDismissEnabledProperty,
                     &Popup::HorizontalOffsetProperty, &Popup::VerticalOffsetProperty})
        .Event("Opened", [](Popup& p) -> auto& { return p.Opened; })
        .Event("Closed", [](Popup& p) -> auto& { return p.Closed; });
  });
  TARVOLIN_XAML(Flyout, "FlyoutBase") {
    t.Base("DependencyObject").Attached({&Flyout::AttachedFlyoutProperty});
  });
  TARVOLIN_XAML(Flyout, "Flyout") {
    t.Base("DependencyObject")
        .Content("Content")
        .Properties({&Flyout::ContentProperty, &Flyout::FlyoutPresenterStyleProperty})
        .Attached({&Flyout::AttachedFlyoutProperty});
  });
  TARVOLIN_XAML(FlyoutPresenter, "FlyoutPresenter") { t.Base("ContentControl"); });

  TARVOLIN_XAML(Brush, "Brush") { t.Base("DependencyObject").Properties({&Brush::OpacityProperty}); });
  TARVOLIN_XAML(SolidColorBrush, "SolidColorBrush") {
    t.Base("Brush").Properties({&SolidColorBrush::ColorProperty});
  });
  TARVOLIN_XAML(Transform, "Transform") { t.Base("DependencyObject"); });
  TARVOLIN_XAML(CompositeTransform, "CompositeTransform") {
    t.Base("Transform")
        .Properties({&CompositeTransform::ScaleXProperty, &CompositeTransform::ScaleYProperty,
                     &CompositeTransform::RotationProperty, &CompositeTransform::TranslateXProperty,
                     &CompositeTransform::TranslateYProperty, &CompositeTransform::CenterXProperty,
                     &CompositeTransform::CenterYProperty});
  });
  TARVOLIN_XAML(TranslateTransform, "TranslateTransform") {
    t.Base("Transform").Properties({&TranslateTransform::XProperty, &TranslateTransform::YProperty});
  });
  TARVOLIN_XAML(ScaleTransform, "ScaleTransform") {
    t.Base("Transform")
        .Properties({&ScaleTransform::ScaleXProperty, &ScaleTransform::ScaleYProperty,
                     &ScaleTransform::CenterXProperty, &ScaleTransform::CenterYProperty});
  });
  TARVOLIN_XAML(RotateTransform, "RotateTransform") {
    t.Base("Transform")
        .Properties({&RotateTransform::AngleProperty, &RotateTransform::CenterXProperty,
                     &RotateTransform::CenterYProperty});
  });

  TARVOLIN_XAML(Timeline, "Timeline") {
    t.Base("DependencyObject")
        .Properties({&Timeline::BeginTimeProperty, &Timeline::DurationProperty,
                     &Timeline::AutoReverseProperty, &Timeline::RepeatBehaviorProperty,
                     &Timeline::FillBehaviorProperty})
        .Event("Completed", [](Timeline& t) -> auto& { return t.Completed; });
  });
  TARVOLIN_XAML(Storyboard, "Storyboard") {
    t.Base("Timeline")
        .Content("Children")
        .template Collection<std::shared_ptr<Timeline>>(
            "Children",
            [](Storyboard& s, std::shared_ptr<Timeline> child) { s.Children().push_back(child); });
    AttachedValue<Timeline, std::string>(t.Type(), "TargetName", [](Timeline& timeline, std::string name) {
      Storyboard::SetTargetName(timeline, std::move(name));
    });
    AttachedValue<Timeline, std::string>(
        t.Type(), "TargetProperty", [](Timeline&, std::string) {}, "TargetProperty");
  });
  TARVOLIN_XAML(DoubleAnimation, "DoubleAnimation") {
    t.Base("Timeline")
        .Properties(
            {&DoubleAnimation::FromProperty, &DoubleAnimation::ToProperty, &DoubleAnimation::ByProperty,
             &DoubleAnimation::EasingFunctionProperty});
  });
  TARVOLIN_XAML(DiscreteObjectKeyFrame, "DiscreteObjectKeyFrame") {
    t.template Member<TimeSpan>("KeyTime", [](DiscreteObjectKeyFrame& f, TimeSpan v) { f.KeyTime = v; })
        .template Member<std::any>("Value",
                                   [](DiscreteObjectKeyFrame& f, std::any v) { f.Value = std::move(v); })
        .Content("Value");
  });
  TARVOLIN_XAML(ObjectAnimationUsingKeyFrames, "ObjectAnimationUsingKeyFrames") {
    t.Base("Timeline")
        .Content("KeyFrames")
        .template Collection<std::shared_ptr<DiscreteObjectKeyFrame>>(
            "KeyFrames", [](ObjectAnimationUsingKeyFrames& a, std::shared_ptr<DiscreteObjectKeyFrame> frame) {
              a.KeyFrames().push_back(*frame);
            });
  });
  TARVOLIN_XAML(VisualStateManager, "VisualStateManager") {
    t.template AttachedCollection<FrameworkElement, std::shared_ptr<VisualStateGroup>>(
        "VisualStateGroups", [](FrameworkElement& e, std::shared_ptr<VisualStateGroup> group) {
          VisualStateManager::GetVisualStateGroups(e).push_back(group);
        });
  });
  TARVOLIN_XAML(VisualStateGroup, "VisualStateGroup") {
    t.Base("DependencyObject")
        .Content("States")
        .template Collection<std::shared_ptr<VisualState>>(
            "States",
            [](VisualStateGroup& g, std::shared_ptr<VisualState> state) { g.States().push_back(state); })
        .template Collection<std::shared_ptr<VisualTransition>>(
            "Transitions", [](VisualStateGroup& g, std::shared_ptr<VisualTransition> transition) {
              g.Transitions().push_back(transition);
            });
  });
  TARVOLIN_XAML(VisualTransition, "VisualTransition") {
    t.Base("DependencyObject")
        .Content("Storyboard")
        .template Member<std::string>("From", [](VisualTransition& v, std::string name) { v.SetFrom(name); })
        .template Member<std::string>("To", [](VisualTransition& v, std::string name) { v.SetTo(name); })
        .template Member<TimeSpan>("GeneratedDuration",
                                   [](VisualTransition& v, TimeSpan duration) { v.SetGeneratedDuration(duration); })
        .template Member<std::shared_ptr<EasingFunctionBase>>(
            "GeneratedEasingFunction",
            [](VisualTransition& v, std::shared_ptr<EasingFunctionBase> easing) { v.SetGeneratedEasingFunction(easing); })
        .template Member<std::shared_ptr<Storyboard>>(
            "Storyboard", [](VisualTransition& v, std::shared_ptr<Storyboard> storyboard) { v.SetStoryboard(storyboard); });
  });
  TARVOLIN_XAML(EasingFunctionBase, "EasingFunctionBase") {
    t.Base("DependencyObject").Properties({&EasingFunctionBase::EasingModeProperty});
  });
  TARVOLIN_XAML(QuadraticEase, "QuadraticEase") { t.Base("EasingFunctionBase"); });
  TARVOLIN_XAML(CubicEase, "CubicEase") { t.Base("EasingFunctionBase"); });
  TARVOLIN_XAML(SineEase, "SineEase") { t.Base("EasingFunctionBase"); });
  TARVOLIN_XAML(VisualState, "VisualState") {
    t.Base("DependencyObject")
        .Content("Storyboard")
        .template Member<std::shared_ptr<Storyboard>>(
            "Storyboard",
            [](VisualState& state, std::shared_ptr<Storyboard> storyboard) {
              // Setters read earlier became key frames of a storyboard
              // of their own: keep them.
              if (auto earlier = state.Storyboard())
                for (auto& child : earlier->Children()) storyboard->Children().push_back(child);
              state.SetStoryboard(storyboard);
            })
        .template Collection<std::shared_ptr<AdaptiveTrigger>>(
            "StateTriggers", [](VisualState& state, std::shared_ptr<AdaptiveTrigger> trigger) {
              AdaptiveStates::AddTrigger(state, std::move(trigger));
            });
  });
  TARVOLIN_XAML(AdaptiveTrigger, "AdaptiveTrigger") {
    t.Base("DependencyObject")
        .Properties({&AdaptiveTrigger::MinWindowWidthProperty, &AdaptiveTrigger::MinWindowHeightProperty});
  });

  TARVOLIN_XAML(Style, "Style") {});
  TARVOLIN_XAML(ControlTemplate, "ControlTemplate") {});
  TARVOLIN_XAML(DataTemplate, "DataTemplate") {});
  TARVOLIN_XAML(ItemsPanelTemplate, "ItemsPanelTemplate") {});
  TARVOLIN_XAML(ResourceDictionary, "ResourceDictionary") {});
}

#undef TARVOLIN_XAML

}  // namespace

void RegisterPlatformXamlTypes() {
  static std::once_flag once;
  std::call_once(once, RegisterAll);
}

}  // namespace tarvolin::platform::ui::markup
