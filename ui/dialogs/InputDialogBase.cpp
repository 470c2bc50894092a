// Awaited tasks are held in named variables: GCC 12 can destroy temporaries of a co_await expression
// twice.

#include "ui/dialogs/InputDialogBase.h"

#include <cmath>

#include "platform/async/Tasks.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/ApplicationView.h"
#include "platform/ui/Window.h"
#include "platform/ui/markup/XamlTypeRegistry.h"
#include "ui/controls/VisualTreeHelperExtensions.h"
#include "ui/dialogs/detail/DialogLook.h"

namespace tarvolin::ui {

using namespace platform::ui;
using platform::async::Task;
using platform::async::TaskCompletionSource;

namespace {
// Registers a property with InputDialogBase as its owner. Each accessor below keeps the result in
// a local static, so registration happens once, on first use, and the pointer can be compared for
// identity as OnPropertyChanged does.
template <typename T>
const DependencyProperty* Property(const char* name, T defaultValue = T{},
                                   PropertyChangedCallback changed = {}) {
  return DependencyProperty::Register<T, InputDialogBase>(name, std::move(defaultValue), std::move(changed));
}
const platform::ui::markup::XamlRegistration<InputDialogBase> inputDialogBaseType(
    "Tarvolin.InputDialogBase", [](auto& t) {
      t.Base("Control").Properties(
          {&InputDialogBase::ButtonStyleProperty, &InputDialogBase::BackgroundScreenBrushProperty,
           &InputDialogBase::TitleStyleProperty, &InputDialogBase::TextStyleProperty,
           &InputDialogBase::InputTextStyleProperty, &InputDialogBase::ButtonsPanelOrientationProperty});
    });
}  // namespace

// clang-format off
const DependencyProperty* InputDialogBase::ButtonStyleProperty() { static auto p = Property<std::shared_ptr<platform::ui::Style>>("ButtonStyle"); return p; }
const DependencyProperty* InputDialogBase::InputTextProperty() { static auto p = Property<std::string>("InputText", ""); return p; }
// When true, the sizing on load and the shifts for the on-screen keyboard are skipped; window size
// changes still resize the box.
const DependencyProperty* InputDialogBase::IsWindowsPhoneProperty() { static auto p = Property<bool>("IsWindowsPhone", false); return p; }
// While this is empty, FocusButtonLabelled goes to the first button.
const DependencyProperty* InputDialogBase::AcceptButtonProperty() { static auto p = Property<std::string>("AcceptButton"); return p; }
// While this is empty, CancelLabel works out a label from the buttons.
const DependencyProperty* InputDialogBase::CancelButtonProperty() { static auto p = Property<std::string>("CancelButton"); return p; }
const DependencyProperty* InputDialogBase::BackgroundScreenBrushProperty() { static auto p = Property<std::shared_ptr<Brush>>("BackgroundScreenBrush"); return p; }
const DependencyProperty* InputDialogBase::TitleStyleProperty() { static auto p = Property<std::shared_ptr<platform::ui::Style>>("TitleStyle"); return p; }
const DependencyProperty* InputDialogBase::TextStyleProperty() { static auto p = Property<std::shared_ptr<platform::ui::Style>>("TextStyle"); return p; }
const DependencyProperty* InputDialogBase::InputTextStyleProperty() { static auto p = Property<std::shared_ptr<platform::ui::Style>>("InputTextStyle"); return p; }
const DependencyProperty* InputDialogBase::IsLightDismissEnabledProperty() { static auto p = Property<bool>("IsLightDismissEnabled", false); return p; }
// Decides whether the caller gets the answer after the closing animation (true) or without waiting
// for it.
const DependencyProperty* InputDialogBase::AwaitsCloseTransitionProperty() { static auto p = Property<bool>("AwaitsCloseTransition", true); return p; }
const DependencyProperty* InputDialogBase::ButtonsPanelOrientationProperty() { static auto p = Property<Orientation>("ButtonsPanelOrientation", Orientation::Horizontal); return p; }

std::shared_ptr<platform::ui::Style> InputDialogBase::ButtonStyle() const { return Get<std::shared_ptr<platform::ui::Style>>(ButtonStyleProperty()); }
void InputDialogBase::SetButtonStyle(std::shared_ptr<platform::ui::Style> value) { SetValue(ButtonStyleProperty(), std::any(std::move(value))); }
std::shared_ptr<Brush> InputDialogBase::BackgroundScreenBrush() const { return Get<std::shared_ptr<Brush>>(BackgroundScreenBrushProperty()); }
void InputDialogBase::SetBackgroundScreenBrush(std::shared_ptr<Brush> value) { SetValue(BackgroundScreenBrushProperty(), std::any(std::move(value))); }
std::shared_ptr<platform::ui::Style> InputDialogBase::TitleStyle() const { return Get<std::shared_ptr<platform::ui::Style>>(TitleStyleProperty()); }
void InputDialogBase::SetTitleStyle(std::shared_ptr<platform::ui::Style> value) { SetValue(TitleStyleProperty(), std::any(std::move(value))); }
std::shared_ptr<platform::ui::Style> InputDialogBase::TextStyle() const { return Get<std::shared_ptr<platform::ui::Style>>(TextStyleProperty()); }
void InputDialogBase::SetTextStyle(std::shared_ptr<platform::ui::Style> value) { SetValue(TextStyleProperty(), std::any(std::move(value))); }
std::shared_ptr<platform::ui::Style> InputDialogBase::InputTextStyle() const { return Get<std::shared_ptr<platform::ui::Style>>(InputTextStyleProperty()); }
void InputDialogBase::SetInputTextStyle(std::shared_ptr<platform::ui::Style> value) { SetValue(InputTextStyleProperty(), std::any(std::move(value))); }
// clang-format on

InputDialogBase::InputDialogBase(const std::string& styleKey) {
  SetDefaultStyleKey(styleKey);
  // Hidden until ShowCoreAsync makes it visible; CloseAsync hides it again.
  SetVisibility(Visibility::Collapsed);
  // The dialog is a frame around its boxes and buttons, never a focus of its own: a click on its
  // backdrop or card leaves the focus where it is (in the password box) instead of taking it there.
  SetIsTabStop(false);
  Loaded.Add([this](const std::any&, const RoutedEventArgs&) { OnLoaded(); });
  if (auto window = Window::Current()) {
    window_ = window;
    windowSizeToken_ = window->SizeChanged.Add(
        [this](const std::any&, const WindowSizeChangedEventArgs&) { OnCurrentSizeChanged(); });
  }
}

// These handlers capture a bare this, and the window or template parts may outlive the dialog, so
// they must come off here. The key and host size handlers of a running show are removed by
// CloseAsync instead.
InputDialogBase::~InputDialogBase() {
  if (auto window = window_.lock()) window->SizeChanged.Remove(windowSizeToken_);
  UnsubscribeInputPane();
  if (auto root = tappedLayoutRoot_.lock()) root->Tapped.Remove(layoutRootTapToken_);
  if (auto border = tappedContentBorder_.lock()) border->Tapped.Remove(contentBorderTapToken_);
}

// A template can be applied again, so the taps on the previous parts are removed before the new
// parts are looked up. A part that is missing or of another type becomes null, which is why the
// parts are checked wherever they are used.
void InputDialogBase::OnApplyTemplate() {
  if (auto root = tappedLayoutRoot_.lock()) root->Tapped.Remove(layoutRootTapToken_);
  if (auto border = tappedContentBorder_.lock()) border->Tapped.Remove(contentBorderTapToken_);
  _layoutRoot = std::dynamic_pointer_cast<Panel>(GetTemplateChild("LayoutRoot"));
  _contentBorder = std::dynamic_pointer_cast<Border>(GetTemplateChild("ContentBorder"));
  _titleTextBlock = std::dynamic_pointer_cast<TextBlock>(GetTemplateChild("TitleTextBlock"));
  _textTextBlock = std::dynamic_pointer_cast<TextBlock>(GetTemplateChild("TextTextBlock"));
  _buttonsPanel = std::dynamic_pointer_cast<Panel>(GetTemplateChild("ButtonsPanel"));
  if (_layoutRoot) {
    tappedLayoutRoot_ = _layoutRoot;
    layoutRootTapToken_ = _layoutRoot->Tapped.Add(
        [this](const std::any&, TappedRoutedEventArgs& args) { OnLayoutRootTapped(args); });
  }
  if (_contentBorder) {
    tappedContentBorder_ = _contentBorder;
    contentBorderTapToken_ = _contentBorder->Tapped.Add(
        [this](const std::any&, TappedRoutedEventArgs& args) { OnContentBorderTapped(args); });
  }
  // Called last, so that a derived class finds the base's parts already set.
  OnTemplatePartsReady();
}

// Carries InputText into the first box only. When the change came from that box, it gets its own
// text back.
void InputDialogBase::OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) {
  Control::OnPropertyChanged(args);
  if (args.Property == InputTextProperty()) {
    auto boxes = InputBoxes();
    if (!boxes.empty() && boxes[0]) boxes[0]->SetPassword(InputText());
  }
}

