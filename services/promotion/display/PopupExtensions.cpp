/*
 * Shows an element in a popup and suspends until something completes the shared dismissal source.
 * ShowInPopupAsync creates that source, hooks the key, load and size events, opens the popup and
 * awaits. CloseOpenedPopup, called directly or by the key handler, completes the source, and the
 * coroutine then resumes to run the closed action and undo each step. The state is shared by the
 * whole process, so it describes the latest showing only.
 */
#include "services/promotion/display/PopupExtensions.h"

#include <optional>

#include "platform/async/TaskCompletionSource.h"
#include "platform/ui/ContentControl.h"
#include "platform/ui/Control.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Popup.h"
#include "platform/ui/UserControl.h"
#include "platform/ui/Window.h"
#include "ui/controls/VisualTreeHelperExtensions.h"

namespace tarvolin::services::promotion::display {

using platform::ui::FrameworkElement;
using platform::ui::Panel;
using platform::ui::VirtualKey;

namespace {
/// Present while a popup shown by ShowInPopupAsync is open.
std::optional<platform::async::TaskCompletionSource<bool>> dismissTaskSource;
/// Which showing the source belongs to, so a showing taken down late never drops a newer one's.
std::uint64_t dismissGeneration = 0;
/// The element shown by the open popup.
std::weak_ptr<FrameworkElement> shownElement;
}  // namespace

// Stays true from the dismissal until the popup has been taken down, whereas IsShowing turns false
// as soon as the source is completed.
bool PopupExtensions::IsPopupOpen() { return dismissTaskSource.has_value(); }

bool PopupExtensions::IsShowing(const FrameworkElement& element) {
  return dismissTaskSource && !dismissTaskSource->GetTask().IsCompleted() && shownElement.lock().get() == &element;
}

void PopupExtensions::CloseOpenedPopup() {
  if (dismissTaskSource) dismissTaskSource->TrySetResult(false);
}

void PopupExtensions::OnCoreWindowKeyDown(const std::any&, platform::ui::KeyRoutedEventArgs& args) {
  if (args.Key != VirtualKey::Escape && args.Key != VirtualKey::GamepadB) return;
  // A dialog standing over the teaser (a message box) takes its own keys.
  auto shown = shownElement.lock();
  auto window = platform::ui::Window::Current();
  // Returning here leaves the key unhandled for the dialog that holds the focus scope. When there
  // is no scope, or the shown element is gone, the key dismisses.
  if (auto scope = window ? window->FocusScope() : nullptr; scope && shown && scope != shown) return;
  CloseOpenedPopup();
  // Escape is also the back key: the one that dismisses a teaser does nothing else.
  args.Handled = true;
}

// Tries the visual tree first. If that has no panel, it goes through the content property of a
// content control or user control and repeats the search there. Content that is no
// DependencyObject, such as plain text, gives null.
std::shared_ptr<Panel> PopupExtensions::GetRootPanel(const std::shared_ptr<platform::ui::DependencyObject>& element) {
  if (!element) return nullptr;
  if (auto panel = ui::VisualTreeHelperExtensions::GetFirstDescendantOfType<Panel>(element)) return panel;
  if (auto content = std::dynamic_pointer_cast<platform::ui::ContentControl>(element)) {
    auto inner = content->Content();
    auto object = std::any_cast<std::shared_ptr<platform::ui::DependencyObject>>(&inner);
    return object ? GetRootPanel(*object) : nullptr;
  }
  if (auto user = std::dynamic_pointer_cast<platform::ui::UserControl>(element)) return GetRootPanel(user->Content());
  return nullptr;
}

// Both parameters are taken by value because the coroutine uses them again after the await, when
// the caller's own variables may be gone.
platform::async::Task<> PopupExtensions::ShowInPopupAsync(std::shared_ptr<FrameworkElement> element,
                                                          std::function<void()> closedAction) {
  if (!element) co_return;
  auto window = platform::ui::Window::Current();
  auto host = window ? GetRootPanel(window->Content()) : nullptr;
  if (!host) co_return;

  dismissTaskSource.emplace();
  auto generation = ++dismissGeneration;
  shownElement = element;
  // The task is kept in a local because a newer showing may replace the shared source before this
  // one resumes.
  auto dismissed = dismissTaskSource->GetTask();
  auto keyToken = window->CoreKeyDown.Add(&OnCoreWindowKeyDown);
  // The handler is stored in the element's own event, so a strong pointer in it would keep the
  // element alive through itself.
  std::weak_ptr<FrameworkElement> weakElement = element;
  // The handler needs its token to remove itself, but the token is known only after Add returns;
  // the shared integer carries it in.
  auto loadedToken = std::make_shared<platform::EventToken>(0);
  *loadedToken = element->Loaded.Add([weakElement, loadedToken](const std::any&, const platform::ui::RoutedEventArgs&) {
    auto shown = weakElement.lock();
    if (!shown) return;
    shown->Loaded.Remove(*loadedToken);
    if (auto control = std::dynamic_pointer_cast<platform::ui::Control>(shown))
      control->Focus(platform::ui::FocusState::Programmatic);
  });

  auto popup = std::make_shared<platform::ui::Popup>();
  popup->SetChild(element);
  // The popup takes no room and reports no size: the element follows the host panel's size instead,
  // and spans all of a grid's rows.
  if (auto grid = std::dynamic_pointer_cast<platform::ui::Grid>(host))
    platform::ui::Grid::SetRowSpan(*popup, std::max<int>(1, static_cast<int>(grid->RowDefinitions().size())));
  auto fit = [weakElement](const Panel& panel) {
    if (auto shown = weakElement.lock()) {
      shown->SetWidth(panel.ActualWidth());
      shown->SetHeight(panel.ActualHeight());
    }
  };
  std::weak_ptr<Panel> weakHost = host;
  auto sizeToken = host->SizeChanged.Add([fit, weakHost](const std::any&, const platform::ui::SizeChangedEventArgs& args) {
    if (args.PreviousSize == args.NewSize) return;
    if (auto panel = weakHost.lock()) fit(*panel);
  });
  // SizeChanged reports only later changes, so the first size is set by hand before the popup
  // opens.
  fit(*host);
  host->Children().Append(popup);
  popup->SetIsOpen(true);

  co_await dismissed;

  // An exception from the closed action is kept until the teardown is done, so the popup and its
  // handlers are removed in that case too, and only then passed to the awaiting caller.
  std::exception_ptr failure;
  try {
    if (closedAction) closedAction();
  } catch (...) {
    failure = std::current_exception();
  }
  window->CoreKeyDown.Remove(keyToken);
  host->SizeChanged.Remove(sizeToken);
  // Needed when the element never loaded, as its handler has then not removed itself.
  element->Loaded.Remove(*loadedToken);
  popup->SetIsOpen(false);
  // Releases the element from the popup, so it is free to be placed elsewhere.
  popup->SetChild(nullptr);
  host->Children().Remove(popup.get());
  // If the closed action, for example, started another showing, the generation has moved on, say
  // from 4 to 5, and the source now belongs to that one.
  if (generation == dismissGeneration) dismissTaskSource.reset();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tarvolin::services::promotion::display
