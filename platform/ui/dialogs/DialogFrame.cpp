#include "platform/ui/dialogs/DialogFrame.h"

#include <algorithm>

#include "platform/ui/TextBlock.h"
#include "platform/ui/Window.h"
#include "platform/ui/markup/XamlReader.h"

namespace tarvolin::platform::ui::dialogs {

std::shared_ptr<Brush> ThemeBrush(const char* key, Color color) {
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

DialogFrame::DialogFrame(std::function<void()> onEscape)
    : popup_(std::make_shared<Popup>()),
      backdrop_(std::make_shared<Grid>()),
      panel_(std::make_shared<Border>()),
      body_(std::make_shared<StackPanel>()) {
  backdrop_->SetBackground(ThemeBrush("OverlayBrush", {160, 0, 0, 0}));
  panel_->SetBackground(ThemeBrush("DialogBackgroundBrush", {255, 43, 43, 43}));
  panel_->SetBorderBrush(ThemeBrush("InputBorderBrush", {255, 120, 120, 120}));
  panel_->SetBorderThickness({1, 1, 1, 1});
  panel_->SetPadding({16, 16, 16, 0});
  panel_->SetHorizontalAlignment(HorizontalAlignment::Center);
  panel_->SetVerticalAlignment(VerticalAlignment::Center);
  panel_->SetChild(body_);
  backdrop_->Children().Append(panel_);
  popup_->SetChild(backdrop_);
  backdrop_->KeyDown.Add([onEscape = std::move(onEscape)](const std::any&, KeyRoutedEventArgs& e) {
    if (e.Key != VirtualKey::Escape || e.Handled) return;
    e.Handled = true;
    if (onEscape) onEscape();
  });
}

DialogFrame::~DialogFrame() { Close(); }

std::shared_ptr<StackPanel> DialogFrame::AddButtonRow() {
  auto row = std::make_shared<StackPanel>();
  row->SetOrientation(Orientation::Horizontal);
  row->SetHorizontalAlignment(HorizontalAlignment::Right);
  row->SetMargin({0, 0, 0, 16});
  body_->Children().Append(row);
  return row;
}

void DialogFrame::Fit() {
  auto bounds = Window::Current()->Bounds();
  backdrop_->SetWidth(bounds.Width);
  backdrop_->SetHeight(bounds.Height);
  panel_->SetMaxWidth(std::max(160.0, std::min(bounds.Width - 16, 640.0)));
  panel_->SetMaxHeight(std::max(48.0, bounds.Height - 16));
}

void DialogFrame::Open(UIElement* focus) {
  auto window = Window::Current();
  previousFocus_ = window->FocusedElement();
  Fit();
  sizeToken_ = window->SizeChanged.Add([this](const std::any&, const WindowSizeChangedEventArgs&) { Fit(); });
  popup_->SetIsOpen(true);
  window->UpdateLayout();
  if (!focus || !focus->Focus(FocusState::Keyboard)) window->MoveFocus(true);
}

void DialogFrame::Close() {
  if (!popup_->IsOpen()) return;
  auto window = Window::Current();
  window->SizeChanged.Remove(sizeToken_);
  popup_->SetIsOpen(false);
  // The focus goes back where it was (drawn as focused again), unless a dialog came up beneath this
  // one meanwhile (the page went on putting it up): then into that dialog, which now has the keys.
  auto previous = previousFocus_.lock();
  auto scope = window->FocusScope();
  bool inScope = previous && previous->IsLive();
  if (inScope && scope) {
    inScope = false;
    for (UIElement* e = previous.get(); e && !inScope; e = e->VisualParent()) inScope = e == scope.get();
  }
  if (!(inScope && previous->Focus(FocusState::Keyboard)) && scope) window->MoveFocus(true);
}

}  // namespace tarvolin::platform::ui::dialogs