void InputDialogBase::OnLoaded() {
  if (!IsWindowsPhone()) OnCurrentSizeChanged();
}

std::string InputDialogBase::DetermineState() {
  auto window = Window::Current();
  double width = window ? window->Bounds().Width : 0;
  // Without a window the width is 0 and the method ends here, so the window is known to exist
  // further down.
  if (width <= 500) return "Snapped";
  if (width <= 1200) return "FullScreenPortrait";
  // Only windows wider than 1200 get this far; a portrait view changes the state only in full
  // screen mode.
  auto& view = window->View();
  if (view.IsFullScreenMode() && view.Orientation() == ApplicationViewOrientation::Portrait)
    return "FullScreenPortrait";
  return "FullScreenLandscape";
}

void InputDialogBase::OnCurrentSizeChanged() {
  auto boxes = InputBoxes();
  // Without a first box nothing is sized, the buttons included, because their width is derived
  // from it.
  if (boxes.empty() || !boxes[0]) return;
  auto window = Window::Current();
  double windowWidth = window ? window->Bounds().Width : 0;
  // The two cases meet at 460: a window 420 wide gives a box of 360, while one of 480 is still
  // "Snapped" but gets the full 400.
  double width = DetermineState() == "Snapped" && windowWidth < 460 ? windowWidth - 60 : 400;
  for (auto& box : boxes) {
    if (!box) continue;
    box->SetWidth(width);
    box->SetHorizontalAlignment(HorizontalAlignment::Center);
  }
  // A box 400 wide asks for buttons of 204; the MaxWidth set in ShowCoreAsync still limits them.
  for (auto& button : _buttons) button->SetWidth(boxes[0]->Width() * 0.5 + 4);
}

