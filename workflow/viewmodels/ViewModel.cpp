/*
 * Implements the state and commands that concrete view models inherit, with the deferred clipboard
 * write as its one small state machine. A write that cannot happen yet parks its text in
 * clipboardContent_ and waits for the window to show or its content to get the focus. The handler
 * then unsubscribes and calls the same write again, which may succeed or park once more. A nonzero
 * token means a subscription is held, and success or destruction drops both.
 */
#include "workflow/viewmodels/ViewModel.h"

#include "foundation/injection/Factory.h"
#include "platform/appmodel/Package.h"
#include "platform/system/Clipboard.h"
#include "platform/system/DataPackage.h"
#include "platform/system/DataTransferManager.h"
#include "platform/ui/DesignMode.h"
#include "platform/ui/RoutedEventArgs.h"
#include "platform/ui/UIElement.h"
#include "platform/ui/Window.h"
#include "workflow/providers/GoogleAnalyticsProvider.h"
#include "workflow/resources/CommonResources.h"
#include "workflow/resources/MainPageResources.h"
#include "workflow/viewmodels/BusyCountChangeMessage.h"
#include "workflow/viewmodels/CommonViewModel.h"
#include "workflow/viewmodels/ViewModelLocator.h"

namespace tarvolin::workflow {

using platform::ui::Window;

ViewModel::ViewModel() {
  // In design mode the factory is not consulted, so both providers stay null there.
  if (!platform::ui::DesignMode::DesignModeEnabled()) {
    auto& factory = foundation::Factory::CommonFactory();
    messageBoxProvider_ = factory.GetInstance<IMessageBoxProvider>();
    navigationProvider_ = factory.GetInstance<IApplicationNavigationProvider>();
  }
  // Both commands capture a bare this: the view model owns them, so a strong capture would form a
  // cycle and keep it alive forever.
  shareCommand_ = std::make_shared<RelayCommandOf<bool>>([this](bool fromMessage) { ShareExecute(fromMessage); });
  goBackCommand_ = std::make_shared<RelayCommand>([this] { GoBackExecute(); });
}

// The clipboard handlers capture this, so they must be gone from the window and its content before
// the object is.
ViewModel::~ViewModel() { DropClipboardSubscriptions(); }

void ViewModel::SetBusyCount(std::int32_t value) {
  if (value < 0) value = 0;
  auto old = busyCount_;
  busyCount_ = value;
  OnBusyCountChanged(old, value);
  // Only crossing zero counts: 1 to 2 raises nothing, 1 to 0 does.
  if ((value > 0) != (old != 0)) RaisePropertyChanged("IsBusy");
}

void ViewModel::OnBusyCountChanged(std::int32_t oldValue, std::int32_t newValue) {
  // Sends the difference, not the count: 1 to 2 sends 1, 1 to 0 sends -1, and a write of -1 at 0,
  // clamped before it gets here, sends 0.
  MessengerInstance().Send(BusyCountChangeMessage(newValue - oldValue));
}

void ViewModel::SetCompletedMessageText(std::string value) {
  if (value == completedMessageText_) return;
  completedMessageText_ = std::move(value);
  RaisePropertyChanged("CompletedMessageText");
}

void ViewModel::SetCompletedMessageTitle(std::string value) {
  if (value == completedMessageTitle_) return;
  completedMessageTitle_ = std::move(value);
  RaisePropertyChanged("CompletedMessageTitle");
}

void ViewModel::SetIsNeedShowCompletedMessage(bool value) {
  if (value == isNeedShowCompletedMessage_) return;
  isNeedShowCompletedMessage_ = value;
  RaisePropertyChanged("IsNeedShowCompletedMessage");
}

void ViewModel::ShareExecute(bool fromCompletedMessage) {
  GoogleAnalyticsProvider::Instance().SendTarvolinEvent(fromCompletedMessage ? "Event share file from message button"
                                                                             : "Event share file from share button");
  platform::system::DataTransferManager::GetForCurrentView().ShowShareUI();
}

void ViewModel::GoBackExecute() {
  auto navigation = foundation::Factory::CommonFactory().GetInstance<IApplicationNavigationProvider>();
  if (navigation->CanGoBack()) navigation->GoBack();
  // Runs even when there was no page to go back to.
  ViewModelLocator::Common()->SetIsAppBarVisible(true);
}

std::string ViewModel::OpenFolderPrompt() {
  auto window = Window::Current();
  // Without a current window the press wording is used.
  if (window && !window->HasPointer()) return CommonResources::EnterToOpenFolderLabel();
  return CommonResources::PressToOpenLabel();
}

void ViewModel::SetContentToClipboard(const std::string& text) {
  auto window = Window::Current();
  if (window && window->Visible()) {
    try {
      platform::system::DataPackage package;
      package.SetText(text);
      platform::system::Clipboard::SetContent(package);
      // On a retry `text` refers to clipboardContent_ itself, so it may be emptied only after the
      // package has been handed over.
      clipboardContent_.clear();
      // A handler left over from an earlier wait would otherwise fire later and write the emptied
      // text.
      DropClipboardSubscriptions();
      return;
    } catch (const std::exception&) {
      // The clipboard refuses content while the window has no focus: write it once the content has it.
      clipboardContent_ = text;
      // One handler is enough, since it reads clipboardContent_ when it fires; a second Add would
      // overwrite the token needed to remove the first.
      if (focusToken_ != 0) return;
      if (auto content = window->Content()) {
        focusToken_ = content->GotFocus.Add([this](const std::any&, platform::ui::RoutedEventArgs&) {
          OnWindowContentGotFocus();
        });
        focusSource_ = content;
      }
      return;
    }
  }
  clipboardContent_ = text;
  if (!window || visibilityToken_ != 0) return;
  visibilityToken_ = window->VisibilityChanged.Add(
      [this](const std::any&, const platform::ui::VisibilityChangedEventArgs&) { OnCurrentWindowVisibilityChanged(); });
  visibilitySource_ = window;
}

void ViewModel::OnWindowContentGotFocus() {
  if (auto content = focusSource_.lock()) content->GotFocus.Remove(focusToken_);
  // Cleared before the retry: if the clipboard refuses again, a stale token would block the new
  // subscription.
  focusToken_ = 0;
  focusSource_.reset();
  SetContentToClipboard(clipboardContent_);
}

void ViewModel::OnCurrentWindowVisibilityChanged() {
  auto window = visibilitySource_.lock();
  // The text waits on while the window stays hidden; it is written once the window shows again.
  if (!window || !window->Visible()) return;
  window->VisibilityChanged.Remove(visibilityToken_);
  visibilityToken_ = 0;
  visibilitySource_.reset();
  SetContentToClipboard(clipboardContent_);
}

// Can be called repeatedly, as a zero token skips its branch. An expired source needs no removal,
// and the waiting text is left as it is.
void ViewModel::DropClipboardSubscriptions() {
  if (visibilityToken_ != 0) {
    if (auto source = visibilitySource_.lock()) source->VisibilityChanged.Remove(visibilityToken_);
    visibilityToken_ = 0;
    visibilitySource_.reset();
  }
  if (focusToken_ != 0) {
    if (auto content = focusSource_.lock()) content->GotFocus.Remove(focusToken_);
    focusToken_ = 0;
    focusSource_.reset();
  }
}

platform::async::Task<bool> ViewModel::AskYesNoAsync(std::string message) {
  // Stays in the coroutine frame, so a shared view model outlives the wait for the answer.
  auto self = KeepAlive(this);
  std::vector<std::shared_ptr<CustomButton>> buttons{std::make_shared<CustomButton>(),
                                                     std::make_shared<CustomButton>()};
  buttons[0]->Name = MainPageResources::YesText();
  buttons[1]->Name = MainPageResources::NoText();
  auto asking = messageBoxProvider_->ShowAsync(std::move(message),
                                               platform::appmodel::Package::Current()->DisplayName(), buttons);
  auto chosen = co_await asking;
  // Closing without a choice, a null result, counts as no. The answer is recognised by its
  // caption, so the two texts must differ.
  co_return chosen && chosen->Name == MainPageResources::YesText();
}

}  // namespace tarvolin::workflow
