// A control that shows one piece of content (Content, any value; elements travel as
// std::shared_ptr<DependencyObject>, which SetContent(element) takes care of). Without a template it
// presents the content itself; with one, the template decides where the content goes.
#pragma once

#include <any>
#include <memory>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/DataTemplate.h"

namespace tarvolin::platform::ui {

class ContentControl : public Control {
 public:
  ContentControl() = default;
  static const DependencyProperty* ContentProperty();
  static const DependencyProperty* ContentTemplateProperty();

  std::any Content() const { return GetValue(ContentProperty()); }
  void SetContent(const std::any& value) { SetValue(ContentProperty(), value); }
  void SetContent(const std::shared_ptr<UIElement>& element);
  void SetContent(const std::string& text) { SetValue(ContentProperty(), std::any(text)); }
  void SetContent(const char* text) { SetValue(ContentProperty(), std::any(std::string(text))); }
  /// The content as an element, or null.
  std::shared_ptr<UIElement> ContentElement() const;
  /// The content as text (strings and numbers), or "".
  std::string ContentText() const;
  std::shared_ptr<DataTemplate> ContentTemplate() const {
    return Get<std::shared_ptr<DataTemplate>>(ContentTemplateProperty());
  }
  void SetContentTemplate(std::shared_ptr<DataTemplate> value) {
    SetValue(ContentTemplateProperty(), std::any(std::move(value)));
  }
  /// Sets both at once, building what shows them once (item containers use this).
  void SetContentAndTemplate(const std::any& content, std::shared_ptr<DataTemplate> templ);

 protected:
  void OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) override;

 private:
  void RefreshPresented();
  std::shared_ptr<UIElement> presented_;
  bool deferRefresh_ = false;
};

}  // namespace tarvolin::platform::ui