// The element that holds the popup during a show. At most one of the three fields is set then, and
// all are null once CloseAsync has finished, so the result can be null.
std::shared_ptr<FrameworkElement> InputDialogBase::Host() const {
  if (_parentPanel) return _parentPanel;
  if (_parentContentControl) return _parentContentControl;
  return _temporaryParentPanel;
}

// Runs one whole show: choose a host, move the dialog into a popup there, build the buttons, play
// the opening, wait for Complete, then close. The strings and labels are taken by value because
// they are used after the first suspension.
Task<std::string> InputDialogBase::ShowCoreAsync(std::string title, std::string text,
                                                 std::vector<std::string> labels,
                                                 std::function<void()> assignLabels) {
  // _shown stays true until CloseAsync has put everything back, so a show requested during the
  // closing animation is refused too.
  if (_shown) throw platform::InvalidOperationException("The dialog is already shown.");
  // Keeps the dialog alive across the waits, also while it is out of its parent.
  auto self = std::static_pointer_cast<InputDialogBase>(SharedFromThis());
  // Where the popup goes is settled before anything changes, so a dialog that cannot be shown is
  // left exactly as it was.
  auto* parent = VisualParent();
  // A parent that is neither a panel nor a content control is refused. With no parent at all, the
  // first panel found in the window's content is borrowed.
  auto parentPanel = parent ? std::dynamic_pointer_cast<Panel>(parent->SharedElement()) : nullptr;
  auto parentContentControl =
      parent ? std::dynamic_pointer_cast<ContentControl>(parent->SharedElement()) : nullptr;
  std::shared_ptr<Panel> temporaryPanel;
  if (parent && !parentPanel && !parentContentControl)
    throw platform::InvalidOperationException(
        "The dialog can only be shown from a panel or a content control.");
  if (!parent) {
    auto window = Window::Current();
    if (window && window->Content())
      temporaryPanel = VisualTreeHelperExtensions::GetFirstDescendantOfType<Panel>(window->Content());
    if (!temporaryPanel)
      throw platform::InvalidOperationException(
          "The dialog cannot be shown: the window has no panel to hold it.");
  }

  // Runs after the last check that can refuse the show, so a refusal leaves the labels alone.
  if (assignLabels) assignLabels();
  SetVisibility(Visibility::Visible);
  _shown = true;
  if (auto window = Window::Current(); window && window->Content()) {
    // The element is remembered because the window may have other content by the time the handler
    // is removed. Listening at this level catches Escape even when the focus is outside the
    // dialog.
    keyUpSource_ = window->Content();
    keyUpToken_ = window->Content()->KeyUp.Add(
        [this](const std::any&, KeyRoutedEventArgs& args) { OnGlobalKeyUp(args); });
  }
  // Each show gets a fresh source. It is in place before the first wait, so an answer given while
  // the dialog is still opening is kept until it is awaited below.
  TaskCompletionSource<std::string> dismissed;
  _dismissTaskSource = dismissed;

  _parentPanel = parentPanel;
  _parentContentControl = parentContentControl;
  // An element can have only one parent, so the dialog must leave its old one before it becomes
  // the popup's child.
  if (_parentPanel)
    _parentPanel->Children().Remove(this);
  else if (_parentContentControl)
    _parentContentControl->SetContent(std::any());
  _dialogPopup = std::make_shared<Popup>();
  _dialogPopup->SetChild(self);
  if (_parentPanel) {
    _parentPanel->Children().Append(_dialogPopup);
  } else if (_parentContentControl) {
    _parentContentControl->SetContent(std::static_pointer_cast<UIElement>(_dialogPopup));
  } else {
    _temporaryParentPanel = temporaryPanel;
    _temporaryParentPanel->Children().Append(_dialogPopup);
  }
  // CloseAsync takes this off through Host(), so the parent fields must not change while the
  // dialog is shown.
  hostSizeToken_ =
      Host()->SizeChanged.Add([this](const std::any&, const SizeChangedEventArgs&) { ResizeLayoutRoot(); });

  // Drops any subscription left from before, since the tokens have room for one only.
  UnsubscribeInputPane();
  if (auto window = Window::Current()) {
    paneWindow_ = window;
    paneShowingToken_ = window->InputPane().Showing.Add(
        [this](const std::any&, const InputPaneVisibilityEventArgs& args) { OnInputPaneShowing(args); });
    paneHidingToken_ = window->InputPane().Hiding.Add(
        [this](const std::any&, const InputPaneVisibilityEventArgs&) { OnInputPaneHiding(); });
  }

  ApplyTemplate();
  // Paired with the false call at the start of CloseAsync.
  detail::SetTakesInput(*this, true);
  _dialogPopup->SetIsOpen(true);
  // ActualWidth is not known until a layout pass has run, and the button widths below are computed
  // from it.
  auto laidOut = VisualTreeHelperExtensions::WaitForLayoutUpdateAsync(self);
  co_await laidOut;

  if (_titleTextBlock) _titleTextBlock->SetText(title);
  if (_textTextBlock) _textTextBlock->SetText(text);

  _buttons.clear();
  _buttonHandlers.clear();
  auto boxes = InputBoxes();
  double boxWidth = !boxes.empty() && boxes[0] ? boxes[0]->ActualWidth() : 0;
  // A box 400 wide with two labels gives (400 - 20) / 2 = 190 for each button; the 20 equals the
  // two margins of 10 set below. The check for no labels avoids a division by zero.
  double buttonWidth = labels.empty() ? 0 : (boxWidth - 20) / static_cast<double>(labels.size());
  for (const auto& label : labels) {
    auto button = std::make_shared<Button>();
    if (auto style = ButtonStyle()) button->SetStyle(style);
    button->SetMaxWidth(buttonWidth);
    // The content doubles as the button's identity: FocusButtonLabelled and CancelLabel read it
    // back as text.
    button->SetContent(label);
    CreatedButton created{button};
    // The label is captured by value because the handler runs long after the loop. OnButtonClick
    // belongs to the derived class, which decides whether the click completes the dialog.
    created.click =
        button->Click.Add([this, label](const std::any&, const RoutedEventArgs&) { OnButtonClick(label); });
    created.keyUp =
        button->KeyUp.Add([this](const std::any&, KeyRoutedEventArgs& args) { OnGlobalKeyUp(args); });
    _buttons.push_back(button);
    // Keeps both tokens with the button so that CloseAsync can unsubscribe them.
    _buttonHandlers.push_back(created);
    if (_buttonsPanel) _buttonsPanel->Children().Append(button);
  }
  // The gaps face inwards: right of the first button and left of the last. A single button gets
  // none, as it would otherwise receive both settings in turn.
  if (_buttons.size() > 1) {
    _buttons.front()->SetMargin(Thickness(0, 0, 10, 0));
    _buttons.back()->SetMargin(Thickness(10, 0, 0, 0));
  }

  if (!boxes.empty() && boxes[0]) boxes[0]->Focus(FocusState::Programmatic);
  ResizeLayoutRoot();
  auto opened = _layoutRoot
                    ? VisualTreeHelperExtensions::GoToVisualStateAsync(self, _layoutRoot, "PopupStates",
                                                                       "OpenPopupState")
                    : VisualTreeHelperExtensions::GoToVisualStateAsync(self, "PopupStates", "OpenPopupState");
  co_await opened;

  // Suspends until Complete is called, or goes straight on if that happened during the opening.
  auto answer = dismissed.GetTask();
  std::string result = co_await answer;

  if (AwaitsCloseTransition()) {
    auto closed = CloseAsync();
    co_await closed;
  } else {
    // The answer is returned while the dialog may still be closing, so it may not be ready to be
    // shown again at that moment.
    platform::async::FireAndForget(CloseAsync());
  }
  co_return result;
}

