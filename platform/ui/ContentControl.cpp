/*
 * Turns a content value into an element and keeps that element as a visual child of whatever shows
 * it. ContentPresenter and ContentControl share one path: a change to the content or its template
 * reaches OnPropertyChanged, which asks ContentPresenter::Present for the element and swaps it for
 * the one remembered in presented_. Setting content and template together holds that path back
 * until both are in place. A ContentControl with a Template shows nothing itself and leaves the
 * content to the template. UserControl takes only elements and swaps them directly in its property
 * callback.
 */
#include "platform/ui/ContentControl.h"

#include <sstream>

#include "platform/ui/ContentPresenter.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/UserControl.h"

namespace tarvolin::platform::ui {

// --- ContentPresenter ---

const DependencyProperty* ContentPresenter::ContentProperty() {
  static auto p = DependencyProperty::Register<std::any, ContentPresenter>("Content", std::any(),
                                                                           PropertyEffects::AffectsMeasure);
  return p;
}
const DependencyProperty* ContentPresenter::ContentTemplateProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<DataTemplate>, ContentPresenter>(
      "ContentTemplate", std::shared_ptr<DataTemplate>(), PropertyEffects::AffectsMeasure);
  return p;
}

// any_cast matches exact types, so a float, an unsigned int or any other type not tried here gives
// "". Doubles use the stream's default six significant digits: 0.5 gives "0.5", 1234567.0 gives
// "1.23457e+06".
std::string ContentPresenter::TextOf(const std::any& content) {
  if (auto s = std::any_cast<std::string>(&content)) return *s;
  if (auto s = std::any_cast<const char*>(&content)) return *s ? *s : "";
  std::ostringstream text;
  if (auto v = std::any_cast<int>(&content)) text << *v;
  else if (auto v = std::any_cast<double>(&content)) text << *v;
  else if (auto v = std::any_cast<long long>(&content)) text << *v;
  else if (auto v = std::any_cast<bool>(&content)) text << (*v ? "True" : "False");
  return text.str();
}

std::shared_ptr<UIElement> ContentPresenter::Present(const std::any& content,
                                                     const std::shared_ptr<DataTemplate>& templ) {
  // An element wins even when a template is set. A dependency object that is not an element falls
  // through to the template or text.
  if (auto object = detail::AsDependencyObject(content))
    if (auto element = std::dynamic_pointer_cast<UIElement>(object)) return element;
  // Tested before the check for empty content, so a template builds its tree even when there is no
  // content, with an empty DataContext.
  if (templ) {
    auto tree = templ->LoadContent();
    if (auto element = std::dynamic_pointer_cast<FrameworkElement>(tree)) element->SetDataContext(content);
    return tree;
  }
  if (!content.has_value()) return nullptr;
  return std::make_shared<TextBlock>(TextOf(content));
}

namespace {

/// Runs `set` with `defer` raised, so the property changes inside it don't each refresh what is shown;
/// lowers it again however `set` ends.
template <typename Set>
void WithRefreshDeferred(bool& defer, Set&& set) {
  defer = true;
  try {
    set();
  } catch (...) {
    // Lowered before rethrowing; left raised, it would make the owner ignore every later content
    // change.
    defer = false;
    throw;
  }
  defer = false;
}

}  // namespace

void ContentPresenter::OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) {
  FrameworkElement::OnPropertyChanged(args);
  // The base class has already handled the change; only the rebuilding of the child is held back.
  if (deferRefresh_) return;
  if (args.Property == ContentProperty() || args.Property == ContentTemplateProperty()) Refresh();
}

void ContentPresenter::SetContentAndTemplate(const std::any& content, std::shared_ptr<DataTemplate> templ) {
  // Undeferred, the first setter would build a tree from the new template and the old content,
  // only for the second to replace it.
  WithRefreshDeferred(deferRefresh_, [&] {
    SetContentTemplate(std::move(templ));
    SetContent(content);
  });
  Refresh();
}

void ContentPresenter::Refresh() {
  auto next = Present(Content(), ContentTemplate());
  // Holds when the content is itself an element and only the template changed: the element then
  // stays in the tree untouched. Text gets a new TextBlock on each call, so it is always swapped.
  if (next == presented_) return;
  if (presented_) RemoveVisualChild(presented_.get());
  presented_ = next;
  if (next) InsertVisualChild(VisualChildrenCount(), next);
}

// --- ContentControl ---

const DependencyProperty* ContentControl::ContentProperty() {
  // A separate property from ContentPresenter's, despite the same name; a presenter inside a
  // template follows this one only once the two are tied.
  static auto p = DependencyProperty::Register<std::any, ContentControl>("Content", std::any(),
                                                                         PropertyEffects::AffectsMeasure);
  return p;
}
const DependencyProperty* ContentControl::ContentTemplateProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<DataTemplate>, ContentControl>(
      "ContentTemplate", std::shared_ptr<DataTemplate>(), PropertyEffects::AffectsMeasure);
  return p;
}

void ContentControl::SetContent(const std::shared_ptr<UIElement>& element) {
  // A null element is stored as an empty value, not as a null pointer inside a std::any, so
  // Present returns null for it instead of making an empty text block.
  SetValue(ContentProperty(), element ? std::any(std::shared_ptr<DependencyObject>(element)) : std::any());
}

std::shared_ptr<UIElement> ContentControl::ContentElement() const {
  return std::dynamic_pointer_cast<UIElement>(detail::AsDependencyObject(Content()));
}

std::string ContentControl::ContentText() const { return ContentPresenter::TextOf(Content()); }

void ContentControl::SetContentAndTemplate(const std::any& content, std::shared_ptr<DataTemplate> templ) {
  WithRefreshDeferred(deferRefresh_, [&] {
    SetContentTemplate(std::move(templ));
    SetContent(content);
  });
  RefreshPresented();
}

void ContentControl::OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) {
  // On a Template change the base call removes the old template's tree, so that tree is gone
  // before the content is presented directly again.
  Control::OnPropertyChanged(args);
  if (deferRefresh_) return;
  if (args.Property == ContentProperty() || args.Property == ContentTemplateProperty() ||
      args.Property == TemplateProperty())
    RefreshPresented();
}

void ContentControl::RefreshPresented() {
  // With a template, the template's presenter shows the content.
  auto next = Template() ? nullptr : ContentPresenter::Present(Content(), ContentTemplate());
  if (next == presented_) return;
  if (presented_) RemoveVisualChild(presented_.get());
  // Cleared before the insertion and set again after it, so if InsertVisualChild throws,
  // presented_ doesn't name an element that never became a child.
  presented_ = nullptr;
  if (next) {
    InsertVisualChild(VisualChildrenCount(), next);
    presented_ = next;
  }
}

// --- UserControl ---

const DependencyProperty* UserControl::ContentProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<UIElement>, UserControl>(
      "Content", std::shared_ptr<UIElement>(), PropertyEffects::AffectsMeasure,
      [](DependencyObject& d, const DependencyPropertyChangedEventArgs& e) {
        auto& control = static_cast<UserControl&>(d);
        // The old property value is the only record of the current child, so it is removed from
        // there before the new one is added; either may be null. The cast needs exactly
        // std::shared_ptr<UIElement>, and a std::any holding a pointer to a derived class would
        // throw.
        if (auto old = std::any_cast<std::shared_ptr<UIElement>>(e.OldValue))
          control.RemoveVisualChild(old.get());
        if (auto next = std::any_cast<std::shared_ptr<UIElement>>(e.NewValue))
          control.InsertVisualChild(control.VisualChildrenCount(), next);
      });
  return p;
}

}  // namespace tarvolin::platform::ui
