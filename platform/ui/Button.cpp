/*
 * Turns taps and keys into clicks and keeps the button's enabled state in line with its command.
 * Tap, Enter and Space meet in PerformClick, which raises Click, then runs the command, then opens
 * the flyout. OnPropertyChanged moves the CanExecuteChanged handler from the old command to the
 * new one, and UpdateCommandState asks the command again.
 */
#include "platform/ui/Button.h"

#include <algorithm>

#include "platform/ui/Flyout.h"

namespace tarvolin::platform::ui {

const DependencyProperty* Button::CommandProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<ICommand>, Button>("Command", std::shared_ptr<ICommand>());
  return p;
}
const DependencyProperty* Button::CommandParameterProperty() {
  static auto p = DependencyProperty::Register<std::any, Button>("CommandParameter", std::any());
  return p;
}

const DependencyProperty* Button::FlyoutProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<ui::Flyout>, Button>("Flyout", std::shared_ptr<ui::Flyout>());
  return p;
}

Button::~Button() {
  // The handler captures a bare this and the command may outlive the button, so it has to be
  // removed here.
  if (watched_) watched_->CanExecuteChanged().Remove(canExecuteToken_);
}

void Button::OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) {
  ContentControl::OnPropertyChanged(args);
  if (args.Property == CommandProperty()) {
    // Command() already returns the new command at this point; watched_ still holds the old one,
    // to which the token belongs.
    if (watched_) watched_->CanExecuteChanged().Remove(canExecuteToken_);
    watched_ = Command();
    canExecuteToken_ = 0;
    if (watched_)
      canExecuteToken_ = watched_->CanExecuteChanged().Add(
          [this](const std::any&, const EventArgs&) { UpdateCommandState(); });
  }
  if (args.Property == CommandProperty() || args.Property == CommandParameterProperty()) UpdateCommandState();
}

void Button::UpdateCommandState() {
  auto command = Command();
  // Without a command the argument is false, so clearing Command lifts the disabling it caused.
  SetDisabledByCommand(command && !command->CanExecute(CommandParameter()));
}

void Button::PerformClick() {
  if (!IsEnabled()) return;
  // A Click handler may drop the last reference to the button, which is still used below.
  auto keepAlive = SharedFromThis();
  RoutedEventArgs args(this);
  Click.Invoke(SenderOf(this), args);
  // Read after Click, so a command or parameter set by a handler counts for this same click.
  if (auto command = Command()) {
    auto parameter = CommandParameter();
    if (command->CanExecute(parameter)) command->Execute(parameter);
  }
  if (auto flyout = Flyout()) flyout->ShowAt(std::dynamic_pointer_cast<FrameworkElement>(keepAlive));
}

void Button::OnTapped(TappedRoutedEventArgs&) { PerformClick(); }

void Button::OnKeyDown(KeyRoutedEventArgs& args) {
  if (args.Key == VirtualKey::Enter && IsEnabled()) {
    args.Handled = true;
    PerformClick();
  }
}

void Button::OnKeyUp(KeyRoutedEventArgs& args) {
  if (args.Key == VirtualKey::Space && IsEnabled()) {
    args.Handled = true;
    PerformClick();
  }
}

Size Button::MeasureOverride(Size available) {
  Thickness p = Padding(), b = BorderThickness();
  Size inner{std::max(0.0, available.Width - p.Horizontal() - b.Horizontal()),
             std::max(0.0, available.Height - p.Vertical() - b.Vertical())};
  // The content is measured without the insets, which are then added back: 100 wide with insets of
  // 20 offers 80, and content of 30 gives 50.
  Size desired = ContentControl::MeasureOverride(inner);
  return {desired.Width + p.Horizontal() + b.Horizontal(), desired.Height + p.Vertical() + b.Vertical()};
}

Size Button::ArrangeOverride(Size finalSize) {
  Thickness p = Padding(), b = BorderThickness();
  Rect inner{p.Left + b.Left, p.Top + b.Top, std::max(0.0, finalSize.Width - p.Horizontal() - b.Horizontal()),
             std::max(0.0, finalSize.Height - p.Vertical() - b.Vertical())};
  for (std::size_t i = 0; i < VisualChildrenCount(); ++i) VisualChild(i)->Arrange(inner);
  return finalSize;
}

}  // namespace tarvolin::platform::ui
