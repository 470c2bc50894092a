/*
 * Builds a dimmed popup with a centred panel and manages its size and keyboard focus while it is
 * open. The constructor puts three children into a DialogLayout: the body, the scroller and the
 * footer, in that order, and the layout relies on the scroller being at index 1. Open remembers
 * the focused element and follows the window's size through Fit; Close undoes both. Keys that
 * nothing inside has handled bubble up to the backdrop, which scrolls the text or reports Escape.
 */
#include "platform/ui/dialogs/DialogFrame.h"

#include <algorithm>

#include "platform/ui/TextBlock.h"
#include "platform/ui/Window.h"
#include "platform/ui/markup/XamlReader.h"

namespace tarvolin::platform::ui::dialogs {

std::shared_ptr<Brush> ThemeBrush(const char* key, Color color) {
  // The pointer form of any_cast gives null unless the resource is stored as exactly
  // shared_ptr<DependencyObject>, so a missing, differently stored or non-brush resource ends in
  // the fallback colour.
  auto value = markup::XamlResources::Find(key);
  auto object = value ? std::any_cast<std::shared_ptr<DependencyObject>>(value) : nullptr;
  if (auto brush = object ? std::dynamic_pointer_cast<Brush>(*object) : nullptr) return brush;
  return std::make_shared<SolidColorBrush>(color);
}

std::shared_ptr<TextBlock> DialogText(const std::string& text, bool bold) {
  auto block = std::make_shared<TextBlock>(text);
  block->SetTextWrapping(TextWrapping::Wrap);
  if (bold) block->SetFontWeight(render::FontWeight::Bold);
  block->SetMargin({0, 0, 0, 16});
  return block;
}

namespace {
/// The panel's content from top to bottom: the body and the buttons at their full heights, and
/// between them the scrolling text in what room is left.
class DialogLayout : public Panel {
 protected:
  Size MeasureOverride(Size available) override {
    auto children = VisualChildrenList();
    Size desired;
    double fixed = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
      // The scroller is measured last, because its height limit is what the other children leave
      // over.
      if (i == 1) continue;
      children[i]->Measure({available.Width, Size::Infinity});
      fixed += children[i]->DesiredSize().Height;
      desired.Width = std::max(desired.Width, children[i]->DesiredSize().Width);
    }
    if (children.size() > 1) {
      // With 400 available and 110 taken by body and footer, the text is offered 290; when nothing
      // is left it is offered 0, not a negative height.
      children[1]->Measure({available.Width, std::max(0.0, available.Height - fixed)});
      desired.Width = std::max(desired.Width, children[1]->DesiredSize().Width);
      fixed += children[1]->DesiredSize().Height;
    }
    desired.Height = fixed;
    return desired;
  }
  Size ArrangeOverride(Size finalSize) override {
    auto children = VisualChildrenList();
    double others = 0;
    for (std::size_t i = 0; i < children.size(); ++i)
      if (i != 1) others += children[i]->DesiredSize().Height;
    double y = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
      // The final height can be less than the measured one, and the text alone gives way: with 300
      // to fill, 110 for the others and 290 desired, it gets 190.
      double height = i == 1 ? std::max(0.0, std::min(children[i]->DesiredSize().Height, finalSize.Height - others))
                             : children[i]->DesiredSize().Height;
      children[i]->Arrange({0, y, finalSize.Width, height});
      y += height;
    }
    return finalSize;
  }
};
}  // namespace

