// The controls that report work inside a page: the two-second in-app toast, the progress bar of a pack
// or unpack run with its start and stop buttons, the busy ring, and the completion message with its
// action buttons. Their layout is markup ("Controls/ToastMessageControl.xaml" and so on); the pages
// bind their properties to the view models. Only the toast runs code of its own.
#pragma once

#include <memory>
#include <string>

#include "platform/async/DispatcherTimer.h"
#include "platform/core/ICommand.h"
#include "ui/controls/MarkupUserControl.h"

namespace tarvolin::ui {

/// Shows itself for two seconds each time IsShowing turns true, then hides and clears IsShowing.
class ToastMessageControl : public MarkupUserControl {
 public:
  static const platform::ui::DependencyProperty* TextProperty();
  static const platform::ui::DependencyProperty* SymbolProperty();
  static const platform::ui::DependencyProperty* IsShowingProperty();
  static constexpr std::chrono::seconds ShowTime{2};

  ToastMessageControl();
  std::string Text() const { return Get<std::string>(TextProperty()); }
  void SetText(std::string value) { SetValue(TextProperty(), std::any(std::move(value))); }
  std::string Symbol() const { return Get<std::string>(SymbolProperty()); }
  void SetSymbol(std::string value) { SetValue(SymbolProperty(), std::any(std::move(value))); }
  bool IsShowing() const { return Get<bool>(IsShowingProperty()); }
  void SetIsShowing(bool value) { Set(IsShowingProperty(), value); }

 private:
  void OnIsShowingChanged(bool showing);
  void TimerOnTick();
  platform::async::DispatcherTimer timer_;
  platform::EventToken tickToken_ = 0;
};

class ProgressControl : public MarkupUserControl {
 public:
  static const platform::ui::DependencyProperty* IsPackPageProperty();
  static const platform::ui::DependencyProperty* RightProgressLabelProperty();
  static const platform::ui::DependencyProperty* CurrentProgressProperty();
  static const platform::ui::DependencyProperty* StopProccessCommandProperty();
  static const platform::ui::DependencyProperty* StartProccessCommandProperty();
  static const platform::ui::DependencyProperty* IsStartedNowProperty();
  ProgressControl();
};

class ProgressRingControl : public MarkupUserControl {
 public:
  static const platform::ui::DependencyProperty* IsActiveProperty();
  ProgressRingControl();
};

class CompletedControl : public MarkupUserControl {
 public:
  static const platform::ui::DependencyProperty* MessageTitleProperty();
  static const platform::ui::DependencyProperty* MessageTextProperty();
  static const platform::ui::DependencyProperty* TapMessageCommandProperty();
  CompletedControl();
};

}  // namespace tarvolin::ui
