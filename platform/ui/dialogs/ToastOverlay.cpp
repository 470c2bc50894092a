#include "platform/ui/dialogs/ToastOverlay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"
#include "platform/ui/dialogs/DialogFrame.h"
#include "platform/system/ToastNotification.h"
#include "platform/ui/Border.h"
#include "platform/ui/Control.h"
#include "platform/ui/FontIcon.h"
#include "platform/ui/Image.h"
#include "platform/ui/Popup.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/VisualTreeHelper.h"
#include "platform/ui/Window.h"

namespace tarvolin::platform::ui::dialogs {

namespace {
constexpr double kWidth = 320;
constexpr double kGap = 16;
constexpr auto kShort = std::chrono::seconds(5);
constexpr auto kLong = std::chrono::seconds(25);
// The step between the places tried: one row of the terminal.
constexpr double kStep = 16;

/// Where `element` lies in the window.
Rect WindowBounds(const UIElement& element) {
  Point from = element.TransformToRoot().Transform({0, 0});
  Size size = element.RenderSize();
  return {from.X, from.Y, size.Width, size.Height};
}

bool Overlaps(const Rect& a, const Rect& b) {
  return a.X < b.Right() && b.X < a.Right() && a.Y < b.Bottom() && b.Y < a.Bottom();
}

/// The areas of what a person reads or uses in `element`'s subtree: texts, images, icons, and the
/// controls that take the keyboard (a button or a list row counts whole).
void CollectShown(const UIElement& element, std::vector<Rect>& shown) {
  if (element.Visibility() == Visibility::Collapsed || element.Opacity() <= 0) return;
  auto size = element.RenderSize();
  auto control = dynamic_cast<const Control*>(&element);
  if ((control && control->IsTabStop()) || dynamic_cast<const TextBlock*>(&element) ||
      dynamic_cast<const Image*>(&element) || dynamic_cast<const FontIcon*>(&element)) {
    if (size.Width > 0 && size.Height > 0) shown.push_back(WindowBounds(element));
    return;
  }
  for (std::size_t i = 0; i < element.VisualChildrenCount(); ++i)
    if (auto child = element.VisualChild(i)) CollectShown(*child, shown);
}
}  // namespace

void ToastOverlay::Show(const std::shared_ptr<const system::ToastNotification>& toast) {
  auto stack = std::make_shared<StackPanel>();
  auto window = Window::Current();
  bool pointer = window && window->HasPointer();
  for (std::size_t i = 0; i < toast->TextCount(); ++i) {
    // Without a pointer, a line that says what to click says which keys do it instead.
    const std::string& line = !pointer && !toast->KeyText(i).empty() ? toast->KeyText(i) : toast->Text(i);
    if (line.empty()) continue;
    auto text = std::make_shared<TextBlock>(line);
    text->SetTextWrapping(TextWrapping::Wrap);
    if (i == 0) text->SetFontWeight(render::FontWeight::Bold);
    stack->Children().Append(text);
  }
  auto border = std::make_shared<Border>();
  border->SetWidth(kWidth);
  border->SetBackground(ThemeBrush("ToastBackgroundBrush", Color{255, 32, 32, 48}));
  border->SetBorderBrush(ThemeBrush("AccentBrush", Color{255, 0, 112, 208}));
  border->SetBorderThickness({1, 1, 1, 1});
  border->SetPadding({8, 16, 8, 16});
  border->SetChild(stack);
  auto popup = std::make_shared<Popup>();
  popup->SetChild(border);
  std::weak_ptr<ToastOverlay> weakSelf = weak_from_this();
  std::weak_ptr<Popup> weakPopup = popup;
  border->Tapped.Add([toast, weakSelf, weakPopup](const std::any&, TappedRoutedEventArgs& e) {
    e.Handled = true;
    if (auto self = weakSelf.lock())
      if (auto p = weakPopup.lock()) self->Close(p);
    toast->Activate();
  });
  shown_.push_back(popup);
  popup->SetIsOpen(true);
  Place();
  // What the page shows may change while the toast is up (a message that comes with it): the toasts
  // move out of its way after each layout pass.
  border->LayoutUpdated.Add([weakSelf](const std::any&, const EventArgs&) {
    if (auto self = weakSelf.lock()) self->Place(false);
  });
  // The dispatcher owns the clock that keeps this timer: held strongly, it would own itself.
  std::weak_ptr<async::Dispatcher> weakDispatcher = async::Dispatcher::ForCurrentThread();
  auto expire = [weakDispatcher, weakSelf, weakPopup] {
    auto dispatcher = weakDispatcher.lock();
    if (!dispatcher) return;
    dispatcher->Post([weakSelf, weakPopup] {
      auto self = weakSelf.lock();
      auto p = weakPopup.lock();
      if (self && p) self->Close(p);
    });
  };
  async::Clock::Default()->ScheduleAfter(toast->IsLongDuration() ? kLong : kShort, expire);
}

void ToastOverlay::Close(const std::shared_ptr<Popup>& popup) {
  auto found = std::find(shown_.begin(), shown_.end(), popup);
  if (found == shown_.end()) return;
  shown_.erase(found);
  popup->SetIsOpen(false);
  Place();
}

void ToastOverlay::Place(bool layOut) {
  if (shown_.empty()) return;
  auto window = Window::Current();
  if (layOut) window->UpdateLayout();
  auto bounds = window->Bounds();
  double height = 0;
  for (auto& popup : shown_)
    if (auto child = popup->Child()) height += child->DesiredSize().Height + (height > 0 ? kGap / 2 : 0);

  // Everything shown under the toasts, but not the toasts themselves.
  std::vector<Rect> shown;
  if (auto content = window->Content()) CollectShown(*content, shown);
  for (auto& popup : VisualTreeHelper::GetOpenPopups(*window))
    if (std::find(shown_.begin(), shown_.end(), popup) == shown_.end())
      if (auto child = popup->Child()) CollectShown(*child, shown);

  // At the right edge, as low as they fit over nothing shown (above a page's key line, below its
  // controls at the top); where every place covers something, the one that covers least.
  double x = std::max(0.0, bounds.Width - kWidth - kGap);
  double lowest = std::max(kGap, std::floor((bounds.Height - height - kGap) / kStep) * kStep);
  double y = lowest;
  std::size_t fewest = SIZE_MAX;
  for (double top = lowest; top >= std::min(kGap, lowest); top -= kStep) {
    Rect area{x, top, kWidth, height};
    auto covered = static_cast<std::size_t>(
        std::count_if(shown.begin(), shown.end(), [&](const Rect& r) { return Overlaps(area, r); }));
    if (covered < fewest) {
      fewest = covered;
      y = top;
    }
    if (covered == 0) break;
  }
  for (auto& popup : shown_) {
    popup->SetHorizontalOffset(x);
    popup->SetVerticalOffset(y);
    if (auto child = popup->Child()) y += child->DesiredSize().Height + kGap / 2;
  }
}

}  // namespace tarvolin::platform::ui::dialogs
