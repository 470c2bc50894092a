/*
 * Gives controls their shared properties and manages the tree built from their template. The first
 * measure calls ApplyTemplate, which builds the tree, indexes its named elements, attaches the
 * root and then calls OnApplyTemplate. Changing Template only discards that tree, and the next
 * measure builds the new one. templateRoot_ tells whether a tree exists, and templateParts_ is
 * filled and emptied along with it. A control that becomes disabled, by property or by command,
 * also gives up the focus.
 */
#include "platform/ui/Control.h"

#include <deque>

#include "platform/ui/Style.h"
#include "platform/ui/Window.h"

namespace tarvolin::platform::ui {

const DependencyProperty* Control::TemplateProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<ControlTemplate>, Control>(
      "Template", std::shared_ptr<ControlTemplate>(), PropertyEffects::AffectsMeasure);
  return p;
}
const DependencyProperty* Control::IsEnabledProperty() {
  static auto p =
      DependencyProperty::Register<bool, Control>("IsEnabled", true, PropertyEffects::AffectsRender);
  return p;
}
const DependencyProperty* Control::IsTabStopProperty() {
  // Registered without effects, like TabIndex: both bear on focus, not on size or drawing.
  static auto p = DependencyProperty::Register<bool, Control>("IsTabStop", true);
  return p;
}
const DependencyProperty* Control::TabIndexProperty() {
  static auto p = DependencyProperty::Register<int, Control>("TabIndex", 0);
  return p;
}
const DependencyProperty* Control::BackgroundProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<Brush>, Control>(
      "Background", std::shared_ptr<Brush>(), PropertyEffects::AffectsRender);
  return p;
}
const DependencyProperty* Control::ForegroundProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<Brush>, Control>(
      "Foreground", std::shared_ptr<Brush>(), PropertyEffects::AffectsRender);
  return p;
}
const DependencyProperty* Control::BorderBrushProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<Brush>, Control>(
      "BorderBrush", std::shared_ptr<Brush>(), PropertyEffects::AffectsRender);
  return p;
}
const DependencyProperty* Control::BorderThicknessProperty() {
  // Border thickness and padding take up room, so they affect measure, while the brushes above
  // affect only rendering.
  static auto p = DependencyProperty::Register<Thickness, Control>("BorderThickness", Thickness(),
                                                                   PropertyEffects::AffectsMeasure);
  return p;
}
const DependencyProperty* Control::PaddingProperty() {
  static auto p = DependencyProperty::Register<Thickness, Control>("Padding", Thickness(),
                                                                   PropertyEffects::AffectsMeasure);
  return p;
}
const DependencyProperty* Control::FontSizeProperty() {
  static auto p =
      DependencyProperty::Register<double, Control>("FontSize", 16.0, PropertyEffects::AffectsMeasure);
  return p;
}
const DependencyProperty* Control::HorizontalContentAlignmentProperty() {
  static auto p = DependencyProperty::Register<ui::HorizontalAlignment, Control>(
      "HorizontalContentAlignment", ui::HorizontalAlignment::Stretch, PropertyEffects::AffectsArrange);
  return p;
}
const DependencyProperty* Control::VerticalContentAlignmentProperty() {
  static auto p = DependencyProperty::Register<ui::VerticalAlignment, Control>(
      "VerticalContentAlignment", ui::VerticalAlignment::Stretch, PropertyEffects::AffectsArrange);
  return p;
}

void Control::SetDefaultStyleKey(const std::string& key) {
  defaultStyleKey_ = key;
  ApplyStyleLayer(Style::DefaultStyleFor(key), ValueLayer::ThemeStyle);
}

