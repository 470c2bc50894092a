// Shows one piece of content: an element as itself, any other value through ContentTemplate (with the
// value as DataContext), or as text. Content controls use the same rule; templates place a presenter
// where the content goes and tie it to the control with Control::TemplateBind.
#pragma once

#include <any>
#include <memory>

#include "platform/ui/DataTemplate.h"
#include "platform/ui/FrameworkElement.h"

namespace tarvolin::platform::ui {

class ContentPresenter : public FrameworkElement {
 public:
  static const DependencyProperty* ContentProperty();
  static const DependencyProperty* ContentTemplateProperty();

  std::any Content() const { return GetValue(ContentProperty()); }
  void SetContent(const std::any& value) { SetValue(ContentProperty(), value); }
  std::shared_ptr<DataTemplate> ContentTemplate() const {
    return Get<std::shared_ptr<DataTemplate>>(ContentTemplateProperty());
  }
  void SetContentTemplate(std::shared_ptr<DataTemplate> value) {
    SetValue(ContentTemplateProperty(), std::any(std::move(value)));
  }

  /// Sets both at once, building what shows them once (item containers use this).
  void SetContentAndTemplate(const std::any& content, std::shared_ptr<DataTemplate> templ);

  /// The element that shows `content`: the content itself when it is an element, else the template's
  /// tree (with `content` as DataContext), else a text block with the content's text; null for nothing.
  static std::shared_ptr<UIElement> Present(const std::any& content, const std::shared_ptr<DataTemplate>& templ);
  /// The text form of simple content values (strings and numbers); empty for others.
  static std::string TextOf(const std::any& content);

 protected:
  void OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) override;

 private:
  void Refresh();
  std::shared_ptr<UIElement> presented_;
  bool deferRefresh_ = false;
};

}  // namespace tarvolin::platform::ui
