// The base of controls: focus, enabled state, the common look properties, and templating. A control's
// visual tree comes from its Template (set directly or by a style); the default style is found by
// DefaultStyleKey among the registered default styles. The template is applied on the first layout
// pass or by ApplyTemplate(); OnApplyTemplate() then looks up the named parts.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/ui/Brush.h"
#include "platform/ui/ControlTemplate.h"
#include "platform/ui/FrameworkElement.h"

namespace tarvolin::platform::ui {

class Control : public FrameworkElement {
 public:
  static const DependencyProperty* TemplateProperty();
  static const DependencyProperty* IsEnabledProperty();
  static const DependencyProperty* IsTabStopProperty();
  static const DependencyProperty* TabIndexProperty();
  static const DependencyProperty* BackgroundProperty();
  static const DependencyProperty* ForegroundProperty();
  static const DependencyProperty* BorderBrushProperty();
  static const DependencyProperty* BorderThicknessProperty();
  static const DependencyProperty* PaddingProperty();
  static const DependencyProperty* FontSizeProperty();
  static const DependencyProperty* HorizontalContentAlignmentProperty();
  static const DependencyProperty* VerticalContentAlignmentProperty();

  std::shared_ptr<ControlTemplate> Template() const { return Get<std::shared_ptr<ControlTemplate>>(TemplateProperty()); }
  void SetTemplate(std::shared_ptr<ControlTemplate> value) { SetValue(TemplateProperty(), std::any(std::move(value))); }
  /// False when the property says so, or while the control's command can't run (a button's).
  bool IsEnabled() const { return Get<bool>(IsEnabledProperty()) && !disabledByCommand_; }
  void SetIsEnabled(bool value) { Set(IsEnabledProperty(), value); }
  bool IsTabStop() const { return Get<bool>(IsTabStopProperty()); }
  void SetIsTabStop(bool value) { Set(IsTabStopProperty(), value); }
  int TabIndex() const { return Get<int>(TabIndexProperty()); }
  void SetTabIndex(int value) { Set(TabIndexProperty(), value); }
  std::shared_ptr<Brush> Background() const { return Get<std::shared_ptr<Brush>>(BackgroundProperty()); }
  void SetBackground(std::shared_ptr<Brush> value) { SetValue(BackgroundProperty(), std::any(std::move(value))); }
  std::shared_ptr<Brush> Foreground() const { return Get<std::shared_ptr<Brush>>(ForegroundProperty()); }
  void SetForeground(std::shared_ptr<Brush> value) { SetValue(ForegroundProperty(), std::any(std::move(value))); }
  std::shared_ptr<Brush> BorderBrush() const { return Get<std::shared_ptr<Brush>>(BorderBrushProperty()); }
  void SetBorderBrush(std::shared_ptr<Brush> value) { SetValue(BorderBrushProperty(), std::any(std::move(value))); }
  Thickness BorderThickness() const { return Get<Thickness>(BorderThicknessProperty()); }
  void SetBorderThickness(Thickness value) { Set(BorderThicknessProperty(), value); }
  Thickness Padding() const { return Get<Thickness>(PaddingProperty()); }
  void SetPadding(Thickness value) { Set(PaddingProperty(), value); }
  double FontSize() const { return Get<double>(FontSizeProperty()); }
  void SetFontSize(double value) { Set(FontSizeProperty(), value); }

  /// Builds the visual tree from the template when it has not been built; true when it was built now.
  bool ApplyTemplate();
  /// The root of the applied template, or null.
  std::shared_ptr<UIElement> TemplateRoot() const { return templateRoot_; }

  /// Keeps `target`'s `targetProperty` equal to this control's `property`, as a template element shows
  /// a value of the control it belongs to. The tie ends with the target.
  void TemplateBind(DependencyObject& target, const DependencyProperty* targetProperty,
                    const DependencyProperty* property);

  const std::string& DefaultStyleKey() const { return defaultStyleKey_; }
  bool IsFocusable() const override;

 protected:
  /// Disables the control while its command can't run, as the platform's buttons do; the property
  /// keeps its own value for when the command can run again.
  void SetDisabledByCommand(bool disabled);

  Control() = default;
  /// Takes the default style registered under `key` (and re-applies it when registered later).
  void SetDefaultStyleKey(const std::string& key);
  /// Called after the template's tree was built; look up parts here.
  virtual void OnApplyTemplate() {}
  /// The named element of the applied template, or null.
  std::shared_ptr<DependencyObject> GetTemplateChild(const std::string& name) const;

  Size MeasureOverride(Size availableSize) override;
  void OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) override;

 private:
  void RemoveTemplateTree();

  std::string defaultStyleKey_;
  std::shared_ptr<UIElement> templateRoot_;
  std::map<std::string, std::weak_ptr<DependencyObject>> templateParts_;
  bool disabledByCommand_ = false;
};

}  // namespace tarvolin::platform::ui
