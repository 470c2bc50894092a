/*
 * Shows a notice by placing the control itself in a popup inside the window's first panel and
 * waiting on a completion source. ShowAsync drives the whole run: it opens the popup, waits for
 * the layout, fills in the texts, plays the opening state and then awaits the user. The button and
 * Enter both end in SetResult, after which ShowAsync goes through CloseAsync. CloseAsync can also
 * be called from outside; then CloseCoreAsync completes the same source, so the waiting ShowAsync
 * ends too.
 */
#include "ui/dialogs/NotificationDialog.h"

#include "platform/core/Exceptions.h"
#include "platform/ui/Border.h"
#include "platform/ui/Brush.h"
#include "platform/ui/Grid.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/Window.h"
#include "platform/ui/markup/XamlTypeRegistry.h"
#include "ui/controls/VisualTreeHelperExtensions.h"
#include "ui/dialogs/detail/DialogLook.h"

namespace tarvolin::ui {

using namespace platform::ui;
using platform::async::Task;
using platform::async::TaskCompletionSource;

namespace {
// The template has to use exactly these names for its state group and states.
constexpr const char* kPopupStates = "PopupStates";
constexpr const char* kOpenPopupState = "OpenPopupState";
constexpr const char* kClosedPopupState = "ClosedPopupState";

const platform::ui::markup::XamlRegistration<NotificationDialog> notificationDialogType("Tarvolin.NotificationDialog",
                                                                              [](auto& t) {
                                                                                t.Base("Control");
                                                                              });
}  // namespace

NotificationDialog::NotificationDialog() {
  SetDefaultStyleKey(detail::WithDialogLooks(DefaultStyleKeyName));
  SetVisibility(Visibility::Collapsed);
  // A frame around its button, never a focus of its own (a click on it leaves the focus on OK).
  SetIsTabStop(false);
}

NotificationDialog::~NotificationDialog() {
  // The handler captures a bare this, so it must not stay on a button that outlives the dialog.
  // Token 0 means nothing is subscribed.
  if (confirmButton_ && confirmClickToken_ != 0) confirmButton_->Click.Remove(confirmClickToken_);
}

void NotificationDialog::OnApplyTemplate() {
  // Done while confirmButton_ still points to the old template's button; after the lookup below
  // that button is out of reach.
  if (confirmButton_ && confirmClickToken_ != 0) confirmButton_->Click.Remove(confirmClickToken_);
  confirmClickToken_ = 0;
  layoutRoot_ = std::dynamic_pointer_cast<Panel>(GetTemplateChild("LayoutRoot"));
  confirmButton_ = std::dynamic_pointer_cast<Button>(GetTemplateChild("ConfirmButton"));
  titleTextBlock_ = std::dynamic_pointer_cast<TextBlock>(GetTemplateChild("TitleTextBlock"));
  messageTextBlock_ = std::dynamic_pointer_cast<TextBlock>(GetTemplateChild("MessageTextBlock"));
  if (confirmButton_)
    confirmClickToken_ = confirmButton_->Click.Add(
        [this](const std::any& sender, const RoutedEventArgs& args) { OnConfirmButtonClick(sender, args); });
}

Task<> NotificationDialog::ShowAsync(std::string title, std::string message, std::string buttonText) {
  // Keeps the dialog alive across the awaits, which requires that a shared_ptr already owns it.
  auto self = std::static_pointer_cast<NotificationDialog>(SharedFromThis());
  if (isShowing_) throw platform::InvalidOperationException("The dialog is already shown.");
  // The host is found before anything changes, so a window without a panel leaves the dialog as it was.
  auto window = Window::Current();
  auto content = window ? window->Content() : nullptr;
  auto host = VisualTreeHelperExtensions::GetFirstDescendantOfType<Panel>(content);
  if (!host)
    throw platform::InvalidOperationException(
        "The dialog cannot be shown: the window has no panel to hold it.");

  SetVisibility(Visibility::Visible);
  isShowing_ = true;
  std::weak_ptr<NotificationDialog> weak = self;
  // Listening on the window's content catches keys wherever the focus is within it. The weak
  // pointer keeps the subscription from owning the dialog.
  auto keyUpToken = content->KeyUp.Add([weak](const std::any& sender, KeyRoutedEventArgs& args) {
    if (auto dialog = weak.lock()) dialog->OnGlobalKeyUp(sender, args);
  });
  // Each show needs a fresh source, since the one of an earlier show is already completed. The
  // task is taken before the popup opens, so a confirmation during the opening transition is kept
  // and the later await returns at once.
  dismissTaskSource_.emplace();
  auto dismissed = dismissTaskSource_->GetTask();

  dialogPopup_ = std::make_shared<Popup>();
  dialogPopup_->SetChild(self);
  parentPanel_ = host;
  parentPanel_->Children().Append(dialogPopup_);
  parentSizeChangedToken_ =
      parentPanel_->SizeChanged.Add([weak](const std::any& sender, const SizeChangedEventArgs& args) {
        if (auto dialog = weak.lock()) dialog->OnParentSizeChanged(sender, args);
      });

  dialogPopup_->SetIsOpen(true);
  // OnApplyTemplate supplies the parts used below, so sizes, texts and focus have to wait for the
  // layout.
  auto laidOut = VisualTreeHelperExtensions::WaitForLayoutUpdateAsync(self);
  co_await laidOut;

  ResizeLayoutRoot();
  // Undoes the block CloseCoreAsync left behind when the dialog is shown again; it must precede
  // the Focus call.
  detail::SetTakesInput(*this, true);
  if (confirmButton_) confirmButton_->SetContent(buttonText);
  if (titleTextBlock_) titleTextBlock_->SetText(title);
  if (messageTextBlock_) messageTextBlock_->SetText(message);
  if (confirmButton_) confirmButton_->Focus(FocusState::Keyboard);

  auto opened = VisualTreeHelperExtensions::GoToVisualStateAsync(self, kPopupStates, kOpenPopupState);
  co_await opened;
  co_await dismissed;
  // Someone may have closed the dialog meanwhile; then there is nothing left to close.
  if (isShowing_) {
    // If a close called from outside is still playing, this joins it.
    auto closed = CloseAsync();
    co_await closed;
  }
  // Removed last, so the handler covers the whole show; during the closing it lets keys through.
  content->KeyUp.Remove(keyUpToken);
}

Task<> NotificationDialog::CloseAsync() {
  if (!isShowing_)
    return Task<>::FromException(std::make_exception_ptr(
        platform::InvalidOperationException("The dialog isn't shown, so it can't be closed.")));
  // A second close while the transition plays joins the first instead of taking the popup down twice.
  if (closing_ && !closing_->IsCompleted()) return *closing_;
  // A completed task left from an earlier show does not count as a close under way and is replaced
  // here.
  closing_ = CloseCoreAsync();
  return *closing_;
}

Task<> NotificationDialog::CloseCoreAsync() {
  // Keeps the dialog alive after the popup lets go of it. The popup and panel used below are set
  // whenever isShowing_ is true, because ShowAsync does not suspend between setting the flag and
  // them.
  auto self = std::static_pointer_cast<NotificationDialog>(SharedFromThis());
  // A closing dialog takes no more input: keys go to the page, and the button can no longer be pressed.
  detail::SetTakesInput(*this, false);
  auto closed = VisualTreeHelperExtensions::GoToVisualStateAsync(self, kPopupStates, kClosedPopupState);
  co_await closed;

  dialogPopup_->SetIsOpen(false);
  // An element can have only one parent, so the dialog must leave this popup before a later show
  // puts it in a new one.
  dialogPopup_->SetChild(nullptr);
  parentPanel_->Children().Remove(dialogPopup_.get());
  // The token is of use only with this panel, so the handler goes before the pointer is reset.
  parentPanel_->SizeChanged.Remove(parentSizeChangedToken_);
  parentSizeChangedToken_ = 0;
  parentPanel_.reset();

  // Otherwise a later show would carry the old texts until its layout wait is over.
  if (confirmButton_) confirmButton_->SetContent(std::string());
  if (titleTextBlock_) titleTextBlock_->SetText(std::string());
  if (messageTextBlock_) messageTextBlock_->SetText(std::string());
  dialogPopup_.reset();
  SetVisibility(Visibility::Collapsed);
  // Cleared only after the transition and the teardown, so a ShowAsync during the closing is
  // refused. It must precede the completion below, as the resumed ShowAsync reads it to decide
  // whether to close.
  isShowing_ = false;
  // A ShowAsync still waiting for the user must not wait for ever once the dialog is gone.
  if (dismissTaskSource_) dismissTaskSource_->TrySetResult();
}

void NotificationDialog::SetResult() {
  // Before the first show there is no source, and repeated confirmations of one show count once.
  if (dismissTaskSource_) dismissTaskSource_->TrySetResult();
}

void NotificationDialog::OnConfirmButtonClick(const std::any&, const RoutedEventArgs&) { SetResult(); }

void NotificationDialog::OnGlobalKeyUp(const std::any&, KeyRoutedEventArgs& args) {
  // Returns without setting Handled, so keys typed during the closing transition still reach the
  // page.
  if (closing_ && !closing_->IsCompleted()) return;
  if (args.Key == VirtualKey::Enter) SetResult();
  args.Handled = true;
}

void NotificationDialog::OnParentSizeChanged(const std::any&, const SizeChangedEventArgs& args) {
  if (args.PreviousSize != args.NewSize) ResizeLayoutRoot();
}

void NotificationDialog::ResizeLayoutRoot() {
  // Nothing to fit when the template has no LayoutRoot or the panel has been released. Otherwise
  // the root takes the panel's size, for example 1280 by 720, since a popup does not stretch its
  // child.
  if (!layoutRoot_ || !parentPanel_) return;
  layoutRoot_->SetWidth(parentPanel_->ActualWidth());
  layoutRoot_->SetHeight(parentPanel_->ActualHeight());
}

}  // namespace tarvolin::ui
