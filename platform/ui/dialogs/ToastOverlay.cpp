#include "platform/ui/dialogs/ToastOverlay.h"

#include <algorithm>
#include <chrono>

#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"
#include "platform/system/ToastNotification.h"
#include "platform/ui/Border.h"
#include "platform/ui/Popup.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/Window.h"

namespace tarvolin::platform::ui::dialogs {

namespace {
constexpr double kWidth = 320;
constexpr double kGap = 16;
constexpr auto kShort = std::chrono::seconds(5);
constexpr auto kLong = std::chrono::seconds(25);
}  // namespace

void ToastOverlay::Show(const std::shared_ptr<const system::ToastNotification>& toast) {
  auto stack = std::make_shared<StackPanel>();
  for (std::size_t i = 0; i < toast->TextCount(); ++i) {
    if (toast->Text(i).empty()) continue;
    auto text = std::make_shared<TextBlock>(toast->Text(i));
    text->SetTextWrapping(TextWrapping::Wrap);
    if (i == 0) text->SetFontWeight(render::FontWeight::Bold);
    stack->Children().Append(text);
  }
  auto border = std::make_shared<Border>();
  border->SetWidth(kWidth);
  border->SetBackground(std::make_shared<SolidColorBrush>(Color{255, 32, 32, 48}));
  border->SetBorderBrush(std::make_shared<SolidColorBrush>(Color{255, 0, 120, 215}));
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

void ToastOverlay::Place() {
  auto window = Window::Current();
  window->UpdateLayout();
  double x = std::max(0.0, window->Bounds().Width - kWidth - kGap);
  double y = kGap;
  for (auto& popup : shown_) {
    popup->SetHorizontalOffset(x);
    popup->SetVerticalOffset(y);
    if (auto child = popup->Child()) y += child->DesiredSize().Height + kGap / 2;
  }
}

}  // namespace tarvolin::platform::ui::dialogs
