// One teaser on screen: the control loads the teaser's template from the server's markup text (a
// resource dictionary whose entry "TeaserTemplate", letter case aside, is a data template), presents
// it with the control as its data context, so the template binds Title, Body, TapCommand and
// CloseCommand, and shows itself over the whole window (PopupExtensions) until the person taps, closes
// or dismisses it. A text that is empty, does not read, or holds no such template shows nothing and
// completes at once, and so does a teaser beyond TeaserLimits (logged). Failures of the tap and close
// actions are reported to the application's handler of unhandled errors, never to the caller. UI
// thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/async/Task.h"
#include "platform/async/Tasks.h"
#include "platform/core/Event.h"
#include "platform/core/EventArgs.h"
#include "platform/core/ICommand.h"
#include "platform/ui/DataTemplate.h"
#include "services/promotion/display/PopupExtensions.h"
#include "services/promotion/display/SimpleCommand.h"
#include "ui/controls/MarkupUserControl.h"

namespace tarvolin::services::promotion::display {

class TeaserControl : public ui::MarkupUserControl {
 public:
  static constexpr const char* TeaserControlTemplateName = "TeaserTemplate";
  static constexpr const char* MarkupUri = "ms-appx:///PromotionService.UWP/Controls/TeaserControl.xaml";

  TeaserControl();

  static const platform::ui::DependencyProperty* ContentTemplateProperty();
  static const platform::ui::DependencyProperty* CloseCommandProperty();
  static const platform::ui::DependencyProperty* TapCommandProperty();
  static const platform::ui::DependencyProperty* TitleProperty();
  static const platform::ui::DependencyProperty* BodyProperty();

  std::shared_ptr<platform::ui::DataTemplate> ContentTemplate() const {
    return Get<std::shared_ptr<platform::ui::DataTemplate>>(ContentTemplateProperty());
  }
  void SetContentTemplate(std::shared_ptr<platform::ui::DataTemplate> value) { Set(ContentTemplateProperty(), std::move(value)); }
  std::shared_ptr<platform::ICommand> CloseCommand() const { return Get<std::shared_ptr<platform::ICommand>>(CloseCommandProperty()); }
  void SetCloseCommand(std::shared_ptr<platform::ICommand> value) { Set(CloseCommandProperty(), std::move(value)); }
  std::shared_ptr<platform::ICommand> TapCommand() const { return Get<std::shared_ptr<platform::ICommand>>(TapCommandProperty()); }
  void SetTapCommand(std::shared_ptr<platform::ICommand> value) { Set(TapCommandProperty(), std::move(value)); }
  std::string Title() const { return Get<std::string>(TitleProperty()); }
  void SetTitle(std::string value) { Set(TitleProperty(), std::move(value)); }
  std::string Body() const { return Get<std::string>(BodyProperty()); }
  void SetBody(std::string value) { Set(BodyProperty(), std::move(value)); }

  /// Raised on the UI thread, with the control as sender, when its popup has been dismissed.
  platform::Event<const std::any&, const platform::EventArgs&> Closed;

  /// Shows the template; the tap element runs `tapAction`, the close element `closeAction` (each after
  /// the popup is dismissed). Completes once the teaser is dismissed, or at once with nothing to show.
  platform::async::Task<> ShowAsync(std::string templateText, std::function<void()> tapAction,
                                    std::function<void()> closeAction);
  /// The same with a tap action that receives the tapped element's command parameter (empty without one).
  template <typename T>
  platform::async::Task<> ShowAsync(std::string templateText, std::function<void(T)> tapAction,
                                    std::function<void()> closeAction) {
    SetCommands(closeAction);
    std::weak_ptr<platform::ui::DependencyObject> weak = SharedFromThis();
    SetTapCommand(std::make_shared<SimpleCommand<T>>([weak, tapAction](T parameter) {
      auto self = std::static_pointer_cast<TeaserControl>(weak.lock());
      if (self && self->Settle()) self->ActionExecute<T>(tapAction, std::move(parameter));
    }));
    return ShowAsync(std::move(templateText));
  }
  /// Loads the template from the markup text and shows the control until it is dismissed.
  platform::async::Task<> ShowAsync(std::string resourceDictionaryContent);

  /// Closes as the close element does: the close action runs unless this showing has already ended
  /// (tapped, closed or dismissed). Before the teaser came up, it then never does.
  void Close();
  /// Dismisses without running any action.
  void Hide();
  void ActionExecute(const std::function<void()>& action);
  template <typename T>
  void ActionExecute(const std::function<void(T)>& action, T parameter) {
    PopupExtensions::CloseOpenedPopup();
    RunReported([&] {
      if (action) action(std::move(parameter));
    });
  }
  void ClosedAction();

 private:
  /// A showing ends once: true for the first tap or close while the teaser is on screen, false for
  /// every later one and for any after the teaser was dismissed (Escape runs neither action).
  bool Settle();
  void SetCommands(std::function<void()> closeAction, std::function<void()> tapAction = {});
  static void RunReported(const std::function<void()>& action);
  /// Builds the template's tree into the control; false when the template gives nothing.
  bool Present();

  bool settled_ = false;
  /// The close action of this showing, for a close asked for before the teaser came up.
  std::function<void()> closeAction_;
  /// Between the template's build and the popup (one turn of the UI thread, for the keys typed
  /// meanwhile): a Close or Hide asked for then is done once that turn is over, and nothing comes up.
  enum class Early { None, Close, Hide };
  bool preparing_ = false;
  Early early_ = Early::None;
};

}  // namespace tarvolin::services::promotion::display
