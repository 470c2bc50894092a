#include "services/promotion/display/TeaserControl.h"

#include <iostream>

#include "platform/async/Dispatcher.h"
#include "platform/ui/Panel.h"
#include "platform/ui/ResourceDictionary.h"
#include "platform/ui/markup/TextValues.h"
#include "platform/ui/markup/XamlReader.h"
#include "platform/ui/markup/XamlTypeRegistry.h"
#include "services/promotion/display/TeaserLimits.h"

namespace tarvolin::services::promotion::display {

using platform::ui::DependencyProperty;

namespace {
const platform::ui::markup::XamlRegistration<TeaserControl> teaserControlType(
    "PromotionService.Controls.TeaserControl", [](auto& t) {
      t.Base("UserControl").Properties({&TeaserControl::ContentTemplateProperty, &TeaserControl::CloseCommandProperty,
                                        &TeaserControl::TapCommandProperty, &TeaserControl::TitleProperty,
                                        &TeaserControl::BodyProperty});
    });
}  // namespace

TeaserControl::TeaserControl() {
  InitializeComponent(MarkupUri);
  // The teaser takes the focus even when its template has nothing to focus, so the page's keys rest.
  SetIsTabStop(true);
  // A key typed in the teaser bubbles on to the window's back key: the one that dismissed it stops here.
  KeyDown.Add([](const std::any&, platform::ui::KeyRoutedEventArgs& e) {
    if (e.Key == platform::ui::VirtualKey::Escape || e.Key == platform::ui::VirtualKey::GamepadB) e.Handled = true;
  });
}

const DependencyProperty* TeaserControl::ContentTemplateProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<platform::ui::DataTemplate>, TeaserControl>(
      "ContentTemplate", std::shared_ptr<platform::ui::DataTemplate>());
  return p;
}
const DependencyProperty* TeaserControl::CloseCommandProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<platform::ICommand>, TeaserControl>(
      "CloseCommand", std::shared_ptr<platform::ICommand>());
  return p;
}
const DependencyProperty* TeaserControl::TapCommandProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<platform::ICommand>, TeaserControl>(
      "TapCommand", std::shared_ptr<platform::ICommand>());
  return p;
}
const DependencyProperty* TeaserControl::TitleProperty() {
  static auto p = DependencyProperty::Register<std::string, TeaserControl>("Title", std::string());
  return p;
}
const DependencyProperty* TeaserControl::BodyProperty() {
  static auto p = DependencyProperty::Register<std::string, TeaserControl>("Body", std::string());
  return p;
}

void TeaserControl::RunReported(const std::function<void()>& action) {
  try {
    action();
  } catch (...) {
    // A teaser's action never ends the application: its failure is reported and logged.
    platform::async::ReportUnhandledError(std::current_exception());
  }
}

void TeaserControl::SetCommands(std::function<void()> closeAction, std::function<void()> tapAction) {
  settled_ = false;  // a new showing
  closeAction_ = closeAction;
  std::weak_ptr<platform::ui::DependencyObject> weak = SharedFromThis();
  auto command = [weak](std::function<void()> action) {
    return std::make_shared<SimpleCommand<>>([weak, action] {
      auto self = std::static_pointer_cast<TeaserControl>(weak.lock());
      if (self && self->Settle()) self->ActionExecute(action);
    });
  };
  SetCloseCommand(command(std::move(closeAction)));
  SetTapCommand(command(std::move(tapAction)));
}

platform::async::Task<> TeaserControl::ShowAsync(std::string templateText, std::function<void()> tapAction,
                                                 std::function<void()> closeAction) {
  SetCommands(std::move(closeAction), std::move(tapAction));
  return ShowAsync(std::move(templateText));
}

