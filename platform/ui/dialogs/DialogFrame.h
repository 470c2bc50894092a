// The frame the presenter's own dialogs share: a popup over the whole window that dims what is behind
// it and holds a bordered panel in its middle; Escape anywhere inside dismisses it. It follows the
// window's size, takes the keyboard focus while open and gives it back when closed. The panel never
// grows past the window: a long text scrolls inside it, and the row of buttons stays in view.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Event.h"
#include "platform/ui/Border.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Popup.h"
#include "platform/ui/ScrollViewer.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/TextBlock.h"

namespace tarvolin::platform::ui::dialogs {

class DialogFrame {
 public:
  /// `onEscape` runs when Escape reaches the dialog unhandled.
  explicit DialogFrame(std::function<void()> onEscape);
  ~DialogFrame();
  DialogFrame(const DialogFrame&) = delete;
  DialogFrame& operator=(const DialogFrame&) = delete;

  /// The panel the dialog's content goes into (a vertical stack).
  StackPanel& Body() { return *body_; }
  /// The bordered panel around the body, the scrolling text and the buttons: keys typed anywhere in
  /// the dialog bubble through it.
  Border& Card() { return *panel_; }
  /// A row of buttons at the bottom of the panel, below the body and the scrolling text.
  std::shared_ptr<StackPanel> AddButtonRow();
  /// A text below the body that scrolls inside the panel when the window has no room for all of it
  /// (PageUp and PageDown scroll it too).
  void AddScrollingText(const std::string& text);
  ScrollViewer& TextScroller() { return *scroller_; }
  /// Opens the dialog and focuses `focus` (the first focusable element when null).
  void Open(UIElement* focus = nullptr);
  void Close();
  bool IsOpen() const { return popup_->IsOpen(); }

 private:
  void Fit();
  std::shared_ptr<Popup> popup_;
  std::shared_ptr<Grid> backdrop_;
  std::shared_ptr<Border> panel_;
  std::shared_ptr<StackPanel> body_;
  std::shared_ptr<ScrollViewer> scroller_;
  std::shared_ptr<StackPanel> footer_;
  std::weak_ptr<UIElement> previousFocus_;
  EventToken sizeToken_ = 0;
};

std::shared_ptr<TextBlock> DialogText(const std::string& text, bool bold = false);
/// The theme's brush of `key` (the one whose colour follows the light or dark palette), else a brush
/// of `color`.
std::shared_ptr<Brush> ThemeBrush(const char* key, Color color);

}  // namespace tarvolin::platform::ui::dialogs