void Control::TemplateBind(DependencyObject& target, const DependencyProperty* targetProperty,
                           const DependencyProperty* property) {
  // The callback below runs only on later changes, so the present value is copied first. The tie
  // is one-way: setting the target's property doesn't change the control's.
  target.SetValue(targetProperty, GetValue(property));
  // Held weakly, so the callback doesn't keep a discarded template element alive.
  std::weak_ptr<DependencyObject> weak = target.SharedFromThis();
  // The callback needs its own registration number to remove itself, but that number exists only
  // once registration returns. The shared cell lets it be filled in afterwards.
  auto token = std::make_shared<std::int64_t>(0);
  *token = RegisterPropertyChangedCallback(property, [weak, targetProperty, token](DependencyObject& self,
                                                                                  const DependencyProperty* p) {
    // A target that has gone is noticed at the next change of the property, and the callback is
    // unregistered then.
    if (auto t = weak.lock()) t->SetValue(targetProperty, self.GetValue(p));
    else self.UnregisterPropertyChangedCallback(p, *token);
  });
}

// IsEnabled() also counts the command state, so a control whose IsEnabled property is true still
// can't take the focus while its command can't run. Only the control's own Visibility is looked
// at.
bool Control::IsFocusable() const {
  return IsEnabled() && IsTabStop() && Visibility() == ui::Visibility::Visible;
}

void Control::RemoveTemplateTree() {
  if (!templateRoot_) return;
  // The local pointer keeps the root alive through its removal, while the members are emptied
  // first, so code run by the removal finds no applied template.
  auto root = std::move(templateRoot_);
  templateRoot_.reset();
  templateParts_.clear();
  RemoveVisualChild(root.get());
}

bool Control::ApplyTemplate() {
  // Makes repeated calls cheap, since each measure makes one. If there is no template or it yields
  // no root, templateRoot_ stays null and the next measure tries again.
  if (templateRoot_) return false;
  auto templ = Template();
  if (!templ) return false;
  auto root = templ->LoadContent(*this);
  if (!root) return false;
  templateParts_.clear();
  // Walks the tree level by level from the root, and try_emplace keeps the first element found
  // under a name. With one "Icon" two levels down and another one level down, the nearer one
  // becomes the part.
  std::deque<UIElement*> queue{root.get()};
  while (!queue.empty()) {
    auto current = queue.front();
    queue.pop_front();
    if (auto element = dynamic_cast<FrameworkElement*>(current); element && !element->Name().empty())
      templateParts_.try_emplace(element->Name(), element->SharedFromThis());
    for (std::size_t i = 0; i < current->VisualChildrenCount(); ++i) queue.push_back(current->VisualChild(i).get());
  }
  // Set before OnApplyTemplate, so a call to ApplyTemplate from there returns false instead of
  // building a second tree.
  templateRoot_ = root;
  InsertVisualChild(0, root);
  OnApplyTemplate();
  return true;
}

std::shared_ptr<DependencyObject> Control::GetTemplateChild(const std::string& name) const {
  auto found = templateParts_.find(name);
  // The parts are weak references, so a part destroyed since the template was applied gives null,
  // just as an unknown name does.
  return found == templateParts_.end() ? nullptr : found->second.lock();
}

Size Control::MeasureOverride(Size availableSize) {
  // Comes before the base measure so that the template's tree is already a child when measuring
  // starts.
  ApplyTemplate();
  return FrameworkElement::MeasureOverride(availableSize);
}

void Control::OnPropertyChanged(const DependencyPropertyChangedEventArgs& args) {
  FrameworkElement::OnPropertyChanged(args);
  if (args.Property == TemplateProperty()) RemoveTemplateTree();
  if (args.Property == IsEnabledProperty() && !IsEnabled() && FocusState() != ui::FocusState::Unfocused) {
    // A disabled control gives up the focus, as the platform's controls do.
    if (auto window = OwningWindow()) window->SetFocusedElement(nullptr, ui::FocusState::Unfocused);
  }
}

// Kept apart from the property so the two don't overwrite each other: with the property true,
// IsEnabled() turns false while the command can't run and true again afterwards, but with the
// property false it stays false throughout.
void Control::SetDisabledByCommand(bool disabled) {
  if (disabled == disabledByCommand_) return;
  disabledByCommand_ = disabled;
  // No property changes here, so OnPropertyChanged doesn't run; the redraw and the loss of focus
  // have to be done by hand.
  InvalidateRender();
  if (disabled && FocusState() != ui::FocusState::Unfocused)
    if (auto window = OwningWindow()) window->SetFocusedElement(nullptr, ui::FocusState::Unfocused);
}

}  // namespace tarvolin::platform::ui
