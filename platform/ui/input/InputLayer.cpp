#include "platform/ui/input/InputLayer.h"

#include "platform/core/FileUri.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <utility>

#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"
#include "platform/storage/StorageFile.h"
#include "platform/storage/StorageFolder.h"
#include "platform/ui/Popup.h"
#include "platform/ui/ScrollViewer.h"
#include "platform/ui/UIElement.h"
#include "platform/ui/VisualTreeHelper.h"
#include "platform/ui/Window.h"

namespace tarvolin::platform::ui::input {

namespace {
// How far one wheel notch scrolls: three rows of a list, or three lines of 16-pixel text.
constexpr double kWheelRows = 3;
constexpr double kLineHeight = 16;

std::shared_ptr<UIElement> TopElementAt(Point point) {
  auto hits = VisualTreeHelper::FindElementsInHostCoordinates(point, nullptr);
  return hits.empty() ? nullptr : hits.front();
}

bool Contains(const UIElement* outer, const UIElement* inner) {
  for (auto e = inner; e; e = e->VisualParent())
    if (e == outer) return true;
  return false;
}

/// The first element in tree order that allows drops and is shown, searched in the topmost open popup
/// first, then in the content.
std::shared_ptr<UIElement> FirstDropTarget(Window& window) {
  std::function<std::shared_ptr<UIElement>(UIElement&)> find = [&](UIElement& e) -> std::shared_ptr<UIElement> {
    if (e.Visibility() == Visibility::Collapsed) return nullptr;
    if (e.AllowDrop()) return std::static_pointer_cast<UIElement>(e.SharedFromThis());
    for (std::size_t i = 0; i < e.VisualChildrenCount(); ++i)
      if (auto found = find(*e.VisualChild(i))) return found;
    return nullptr;
  };
  auto popups = VisualTreeHelper::GetOpenPopups(window);
  for (auto it = popups.rbegin(); it != popups.rend(); ++it)
    if (auto child = (*it)->Child())
      if (auto found = find(*child)) return found;
  return window.Content() ? find(*window.Content()) : nullptr;
}
}  // namespace

InputLayer::InputLayer(std::shared_ptr<Window> window) : window_(std::move(window)) {}
InputLayer::~InputLayer() = default;

Point InputLayer::LastPointerPosition() const {
  if (hasPointer_) return lastPointer_;
  auto bounds = window_->Bounds();
  return {bounds.Width / 2, bounds.Height / 2};
}

void InputLayer::UpdateHover(Point point) {
  lastPointer_ = point;
  hasPointer_ = true;
  window_->SetHasPointer(true);
  auto top = TopElementAt(point);
  auto previous = hovered_.lock();
  if (top == previous) return;
  hovered_ = top;
  if (previous && previous->IsLive()) {
    PointerRoutedEventArgs exited(previous.get());
    exited.Position = point;
    previous->RaisePointerExited(exited);
  }
  if (top) {
    PointerRoutedEventArgs entered(top.get());
    entered.Position = point;
    top->RaisePointerEntered(entered);
  }
}

void InputLayer::PointerMoved(Point point) {
  ApplyPendingScroll();
  UpdateHover(point);
  if (auto viewer = dragged_.lock()) {
    Point local = viewer->TransformToRoot().Inverse().Transform(point);
    viewer->ScrollToThumb(dragVertical_, (dragVertical_ ? local.Y : local.X) - dragGrab_);
  }
}

bool InputLayer::PressScrollBar(Point point) {
  for (auto e = TopElementAt(point).get(); e; e = e->VisualParent()) {
    auto viewer = dynamic_cast<ScrollViewer*>(e);
    if (!viewer) continue;
    Matrix toRoot = viewer->TransformToRoot();
    if (!toRoot.HasInverse()) return false;
    Point local = toRoot.Inverse().Transform(point);
    for (bool vertical : {true, false}) {
      auto bar = viewer->Bar(vertical);
      auto inside = [&](const Rect& r) {
        return local.X >= r.X && local.Y >= r.Y && local.X < r.X + r.Width && local.Y < r.Y + r.Height;
      };
      if (!bar.Shown || !inside(bar.Track)) continue;
      double along = vertical ? local.Y : local.X;
      double thumbStart = vertical ? bar.Thumb.Y : bar.Thumb.X;
      double thumbLength = vertical ? bar.Thumb.Height : bar.Thumb.Width;
      if (inside(bar.Thumb)) {
        // The thumb follows the pointer from where it was taken.
        dragged_ = std::static_pointer_cast<ScrollViewer>(viewer->SharedFromThis());
        dragVertical_ = vertical;
        dragGrab_ = along - thumbStart;
      } else {
        // The track pages toward the pointer.
        double page = vertical ? viewer->ViewportHeight() : viewer->ViewportWidth();
        double offset = vertical ? viewer->VerticalOffset() : viewer->HorizontalOffset();
        double next = along < thumbStart ? offset - page : along >= thumbStart + thumbLength ? offset + page : offset;
        if (vertical) viewer->ChangeView(std::nullopt, next);
        else viewer->ChangeView(next, std::nullopt);
      }
      return true;
    }
  }
  return false;
}

void InputLayer::PointerPressed(Point point, PointerButton button, VirtualKeyModifiers) {
  ApplyPendingScroll();
  UpdateHover(point);
  if (button != PointerButton::Left) return;
  // A press on a scroll bar scrolls; it presses nothing under the bar.
  if (PressScrollBar(point)) {
    pressed_.reset();
    onBar_ = true;
    return;
  }
  pressed_ = TopElementAt(point);
}

void InputLayer::PointerReleased(Point point, PointerButton button, VirtualKeyModifiers) {
  ApplyPendingScroll();
  UpdateHover(point);
  if (button != PointerButton::Left) return;
  dragged_.reset();
  if (std::exchange(onBar_, false)) return;
  auto pressed = pressed_.lock();
  pressed_.reset();
  auto top = TopElementAt(point);
  // A release away from where the press began taps nothing, except that it still closes a
  // light-dismiss popup the press was outside of.
  if (pressed && top && !Contains(pressed.get(), top.get()) && !Contains(top.get(), pressed.get())) return;
  // A second click soon after the first, at its place and on its element, is a double click. The
  // time is the desktops' usual double-click time; the place allows a pixel or two of a shaking hand.
  constexpr auto kDoubleClickTime = std::chrono::milliseconds(400);
  constexpr double kDoubleClickDistance = 4;
  auto now = async::Clock::Default()->Now();
  bool second = lastTap_ && lastTap_->count == 1 && top && lastTap_->element.lock() == top &&
                now - lastTap_->time <= kDoubleClickTime && std::abs(point.X - lastTap_->point.X) <= kDoubleClickDistance &&
                std::abs(point.Y - lastTap_->point.Y) <= kDoubleClickDistance;
  int count = second ? 2 : 1;
  lastTap_ = LastTap{now, point, top, count};
  window_->DispatchTap(point, count);
}

void InputLayer::PointerLeft() {
  ApplyPendingScroll();
  hasPointer_ = false;
  auto previous = hovered_.lock();
  hovered_.reset();
  if (previous && previous->IsLive()) {
    PointerRoutedEventArgs exited(previous.get());
    exited.Position = lastPointer_;
    previous->RaisePointerExited(exited);
  }
}

void InputLayer::PointerWheel(Point point, double notches, VirtualKeyModifiers modifiers) {
  Scroll(point, notches, 0, modifiers);
}

void InputLayer::PointerScroll(Point point, double pixels, VirtualKeyModifiers modifiers) {
  Scroll(point, 0, pixels, modifiers);
}

void InputLayer::Scroll(Point point, double notches, double pixels, VirtualKeyModifiers modifiers) {
  bool horizontal = HasModifier(modifiers, VirtualKeyModifiers::Shift);
  if (pendingScroll_ && pendingScroll_->point == point && pendingScroll_->horizontal == horizontal) {
    pendingScroll_->notches += notches;
    pendingScroll_->pixels += pixels;
    return;
  }
  ApplyPendingScroll();
  lastPointer_ = point;
  hasPointer_ = true;
  pendingScroll_ = PendingScroll{point, horizontal, notches, pixels};
  if (scrollAtFrames_ || scrollPosted_) return;
  auto dispatcher = async::Dispatcher::ForCurrentThread();
  if (!dispatcher) {
    ApplyPendingScroll();
    return;
  }
  scrollPosted_ = true;
  dispatcher->Post([this, life = std::weak_ptr<int>(life_)] {
    if (life.expired()) return;
    scrollPosted_ = false;
    ApplyPendingScroll();
  });
}

void InputLayer::ApplyPendingScroll() {
  if (!pendingScroll_) return;
  auto scroll = *pendingScroll_;
  pendingScroll_.reset();
  for (auto e = TopElementAt(scroll.point).get(); e; e = e->VisualParent()) {
    auto viewer = dynamic_cast<ScrollViewer*>(e);
    if (!viewer) continue;
    double room = scroll.horizontal ? viewer->ScrollableWidth() : viewer->ScrollableHeight();
    if (room <= 0) continue;
    // A notch scrolls three rows of a list (three lines of text elsewhere); smooth scrolling moves
    // by the pixels the device gave.
    double rows = kWheelRows * scroll.notches;
    double move = scroll.pixels + rows * (scroll.horizontal ? kLineHeight : viewer->LineHeight(kLineHeight));
    bool moved = scroll.horizontal ? viewer->ChangeView(viewer->HorizontalOffset() + move, std::nullopt)
                                   : viewer->ChangeView(std::nullopt, viewer->VerticalOffset() + move);
    // What lies under the pointer now is what the next click or hover meets.
    if (moved) window_->UpdateLayout();
    break;
  }
  UpdateHover(scroll.point);
}

bool InputLayer::KeyDown(VirtualKey key, VirtualKeyModifiers modifiers, bool repeat) {
  ApplyPendingScroll();
  // While a dialog shows, keys go to the dialog only: a focus left behind it (on the page, or
  // nowhere) moves into the dialog first.
  if (auto scope = window_->FocusScope(); scope && !Contains(scope.get(), window_->FocusedElement().get()))
    if (window_->MoveFocus(true) && key == VirtualKey::Tab) return true;  // that Tab's move was into it
  // Enter and Space press what has the focus; a held one whose press closed a dialog must not go on
  // to press what the focus went back to. Held arrows and Tab keep moving the focus, as they should.
  if (key == VirtualKey::Enter || key == VirtualKey::Space) {
    auto focused = window_->FocusedElement();
    if (!focused) focused = window_->Content();
    if (!repeat) heldKeyTarget_ = focused;
    else if (heldKeyTarget_.lock() != focused) return true;
  }
  KeyRoutedEventArgs core(nullptr, key);
  core.Modifiers = modifiers;
  core.KeyStatus.RepeatCount = repeat ? 1 : 0;
  core.KeyStatus.WasKeyDown = repeat;
  window_->CoreKeyDown.Invoke(std::any(window_.get()), core);
  auto target = window_->FocusedElement();
  if (!target) target = window_->Content();
  bool handled = core.Handled;
  if (target) {
    KeyRoutedEventArgs args(target.get(), key);
    args.Modifiers = modifiers;
    args.KeyStatus = core.KeyStatus;
    target->RaisePreviewKeyDown(args);
    target->RaiseKeyDown(args);
    handled = handled || args.Handled;
  }
  if (!handled && key == VirtualKey::Tab && !HasModifier(modifiers, VirtualKeyModifiers::Control) &&
      !HasModifier(modifiers, VirtualKeyModifiers::Menu))
    handled = window_->MoveFocus(!HasModifier(modifiers, VirtualKeyModifiers::Shift));
  return handled;
}

bool InputLayer::KeyUp(VirtualKey key, VirtualKeyModifiers modifiers) {
  ApplyPendingScroll();
  auto target = window_->FocusedElement();
  if (!target) target = window_->Content();
  if (!target) return false;
  KeyRoutedEventArgs args(target.get(), key);
  args.Modifiers = modifiers;
  args.KeyStatus.WasKeyDown = true;
  args.KeyStatus.IsKeyReleased = true;
  target->RaisePreviewKeyUp(args);
  target->RaiseKeyUp(args);
  return args.Handled;
}

bool InputLayer::KeyPress(VirtualKey key, VirtualKeyModifiers modifiers) {
  bool down = KeyDown(key, modifiers);
  bool up = KeyUp(key, modifiers);
  return down || up;
}

bool InputLayer::Text(std::string_view text) {
  ApplyPendingScroll();
  if (text.empty()) return false;
  auto target = window_->FocusedElement();
  if (!target) return false;
  TextInputRoutedEventArgs args(target.get(), std::string(text));
  target->RaiseTextInput(args);
  return args.Handled;
}

async::Task<bool> InputLayer::DropPaths(Point point, std::vector<std::string> paths) {
  DataPackageView::Items items;
  for (const auto& path : paths) {
    std::error_code error;
    auto status = std::filesystem::status(path, error);
    if (error) continue;
    try {
      if (std::filesystem::is_directory(status)) {
        auto lookup = storage::StorageFolder::GetFolderFromPathAsync(path);
        items.push_back(co_await lookup);
      } else if (std::filesystem::is_regular_file(status)) {
        auto lookup = storage::StorageFile::GetFileFromPathAsync(path);
        items.push_back(co_await lookup);
      }
    } catch (const std::exception&) {
      // An item that vanished or cannot be read is left out of the drop.
    }
  }
  if (items.empty()) co_return false;
  auto data = std::make_shared<DataPackageView>();
  data->SetStorageItems(std::move(items));
  if (window_->DispatchDrop(point, data) != DataPackageOperation::None) co_return true;
  auto target = FirstDropTarget(*window_);
  if (!target) co_return false;
  auto size = target->RenderSize();
  Point centre = target->TransformToRoot().Transform({size.Width / 2, size.Height / 2});
  co_return window_->DispatchDrop(centre, data) != DataPackageOperation::None;
}

void InputLayer::Resize(Size size) {
  ApplyPendingScroll();
  window_->SetSize(size);
  window_->UpdateLayout();
}

namespace {
/// Splits a line as a shell would: whitespace separates, quotes group, a backslash keeps the next
/// character. False when a quote is left open.
bool SplitWords(std::string_view line, std::vector<std::string>& words) {
  std::string word;
  bool inWord = false;
  char quote = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quote) {
      if (c == quote) quote = 0;
      else if (c == '\\' && quote == '"' && i + 1 < line.size()) word += line[++i];
      else word += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      inWord = true;
    } else if (c == '\\' && i + 1 < line.size()) {
      word += line[++i];
      inWord = true;
    } else if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return quote == 0;
}

bool Exists(const std::string& path) {
  std::error_code error;
  return !path.empty() && path.front() == '/' && std::filesystem::exists(path, error);
}
}  // namespace

std::vector<std::string> PathsFromPastedText(std::string_view text) {
  std::vector<std::string> paths;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    auto line = text.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.empty()) continue;
    // A whole line naming an existing item is one path, spaces and all.
    if (std::string whole(line); Exists(whole)) {
      paths.push_back(whole);
      continue;
    }
    std::vector<std::string> words;
    if (!SplitWords(line, words)) return {};
    for (auto& word : words) {
      auto path = word.rfind("file:", 0) == 0 ? PathOfFileUri(word) : word;
      if (!Exists(path)) return {};
      paths.push_back(path);
    }
  }
  return paths;
}

}  // namespace tarvolin::platform::ui::input
