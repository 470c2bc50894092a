// A button: Click when tapped, or when Enter (key down) or Space (key up) reaches it while focused;
// then its Command runs with CommandParameter if it can, and its Flyout opens. A disabled button does
// nothing. While its Command can't run with its CommandParameter the button is disabled (asked again
// when either changes or the command announces CanExecuteChanged).
#pragma once

#include <any>
#include <memory>

#include "platform/core/Event.h"
#include "platform/core/ICommand.h"
#include "platform/ui/ContentControl.h"

namespace tarvolin::platform::ui {

class Flyout;

class Button : public ContentControl {
 public:
  Button() = default;
  explicit Button(const std::string& label) { SetContent(label); }
  ~Button() override;

  static const DependencyProperty* CommandProperty();
  static const DependencyProperty* CommandParameterProperty();
  /// Shown below the button on each click.
  static const DependencyProperty* FlyoutProperty();
  std::shared_ptr<ui::Flyout> Flyout() const { return Get<std::shared_ptr<ui::Flyout>>(FlyoutProperty()); }
  void SetFlyout(std::shared_ptr<ui::Flyout> flyout) { SetValue(FlyoutProperty(), std::any(std::move(flyout))); }
  std::shared_ptr<ICommand> Command() const { return Get<std::shared_ptr<ICommand>>(CommandProperty()); }
  void SetCommand(std::shared_ptr<ICommand> command) { SetValue(CommandProperty(), std::any(std::move(command))); }
  std::any CommandParameter() const { return GetValue(CommandParameterProperty()); }
  void SetCommandParameter(std::any value) { SetValue(CommandParameterProperty(), value); }

  /// Clicks the button as the user would (nothing when disabled).
  void PerformClick();

  /// Raised on the UI thread with the button (as DependencyObject*) as sender.
  Event<const std::any&, const RoutedEventArgs&> Click;

 protected:
  void OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) override;
  void OnTapped(TappedRoutedEventArgs& args) override;
  void OnKeyDown(KeyRoutedEventArgs& args) override;
  void OnKeyUp(KeyRoutedEventArgs& args) override;
  Size MeasureOverride(Size availableSize) override;
  Size ArrangeOverride(Size finalSize) override;

 private:
  void UpdateCommandState();

  std::shared_ptr<ICommand> watched_;
  EventToken canExecuteToken_ = 0;
};

}  // namespace tarvolin::platform::ui