// Undoes ShowCoreAsync in stages: input goes first, then the animation plays, then the popup is
// taken apart and the dialog returns to its parent. _shown is cleared near the end, once all of
// that is done.
Task<> InputDialogBase::CloseAsync() {
  if (!_shown) throw platform::InvalidOperationException("The dialog isn't shown, so it can't be closed.");
  auto self = std::static_pointer_cast<InputDialogBase>(SharedFromThis());
  // Input stops reaching the dialog as soon as it starts closing, so keys pressed or text typed during
  // the closing animation go to the page instead of into a dialog that is going away.
  if (auto source = keyUpSource_.lock()) source->KeyUp.Remove(keyUpToken_);
  keyUpSource_.reset();
  detail::SetTakesInput(*this, false);
  auto closing =
      _layoutRoot ? VisualTreeHelperExtensions::GoToVisualStateAsync(self, _layoutRoot, "PopupStates",
                                                                     "ClosedPopupState")
                  : VisualTreeHelperExtensions::GoToVisualStateAsync(self, "PopupStates", "ClosedPopupState");
  co_await closing;

  _dialogPopup->SetIsOpen(false);
  if (_buttonsPanel) _buttonsPanel->Children().Clear();
  // The handlers capture a bare this, so they are removed before the buttons are let go.
  for (auto& created : _buttonHandlers) {
    created.button->Click.Remove(created.click);
    created.button->KeyUp.Remove(created.keyUp);
  }
  _buttonHandlers.clear();
  _buttons.clear();
  // The popup must release the dialog before the old parent can take it back.
  _dialogPopup->SetChild(nullptr);

  // Read before the parent fields are cleared below, as Host() would return null after that.
  auto host = Host();
  if (host) host->SizeChanged.Remove(hostSizeToken_);
  // The dialog returns as the last child, whatever its position was before the show.
  if (_parentPanel) {
    _parentPanel->Children().Remove(_dialogPopup.get());
    _parentPanel->Children().Append(self);
  } else if (_parentContentControl) {
    _parentContentControl->SetContent(std::static_pointer_cast<UIElement>(self));
  } else if (_temporaryParentPanel) {
    // A borrowed panel only loses the popup. The dialog is left without a parent, and the next
    // show looks for a panel again.
    _temporaryParentPanel->Children().Remove(_dialogPopup.get());
  }
  _parentPanel = nullptr;
  _parentContentControl = nullptr;
  _temporaryParentPanel = nullptr;

  UnsubscribeInputPane();
  _dialogPopup = nullptr;
  _shown = false;
  SetVisibility(Visibility::Collapsed);
}