DialogFrame::DialogFrame(std::function<void()> onEscape)
    : popup_(std::make_shared<Popup>()),
      backdrop_(std::make_shared<Grid>()),
      panel_(std::make_shared<Border>()),
      body_(std::make_shared<StackPanel>()),
      scroller_(std::make_shared<ScrollViewer>()),
      footer_(std::make_shared<StackPanel>()) {
  backdrop_->SetBackground(ThemeBrush("OverlayBrush", {160, 0, 0, 0}));
  panel_->SetBackground(ThemeBrush("DialogBackgroundBrush", {255, 43, 43, 43}));
  panel_->SetBorderBrush(ThemeBrush("InputBorderBrush", {255, 120, 120, 120}));
  panel_->SetBorderThickness({1, 1, 1, 1});
  // No padding at the bottom: each button row brings its own margin of 16 there.
  panel_->SetPadding({16, 16, 16, 0});
  panel_->SetHorizontalAlignment(HorizontalAlignment::Center);
  panel_->SetVerticalAlignment(VerticalAlignment::Center);
  auto layout = std::make_shared<DialogLayout>();
  layout->Children().Append(body_);
  scroller_->SetVisibility(Visibility::Collapsed);
  // The keys stay on the buttons: PageUp and PageDown scroll the text from there.
  scroller_->SetIsTabStop(false);
  scroller_->SetContent(std::static_pointer_cast<UIElement>(std::make_shared<StackPanel>()));
  layout->Children().Append(scroller_);
  layout->Children().Append(footer_);
  panel_->SetChild(layout);
  backdrop_->Children().Append(panel_);
  popup_->SetChild(backdrop_);
  backdrop_->KeyDown.Add([this, onEscape = std::move(onEscape)](const std::any&, KeyRoutedEventArgs& e) {
    if (e.Handled) return;
    if ((e.Key == VirtualKey::PageUp || e.Key == VirtualKey::PageDown) &&
        scroller_->Visibility() == Visibility::Visible) {
      // A page is 16 less than the visible height, so some text stays in sight: a viewport of 200
      // moves by 184. The step is at least 16.
      double page = std::max(16.0, scroller_->ViewportHeight() - 16);
      scroller_->ChangeView(std::nullopt, scroller_->VerticalOffset() + (e.Key == VirtualKey::PageUp ? -page : page));
      e.Handled = true;
      return;
    }
    if (e.Key != VirtualKey::Escape) return;
    e.Handled = true;
    // The callback may be empty, as a dialog can handle Escape itself further in; the key then
    // arrives here already handled.
    if (onEscape) onEscape();
  });
}

DialogFrame::~DialogFrame() { Close(); }

std::shared_ptr<StackPanel> DialogFrame::AddButtonRow() {
  auto row = std::make_shared<StackPanel>();
  row->SetOrientation(Orientation::Horizontal);
  row->SetHorizontalAlignment(HorizontalAlignment::Right);
  row->SetMargin({0, 0, 0, 16});
  footer_->Children().Append(row);
  return row;
}

// Each call adds a block below the earlier ones and makes the scroller visible, which starts out
// collapsed.
void DialogFrame::AddScrollingText(const std::string& text) {
  auto lines = std::dynamic_pointer_cast<StackPanel>(scroller_->ContentElement());
  if (!lines) return;
  auto block = DialogText(text);
  block->SetMargin({0, 0, 0, 0});
  lines->Children().Append(block);
  // Room below the text, outside the scrolled area, so the last line never touches the buttons.
  scroller_->SetMargin({0, 0, 0, 16});
  scroller_->SetVisibility(Visibility::Visible);
}

// Runs before opening and at every size change while open. A window of 1000 by 600 gives the panel
// at most 640 by 584; the lower limits of 160 and 48 keep the maximums positive in a tiny window.
void DialogFrame::Fit() {
  auto bounds = Window::Current()->Bounds();
  backdrop_->SetWidth(bounds.Width);
  backdrop_->SetHeight(bounds.Height);
  panel_->SetMaxWidth(std::max(160.0, std::min(bounds.Width - 16, 640.0)));
  panel_->SetMaxHeight(std::max(48.0, bounds.Height - 16));
}

void DialogFrame::Open(UIElement* focus) {
  auto window = Window::Current();
  // Read before the popup opens, since opening moves the focus into the dialog.
  previousFocus_ = window->FocusedElement();
  Fit();
  // One Open goes with one Close: sizeToken_ holds a single registration, which Close removes.
  sizeToken_ = window->SizeChanged.Add([this](const std::any&, const WindowSizeChangedEventArgs&) { Fit(); });
  popup_->SetIsOpen(true);
  window->UpdateLayout();
  // When no element is given, or the given one refuses the focus, the window picks the next
  // focusable one.
  if (!focus || !focus->Focus(FocusState::Keyboard)) window->MoveFocus(true);
}

void DialogFrame::Close() {
  // Makes a repeated Close do nothing, so the destructor can call it after a dialog has already
  // closed itself.
  if (!popup_->IsOpen()) return;
  auto window = Window::Current();
  window->SizeChanged.Remove(sizeToken_);
  popup_->SetIsOpen(false);
  // The focus goes back where it was (drawn as focused again), unless a dialog came up beneath this
  // one meanwhile (the page went on putting it up): then into that dialog, which now has the keys.
  auto previous = previousFocus_.lock();
  auto scope = window->FocusScope();
  bool inScope = previous && previous->IsLive();
  // Without a scope a live element is enough; with one, the walk up the visual parents must reach
  // the scope's root.
  if (inScope && scope) {
    inScope = false;
    for (UIElement* e = previous.get(); e && !inScope; e = e->VisualParent()) inScope = e == scope.get();
  }
  if (!(inScope && previous->Focus(FocusState::Keyboard)) && scope) window->MoveFocus(true);
}

}  // namespace tarvolin::platform::ui::dialogs
