/*
 * Shows hints and adapts them to the space available. HintsControl keeps up to four hints equally
 * wide and collapses in a narrow window; HintableGridView fades its hint and changes the font size
 * as the hint grid crosses size limits; ClosableHintControl collapses when its border would pass
 * the window's right edge, and records its dismissal in the local settings. Constructors load the
 * markup first, because the named parts are looked up in it. Flags and a stored maximum keep the
 * frequent size and layout events from repeating work already done.
 */
#include "ui/controls/HintControls.h"

#include "platform/storage/ApplicationData.h"
#include "platform/ui/Border.h"
#include "platform/ui/Brush.h"
#include "platform/ui/Button.h"
#include "platform/ui/DataTemplateSelector.h"
#include "platform/ui/DoubleAnimation.h"
#include "platform/ui/InputEventArgs.h"
#include "platform/ui/ItemsControl.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "platform/ui/markup/XamlTypeRegistry.h"
#include "ui/controls/detail/ControlSupport.h"

namespace tarvolin::ui {

using namespace platform::ui;
using namespace std::chrono_literals;
using platform::ui::markup::XamlRegistration;

namespace {
using detail::Property;

// clang-format off
const XamlRegistration<HintControl> hintControlType("Tarvolin.Controls.HintControl", [](auto& t) { t.Base("UserControl").Properties({&HintControl::AccentBrushProperty, &HintControl::TextProperty}); });
const XamlRegistration<HintsControl> hintsControlType("Tarvolin.Controls.HintsControl", [](auto& t) { t.Base("UserControl").Properties({&HintsControl::IsNeedShowControlProperty}); });
const XamlRegistration<HintableGridView> hintableGridViewType("Tarvolin.Controls.HintableGridView", [](auto& t) { t.Base("UserControl").Properties({&HintableGridView::CustomPaddingProperty, &HintableGridView::CustomMarginProperty, &HintableGridView::ItemsSourceProperty, &HintableGridView::ItemTemplateSelectorProperty, &HintableGridView::HintLabelProperty, &HintableGridView::ItemsPanelProperty, &HintableGridView::ItemContainerStyleProperty, &HintableGridView::SelectedItemsProperty, &HintableGridView::IsHintVisibleProperty}); });
const XamlRegistration<ClosableHintControl> closableHintControlType("Tarvolin.Controls.ClosableHintControl", [](auto& t) { t.Base("UserControl"); });
// clang-format on

/// A storyboard of one animation from the target's current value to `to`, begun at once.
std::shared_ptr<Storyboard> Animate(const std::shared_ptr<DependencyObject>& target, const DependencyProperty* property,
                                    double to, TimeSpan duration) {
  auto animation = std::make_shared<DoubleAnimation>();
  // The property has to hold exactly a double, since any_cast throws for another type.
  animation->SetFrom(std::any_cast<double>(target->GetValue(property)));
  animation->SetTo(to);
  animation->SetDuration(duration);
  Storyboard::SetTarget(*animation, target);
  Storyboard::SetTargetProperty(*animation, property);
  auto storyboard = std::make_shared<Storyboard>();
  storyboard->Children().push_back(animation);
  storyboard->Begin();
  return storyboard;
}

double WindowWidth(const UIElement& element) {
  if (auto window = Window::Current()) return window->Bounds().Width;
  if (auto window = element.OwningWindow()) return window->Bounds().Width;
  // Without a window the width is 0, which a positive MinimumWindowWidth treats as too narrow.
  return 0;
}
}  // namespace

// clang-format off
const DependencyProperty* HintControl::AccentBrushProperty() { static auto p = Property<std::shared_ptr<Brush>, HintControl>("AccentBrush"); return p; }
const DependencyProperty* HintControl::TextProperty() { static auto p = Property<std::string, HintControl>("Text"); return p; }
const DependencyProperty* HintsControl::IsNeedShowControlProperty() {
  // The default is true, and the callback runs on changes only, so a control that never sets the
  // property gets its visibility from OnLayoutUpdated alone.
  static auto p = Property<bool, HintsControl>("IsNeedShowControl", true, [](DependencyObject& d, const DependencyPropertyChangedEventArgs& e) {
    static_cast<HintsControl&>(d).OnIsNeedShowChanged(std::any_cast<bool>(e.NewValue));
  });
  return p;
}
const DependencyProperty* HintableGridView::CustomPaddingProperty() { static auto p = Property<Thickness, HintableGridView>("CustomPadding"); return p; }
const DependencyProperty* HintableGridView::CustomMarginProperty() { static auto p = Property<Thickness, HintableGridView>("CustomMargin"); return p; }
// Like the other HintableGridView properties, this one has no change callback, so assigning a new
// source runs no code of this class.
const DependencyProperty* HintableGridView::ItemsSourceProperty() { static auto p = Property<std::shared_ptr<IBindableVector>, HintableGridView>("ItemsSource"); return p; }
const DependencyProperty* HintableGridView::ItemTemplateSelectorProperty() { static auto p = Property<std::shared_ptr<DataTemplateSelector>, HintableGridView>("ItemTemplateSelector"); return p; }
const DependencyProperty* HintableGridView::HintLabelProperty() { static auto p = Property<std::string, HintableGridView>("HintLabel"); return p; }
const DependencyProperty* HintableGridView::ItemsPanelProperty() { static auto p = Property<std::shared_ptr<ItemsPanelTemplate>, HintableGridView>("ItemsPanel"); return p; }
const DependencyProperty* HintableGridView::ItemContainerStyleProperty() { static auto p = Property<std::shared_ptr<platform::ui::Style>, HintableGridView>("ItemContainerStyle"); return p; }
const DependencyProperty* HintableGridView::SelectedItemsProperty() { static auto p = Property<std::any, HintableGridView>("SelectedItems"); return p; }
// Independent of isHiddenHint_: the size handler neither reads nor sets this property.
const DependencyProperty* HintableGridView::IsHintVisibleProperty() { static auto p = Property<bool, HintableGridView>("IsHintVisible", false); return p; }
// clang-format on

HintControl::HintControl() { InitializeComponent("ms-appx:///Controls/HintControl.xaml"); }

// --- HintsControl ---

HintsControl::HintsControl() {
  InitializeComponent("ms-appx:///Controls/HintsControl.xaml");
  // Names the markup lacks are skipped, so hintsList_ may hold fewer than four hints but no null
  // ones, and later loops dereference its entries without a test.
  for (const char* name : {"Hint1", "Hint2", "Hint3", "Hint4"})
    if (auto hint = Part<HintControl>(name)) hintsList_.push_back(hint);
  // The row follows the window only while it is on screen, and again each time a page brings it back.
  Loaded.Add([this](const std::any&, const RoutedEventArgs&) {
    Subscribe();
    OnLayoutUpdated();  // the pass that placed it ran before it listened
  });
  Unloaded.Add([this](const std::any&, const RoutedEventArgs&) { Unsubscribe(); });
}

void HintsControl::Subscribe() {
  // A nonzero token means the control is already listening, so a second Loaded without an Unloaded
  // in between does not double the handlers.
  if (layoutToken_) return;
  layoutToken_ = LayoutUpdated.Add([this](const std::any&, const platform::EventArgs&) { OnLayoutUpdated(); });
  for (const auto& hint : hintsList_) {
    // A raw pointer, because the handler is stored in the hint's own event: a captured shared
    // pointer would make the hint own itself and never be freed.
    HintControl* raw = hint.get();
    sizeTokens_.push_back(hint->SizeChanged.Add(
        [this, raw](const std::any&, const SizeChangedEventArgs&) { InvalidateBordersWidth(*raw); }));
  }
}

void HintsControl::Unsubscribe() {
  LayoutUpdated.Remove(layoutToken_);
  layoutToken_ = 0;
  // Subscribe pushes one token per hint in list order, so token i belongs to hint i; the list must
  // not be reordered between the two calls.
  for (std::size_t i = 0; i < sizeTokens_.size() && i < hintsList_.size(); ++i)
    hintsList_[i]->SizeChanged.Remove(sizeTokens_[i]);
  // Emptied so that the next Subscribe fills it from index 0 again and the pairing with hintsList_
  // holds.
  sizeTokens_.clear();
}

void HintsControl::OnLayoutUpdated() {
  // The width is tested first, so a narrow window hides the row whatever IsNeedShowControl says.
  // In a wide one a false property only returns, since OnIsNeedShowChanged has already collapsed
  // the row.
  if (WindowWidth(*this) < MinimumWindowWidth) {
    SetVisibility(Visibility::Collapsed);
    return;
  }
  if (!IsNeedShowControl()) return;
  SetVisibility(Visibility::Visible);
  for (const auto& hint : hintsList_) InvalidateBordersWidth(*hint);
}

void HintsControl::OnIsNeedShowChanged(bool show) {
  if (!show) {
    SetVisibility(Visibility::Collapsed);
    return;
  }
  // The window width is not tested here; while the row is loaded, the next layout pass collapses
  // it again if the window is too narrow.
  SetVisibility(Visibility::Visible);
  for (const auto& hint : hintsList_) InvalidateBordersWidth(*hint);
}

void HintsControl::InvalidateBordersWidth(HintControl& hint) {
  auto text = std::dynamic_pointer_cast<TextBlock>(hint.FindName("ContentTextBlock"));
  // The shared width only grows. This early return also ends the cycle in which setting widths
  // causes another layout pass that calls back here: the second time the text is no wider than the
  // maximum.
  if (!text || text->ActualWidth() <= maxContentWidth_) return;
  maxContentWidth_ = text->ActualWidth();
  auto margin = text->Margin();
  // All borders get the width of the widest text plus the margins of that text. With a maximum of
  // 80, a text of 100 and side margins of 5 each, every border becomes 110 wide; a later text of
  // 60 changes nothing.
  for (const auto& each : hintsList_)
    if (auto border = std::dynamic_pointer_cast<Border>(each->FindName("ContentBorder")))
      border->SetWidth(maxContentWidth_ + margin.Left + margin.Right);
}

// --- HintableGridView ---

HintableGridView::HintableGridView() {
  InitializeComponent("ms-appx:///Controls/HintableGridView.xaml");
  if (auto hintGrid = Part<Grid>("HintGrid")) {
    // Raw for the same reason as in HintsControl::Subscribe: the grid's own event holds the
    // handler.
    Grid* raw = hintGrid.get();
    hintGrid->SizeChanged.Add(
        [this, raw](const std::any&, const SizeChangedEventArgs& e) { OnHintGridSizeChanged(*raw, e.NewSize); });
  }
}

void HintableGridView::OnHintGridSizeChanged(Grid& grid, Size size) {
  // The flag records which side of the limit the grid is on, so an animation starts only when the
  // limit is crossed and not at each step of a resize. A height equal to the minimum counts as
  // enough.
  if (size.Height < MinimumHintHeight && !isHiddenHint_) {
    HideHint(grid);
    isHiddenHint_ = true;
  } else if (size.Height >= MinimumHintHeight && isHiddenHint_) {
    ShowHint(grid);
    isHiddenHint_ = false;
  }
  // Width is judged apart from height, so one resize can both fade the hint and change its font
  // size. The flag is set even when HintText is missing.
  if (size.Width < MinimumHintWidth && !isSmallFontSize_) {
    if (auto text = std::dynamic_pointer_cast<TextBlock>(grid.FindName("HintText"))) AnimateFontSize(*text, SmallFontSize);
    isSmallFontSize_ = true;
  } else if (size.Width >= MinimumHintWidth && isSmallFontSize_) {
    if (auto text = std::dynamic_pointer_cast<TextBlock>(grid.FindName("HintText"))) AnimateFontSize(*text, LargeFontSize);
    isSmallFontSize_ = false;
  }
}

void HintableGridView::FadeHint(Grid& grid, double opacity) {
  // Every child but the first takes the new opacity at once; the grid itself fades to it.
  auto& children = grid.Children();
  for (std::size_t i = 1; i < children.Size(); ++i) children.GetAt(i)->SetOpacity(opacity);
  // The animation target has to be a shared pointer, which SharedFromThis supplies for the plain
  // reference. fade_ holds the latest storyboard and lets go of the one before.
  if (auto self = grid.SharedFromThis()) fade_ = Animate(self, UIElement::OpacityProperty(), opacity, 300ms);
}

void HintableGridView::ShowHint(Grid& grid) { FadeHint(grid, 1); }
void HintableGridView::HideHint(Grid& grid) { FadeHint(grid, 0); }

void HintableGridView::AnimateFontSize(TextBlock& text, double to) {
  // Kept in a member of its own, so a font change does not displace the storyboard held in fade_.
  if (auto self = text.SharedFromThis()) fontSize_ = Animate(self, TextBlock::FontSizeProperty(), to, 500ms);
}

// --- ClosableHintControl ---

ClosableHintControl::ClosableHintControl() {
  InitializeComponent("ms-appx:///Controls/ClosableHintControl.xaml");
  LayoutUpdated.Add([this](const std::any&, const platform::EventArgs&) { OnLayoutUpdated(); });
  // A stored value that is not a boolean counts as absent.
  auto stored = platform::storage::ApplicationData::Current()->LocalSettings()->Values().Lookup(RecentHintKey);
  // With nothing usable stored, isNeedVisible_ keeps its initial value. OnCloseButtonTapped writes
  // false under the same key, so a later instance starts out dismissed.
  if (auto value = stored.TryGet<bool>()) isNeedVisible_ = *value;
  // The cross is a button (Enter and Space press it too); markup that makes it a plain element closes on a tap.
  if (auto button = Part<Button>("CloseButtonGrid"))
    button->Click.Add([this](const std::any&, const RoutedEventArgs&) { OnCloseButtonTapped(); });
  else if (auto close = Part<UIElement>("CloseButtonGrid"))
    close->Tapped.Add([this](const std::any&, TappedRoutedEventArgs&) { OnCloseButtonTapped(); });
}

void ClosableHintControl::OnLayoutUpdated() {
  // Once dismissed, the hint must be left alone here, or a later layout pass could set it back to
  // Visible.
  if (!isNeedVisible_) return;
  auto border = Part<FrameworkElement>("ContentBorder");
  if (!border) return;
  auto window = Window::Current();
  if (!window) return;
  auto content = window->Content();
  // The border's top left corner in the coordinates of the window content; adding the width gives
  // its right edge. With X at 700 and a width of 300 the edge is at 1000: a window 950 wide
  // collapses the hint, one of exactly 1000 shows it.
  auto corner = border->TransformToVisual(content.get()).Transform(Point{0, 0});
  SetVisibility(window->Bounds().Width < corner.X + border->ActualWidth() ? Visibility::Collapsed : Visibility::Visible);
}

void ClosableHintControl::OnCloseButtonTapped() {
  if (auto root = Part<UIElement>("rootGrid")) {
    auto animation = std::make_shared<DoubleAnimation>();
    animation->SetFrom(1.0);
    animation->SetTo(0.0);
    animation->SetDuration(TimeSpan(500ms));
    Storyboard::SetTarget(*animation, root);
    Storyboard::SetTargetProperty(*animation, UIElement::OpacityProperty());
    auto storyboard = std::make_shared<Storyboard>();
    storyboard->Children().push_back(animation);
    // The handler needs its own token, but Add returns that only after the handler has been built.
    // The shared cell is captured while still 0 and filled by the assignment, before Begin can
    // lead to completion.
    auto token = std::make_shared<platform::EventToken>(0);
    // Weak, because the storyboard's event owns the handler; a shared pointer in it would be a
    // cycle.
    std::weak_ptr<Storyboard> weak = storyboard;
    *token = storyboard->Completed.Add([this, weak, token](const std::any&, const platform::EventArgs&) {
      if (auto board = weak.lock()) board->Completed.Remove(*token);
      SetVisibility(Visibility::Collapsed);
    });
    storyboard->Begin();
    // Keeps a reference beyond this method, as the local one ends here and the handler's is weak.
    closing_ = storyboard;
  } else {
    SetVisibility(Visibility::Collapsed);
  }
  // Written at the tap and not at the end of the fade, so the dismissal is recorded even if the
  // control goes away during those 500 ms.
  platform::storage::ApplicationData::Current()->LocalSettings()->Values().Insert(RecentHintKey, false);
  // Set while the fade is still running, so layout passes no longer touch the visibility and the
  // Completed handler makes the final change.
  isNeedVisible_ = false;
}

}  // namespace tarvolin::ui