// The first answer wins: TrySetResult ignores later ones, so a second click or an Escape during
// closing changes nothing. Before the first show there is no source and the call does nothing.
void InputDialogBase::Complete(const std::string& label) {
  if (_dismissTaskSource) _dismissTaskSource->TrySetResult(label);
}

// Completes directly, without going through OnButtonClick. If CancelLabel finds nothing, the
// dialog still completes, with an empty string.
void InputDialogBase::PressCancelButton() { Complete(CancelLabel()); }

// Shared by Escape, backdrop taps and PressCancelButton. With buttons "OK" and "Later" and no
// CancelButton set, the result is "Later".
std::string InputDialogBase::CancelLabel() const {
  if (!CancelButton().empty()) return CancelButton();
  // Without a cancel label of its own, the last of two or more buttons is the one that cancels (the
  // first accepts); a dialog with a single button has nothing to cancel with.
  return _buttons.size() > 1 ? _buttons.back()->ContentText() : std::string();
}

// Falls back to the first button when AcceptButton is empty or no button carries the label;
// without buttons the focus stays put.
void InputDialogBase::FocusButtonLabelled(const std::string& label) {
  if (!AcceptButton().empty()) {
    for (auto& button : _buttons) {
      if (button->ContentText() == label) {
        button->Focus(FocusState::Keyboard);
        return;
      }
    }
  }
  if (!_buttons.empty()) _buttons.front()->Focus(FocusState::Keyboard);
}