platform::async::Task<> TeaserControl::ShowAsync(std::string resourceDictionaryContent) {
  if (platform::ui::markup::Trim(resourceDictionaryContent).empty()) co_return;
  if (auto refused = TeaserLimits::Refusal(Title(), Body(), resourceDictionaryContent)) {
    std::cerr << "tarvolin: a teaser is not shown: " << *refused << '\n';
    co_return;
  }
  std::shared_ptr<platform::ui::ResourceDictionary> dictionary;
  try {
    auto loaded = platform::ui::markup::XamlReader::Load(resourceDictionaryContent);
    if (auto read = std::any_cast<std::shared_ptr<platform::ui::ResourceDictionary>>(&loaded)) dictionary = *read;
  } catch (const std::exception&) {
    // A template that does not read shows nothing.
  }
  if (!dictionary) co_return;
  std::shared_ptr<platform::ui::DataTemplate> found;
  for (const auto& [key, value] : dictionary->Items()) {
    if (!platform::ui::markup::EqualsIgnoringCase(key, TeaserControlTemplateName)) continue;
    if (auto templ = std::any_cast<std::shared_ptr<platform::ui::DataTemplate>>(&value)) found = *templ;
    break;
  }
  if (!found) co_return;
  SetContentTemplate(found);
  auto self = std::static_pointer_cast<TeaserControl>(SharedFromThis());
  // The template binds to the control; the context is dropped again when the teaser is gone, so the
  // control does not keep itself alive.
  SetDataContext(std::any(std::static_pointer_cast<platform::ui::DependencyObject>(self)));
  if (!Present()) {
    SetDataContext(std::any());
    co_return;
  }
  // Keys typed while the template was being built are waiting now: they go to what had the focus, as
  // the person meant them, before the teaser comes up and takes the keyboard.
  if (auto dispatcher = platform::async::Dispatcher::ForCurrentThread()) {
    preparing_ = true;
    auto turn = dispatcher->RunAsync([] {});
    co_await turn;
    preparing_ = false;
    auto early = std::exchange(early_, Early::None);
    if (early != Early::None) {
      if (early == Early::Close && !std::exchange(settled_, true) && closeAction_) RunReported(closeAction_);
      SetDataContext(std::any());
      co_return;
    }
  }
  std::weak_ptr<platform::ui::DependencyObject> weak = self;
  auto showing = PopupExtensions::ShowInPopupAsync(self, [weak] {
    if (auto control = std::static_pointer_cast<TeaserControl>(weak.lock())) control->ClosedAction();
  });
  try {
    co_await showing;
  } catch (...) {
    SetDataContext(std::any());
    throw;
  }
  SetDataContext(std::any());
}

bool TeaserControl::Present() {
  auto panel = std::dynamic_pointer_cast<platform::ui::Panel>(Content());
  if (!panel) return false;
  std::shared_ptr<platform::ui::UIElement> tree;
  try {
    tree = ContentTemplate()->LoadContent();
  } catch (const std::exception&) {
    // A template whose elements cannot be built shows nothing.
    return false;
  }
  if (!tree) return false;
  panel->Children().Clear();
  panel->Children().Append(tree);
  return true;
}

bool TeaserControl::Settle() {
  if (settled_ || !PopupExtensions::IsShowing(*this)) return false;
  settled_ = true;
  return true;
}

void TeaserControl::Close() {
  if (preparing_) {
    if (early_ == Early::None) early_ = Early::Close;
    return;
  }
  // The command runs the close action only while this showing has not ended, and dismisses it.
  if (auto command = CloseCommand()) command->Execute(std::any());
  // Only this teaser's popup: never the next one's, should the queue have moved on.
  if (PopupExtensions::IsShowing(*this)) PopupExtensions::CloseOpenedPopup();
}

void TeaserControl::Hide() {
  if (preparing_) {
    if (early_ == Early::None) early_ = Early::Hide;
    return;
  }
  PopupExtensions::CloseOpenedPopup();
}

void TeaserControl::ActionExecute(const std::function<void()>& action) {
  PopupExtensions::CloseOpenedPopup();
  RunReported([&] {
    if (action) action();
  });
}

void TeaserControl::ClosedAction() { Closed.Invoke(std::any(this), platform::EventArgs::Empty()); }

}  // namespace tarvolin::services::promotion::display