// Enter only moves the focus to the accept button and completes nothing. Keys other than Enter and
// Escape are left unhandled.
void InputDialogBase::OnInputBoxKeyUp(KeyRoutedEventArgs& args) {
  if (args.Key == VirtualKey::Enter) {
    FocusButtonLabelled(AcceptButton());
    args.Handled = true;
  } else if (args.Key == VirtualKey::Escape) {
    // Esc cancels wherever the focus is in the dialog, as every dialog does; it never submits what
    // was typed.
    OnGlobalKeyUp(args);
  }
}

// Reached from the window's content, from each button and from the input box. Escape completes
// with the cancel label; when there is none, as with a single button and no CancelButton, it only
// focuses the first button.
void InputDialogBase::OnGlobalKeyUp(KeyRoutedEventArgs& args) {
  if (args.Key != VirtualKey::Escape) return;
  auto cancel = CancelLabel();
  if (!cancel.empty()) Complete(cancel);
  else if (!_buttons.empty()) _buttons.front()->Focus(FocusState::Keyboard);
  args.Handled = true;
}

void InputDialogBase::OnLayoutRootTapped(TappedRoutedEventArgs& args) {
  // Taps bubble up from the card and its controls, so only those that started on the backdrop
  // itself count.
  if (!_layoutRoot || args.OriginalSource != _layoutRoot.get()) return;
  // The dialog is modal: a tap on its backdrop never reaches the page, whether or not it dismisses.
  if (IsLightDismissEnabled()) Complete(CancelLabel());
  args.Handled = true;
}

void InputDialogBase::OnContentBorderTapped(TappedRoutedEventArgs& args) {
  // Taps that started on a control inside the card are left to that control.
  if (!_contentBorder || args.OriginalSource != _contentBorder.get()) return;
  FocusButtonLabelled(AcceptButton());
  args.Handled = true;
}

void InputDialogBase::OnInputPaneShowing(const InputPaneVisibilityEventArgs& args) {
  // The pane matters only while a popup exists, and not at all when IsWindowsPhone is set.
  if (IsWindowsPhone() || !_dialogPopup) return;
  SetVerticalAlignment(VerticalAlignment::Top);
  SetMargin(Thickness(0, args.OccludedRect.Height, 0, 0));
}

void InputDialogBase::OnInputPaneHiding() {
  if (IsWindowsPhone() || !_dialogPopup) return;
  // Goes back to fixed values, centred with no margin, rather than to values saved when the pane
  // appeared.
  SetVerticalAlignment(VerticalAlignment::Center);
  SetMargin(Thickness(0, 0, 0, 0));
}

// Gives the layout root the host's actual size, so that its backdrop covers the host. It runs once
// before the opening animation and again on each size change of the host; without a host it does
// nothing.
void InputDialogBase::ResizeLayoutRoot() {
  auto host = Host();
  if (!_layoutRoot || !host) return;
  _layoutRoot->SetWidth(host->ActualWidth());
  _layoutRoot->SetHeight(host->ActualHeight());
}

void InputDialogBase::UnsubscribeInputPane() {
  auto window = paneWindow_.lock();
  if (!window) return;
  window->InputPane().Showing.Remove(paneShowingToken_);
  window->InputPane().Hiding.Remove(paneHidingToken_);
  // Forgetting the window makes a repeated call harmless; showing, closing and the destructor all
  // call this.
  paneWindow_.reset();
}

}  // namespace tarvolin::ui
