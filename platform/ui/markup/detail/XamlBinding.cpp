// The builder's markup extensions: {StaticResource} and {ThemeResource} looked up, {x:Null},
// {TemplateBinding}, and {Binding} with its members (path, mode, converter, element name, relative
// source, fallback and null values) made into a binding of the target property.
#include "platform/ui/markup/detail/XamlBuilder.h"

#include "platform/ui/markup/TextValues.h"
#include "platform/ui/markup/RelativeBinding.h"

namespace tarvolin::platform::ui::markup::detail {

// Chooses the handling by the resolved name, not the written one, so a prefix counts only through
// its namespace. Each branch either sets the member, hands over to a binding or ends in FailAt,
// which does not return.
void Builder::ApplyExtension(pugi::xml_node node, pugi::xml_attribute attribute, const std::any& object,
                             const XamlMember& member, const std::string& text) {
  detail::MarkupExtension extension;
  try {
    extension = detail::ParseMarkupExtension(text);
  } catch (const Exception& e) {
    // The parser knows nothing of the document, so its message is raised again here with the
    // attribute's position.
    FailAt(node, attribute, e.Message());
  }
  auto name = ResolveName(node, extension.Name);
  if (name.kind == TypeName::Kind::Xaml && name.local == "Null") {
    // An empty std::any stands for null; it goes through Assign like other values, so a setter
    // that refuses it is reported at the attribute.
    Assign(node, attribute, object, member, std::any());
    return;
  }
  if (name.kind == TypeName::Kind::Xaml && name.local == "Bind")
    FailAt(node, attribute, "Compiled bindings (x:Bind) are not supported; use {Binding}.");
  const auto& local = name.local;
  if (name.kind != TypeName::Kind::Presentation)
    FailAt(node, attribute, "The markup extension \"" + extension.Name + "\" is not known.");
  if (local == "StaticResource" || local == "ThemeResource") {
    // Both resource extensions take the same path: the key is looked up once, now, and the value
    // found is assigned.
    Assign(node, attribute, object, member,
           LookupResource(node, attribute, ResourceKey(node, attribute, extension)));
    return;
  }
  // The pointer form of any_cast gives null instead of throwing when the object is not held as a
  // DependencyObject. The binding branches below test for that.
  auto target = std::any_cast<std::shared_ptr<DependencyObject>>(&object);
  if (local == "TemplateBinding") {
    if (!target || !member.Property)
      FailAt(node, attribute, "{TemplateBinding} only sets dependency properties.");
    if (!templatedParent_)
      FailAt(node, attribute, "{TemplateBinding} is only allowed inside a control template.");
    if (extension.Positional.size() != 1)
      FailAt(node, attribute, "{TemplateBinding} takes one property name.");
    // The name is looked up on the control that owns the template, while member.Property belongs
    // to the element being built; TemplateBind then joins the two.
    auto source = FindPropertyOf(*templatedParent_, extension.Positional[0]);
    if (!source)
      FailAt(node, attribute, "The templated control has no property \"" + extension.Positional[0] + "\".");
    templatedParent_->TemplateBind(**target, member.Property, source);
    return;
  }
  if (local == "Binding") {
    if (!target || !member.Property) FailAt(node, attribute, "{Binding} only sets dependency properties.");
    ApplyBinding(node, attribute, **target, member.Property, extension);
    return;
  }
  FailAt(node, attribute, "The markup extension \"" + extension.Name + "\" is not known.");
}

// Accepts {StaticResource Name} and {StaticResource ResourceKey=Name} as the same request. Mixed
// forms, extra arguments and no argument at all are errors.
std::string Builder::ResourceKey(pugi::xml_node node, pugi::xml_attribute attribute,
                                 const detail::MarkupExtension& extension) {
  if (extension.Positional.size() == 1 && extension.Named.empty()) return extension.Positional[0];
  if (extension.Positional.empty() && extension.Named.size() == 1 &&
      extension.Named[0].first == "ResourceKey")
    return extension.Named[0].second;
  FailAt(node, attribute, "{" + extension.Name + "} takes one resource key.");
}

// Gives the value of a binding member. Plain text comes back as a std::string that the caller
// still has to convert, {x:Null} as an empty value, and a resource with whatever type it was
// stored as.
std::any Builder::NestedValue(pugi::xml_node node, pugi::xml_attribute attribute, const std::string& text) {
  if (!detail::IsMarkupExtension(text)) return std::any(text);
  auto nested = detail::ParseMarkupExtension(text);
  auto name = ResolveName(node, nested.Name);
  if (name.kind == TypeName::Kind::Xaml && name.local == "Null") return std::any();
  if (name.local == "StaticResource" || name.local == "ThemeResource")
    return LookupResource(node, attribute, ResourceKey(node, attribute, nested));
  FailAt(node, attribute, "The markup extension \"" + nested.Name + "\" is not allowed inside a binding.");
}

// Collects the members into a Binding first and picks the source afterwards, because the members
// may come in any order. The source is then a named element, the target itself, the templated
// parent, or none of these.
void Builder::ApplyBinding(pugi::xml_node node, pugi::xml_attribute attribute, DependencyObject& target,
                           const DependencyProperty* property, const detail::MarkupExtension& extension) {
  Binding binding;
  if (extension.Positional.size() > 1) FailAt(node, attribute, "{Binding} takes at most one path.");
  // A Path= member is read later, in the loop, and so replaces a positional path.
  if (!extension.Positional.empty()) binding.Path = extension.Positional[0];
  enum class Relative { None, Self, TemplatedParent } relative = Relative::None;
  std::string elementName;
  std::any targetNullValue;
  bool hasTargetNull = false;
  for (const auto& [key, value] : extension.Named) {
    if (key == "Path")
      binding.Path = value;
    else if (key == "Mode") {
      if (value == "OneWay")
        binding.Mode = BindingMode::OneWay;
      else if (value == "TwoWay")
        binding.Mode = BindingMode::TwoWay;
      else if (value == "OneTime")
        binding.Mode = BindingMode::OneTime;
      else
        FailAt(node, attribute, "The binding mode \"" + value + "\" is not known.");
    } else if (key == "Converter") {
      // The resource may be stored under another type, so it is cast to the converter interface
      // before any_cast, which needs the exact type.
      auto converter =
          CastValue(NestedValue(node, attribute, value), typeid(std::shared_ptr<IValueConverter>));
      auto typed = std::any_cast<std::shared_ptr<IValueConverter>>(&converter);
      if (!typed) FailAt(node, attribute, "The binding's converter is not a value converter.");
      binding.Converter = *typed;
    } else if (key == "ConverterParameter")
      binding.ConverterParameter = NestedValue(node, attribute, value);
    else if (key == "ConverterLanguage")
      binding.ConverterLanguage = value;
    else if (key == "ElementName")
      elementName = value;
    else if (key == "Source")
      binding.Source = NestedValue(node, attribute, value);
    else if (key == "FallbackValue")
      binding.FallbackValue =
          ConvertForProperty(node, attribute, property, NestedValue(node, attribute, value));
    else if (key == "TargetNullValue") {
      // Converted now to the target property's type, so that a bad value fails while the markup is
      // read and not when the source first turns null.
      targetNullValue = ConvertForProperty(node, attribute, property, NestedValue(node, attribute, value));
      // A flag of its own records that the member was given, so the decision does not rest on
      // whether the converted value is empty.
      hasTargetNull = true;
    } else if (key == "RelativeSource") {
      detail::MarkupExtension source;
      try {
        source = detail::ParseMarkupExtension(value);
      } catch (const Exception& e) {
        FailAt(node, attribute, e.Message());
      }
      // {RelativeSource Self} and {RelativeSource Mode=Self} mean the same. With neither form the
      // mode is empty and is rejected below as not supported.
      std::string mode = !source.Positional.empty() ? source.Positional[0]
                         : source.Find("Mode")      ? *source.Find("Mode")
                                                    : "";
      if (LocalOf(source.Name) != "RelativeSource")
        FailAt(node, attribute, "RelativeSource takes {RelativeSource ...}.");
      if (mode == "Self")
        relative = Relative::Self;
      else if (mode == "TemplatedParent")
        relative = Relative::TemplatedParent;
      else
        FailAt(node, attribute, "The relative source \"" + mode + "\" is not supported.");
    } else if (key == "UpdateSourceTrigger") {
      // Sources are always updated as the target changes.
    } else {
      FailAt(node, attribute, "The binding has no member \"" + key + "\".");
    }
  }
  // Done after the loop, since Converter may be written after TargetNullValue and the wrapper has
  // to enclose the final converter.
  if (hasTargetNull) binding.Converter = NullSubstitute(binding.Converter, targetNullValue);
  std::shared_ptr<DependencyObject> source;
  if (relative == Relative::Self) source = target.SharedFromThis();
  if (relative == Relative::TemplatedParent) {
    if (!templatedParent_)
      FailAt(node, attribute, "A templated-parent binding is only allowed inside a control template.");
    source = templatedParent_->SharedFromThis();
  }
  // ElementName is tested before the relative source, so it wins if both are given.
  if (!elementName.empty()) {
    // The named element may come later in the markup, when byName_ does not hold it yet, so the
    // lookup is queued. The binding and the name are copied into the entry, but the target is held
    // by reference and must still exist when the entry runs.
    deferred_.push_back([this, node, attribute, &target, property, binding, elementName] {
      auto found = byName_.find(elementName);
      auto element = found == byName_.end()
                         ? nullptr
                         : std::any_cast<std::shared_ptr<DependencyObject>>(&found->second);
      if (!element || !*element)
        FailAt(node, attribute, "No element named \"" + elementName + "\" is in this name scope.");
      BindElement(node, attribute, target, property, *element, binding);
    });
    return;
  }
  if (source) {
    BindElement(node, attribute, target, property, source, binding);
    return;
  }
  // With no element as source, the target gets the binding as collected, including any Source
  // value.
  target.SetBinding(property, binding);
}

// Shared by the direct and the deferred path, so that an ArgumentException from BindToElement is
// reported at the attribute in both.
void Builder::BindElement(pugi::xml_node node, pugi::xml_attribute attribute, DependencyObject& target,
                          const DependencyProperty* property, const std::shared_ptr<DependencyObject>& source,
                          const Binding& binding) {
  try {
    BindToElement(target, property, source, binding);
  } catch (const ArgumentException& e) {
    FailAt(node, attribute, e.Message());
  }
}

// Casts the value to the property's type and then lets the property coerce it. Both steps are
// inside the try, so a failure of either one carries the attribute's position.
std::any Builder::ConvertForProperty(pugi::xml_node node, pugi::xml_attribute attribute,
                                     const DependencyProperty* property, const std::any& value) {
  try {
    return property->Coerce(CastValue(value, property->ValueType()));
  } catch (const Exception& e) {
    FailAt(node, attribute, e.Message());
  }
}

// Wraps a converter, or none, so that a null source value shows as whenNull. With
// TargetNullValue=None on a string property, an empty value gives "None", while "abc" goes to the
// inner converter or passes unchanged if there is none.
std::shared_ptr<IValueConverter> Builder::NullSubstitute(std::shared_ptr<IValueConverter> inner,
                                                         std::any whenNull) {
  class Substitute : public IValueConverter {
   public:
    Substitute(std::shared_ptr<IValueConverter> inner, std::any whenNull)
        : inner_(std::move(inner)), whenNull_(std::move(whenNull)) {}
    std::any Convert(const std::any& value, std::type_index type, const std::any& parameter,
                     const std::string& language) override {
      // Tested before the inner converter runs, so that converter does not see null on the way to
      // the target.
      if (!value.has_value()) return whenNull_;
      return inner_ ? inner_->Convert(value, type, parameter, language) : value;
    }
    std::any ConvertBack(const std::any& value, std::type_index type, const std::any& parameter,
                         const std::string& language) override {
      // The way back has no substitution: the text shown for null is passed on as an ordinary
      // value and not turned into null again.
      return inner_ ? inner_->ConvertBack(value, type, parameter, language) : value;
    }

   private:
    std::shared_ptr<IValueConverter> inner_;
    std::any whenNull_;
  };
  return std::make_shared<Substitute>(std::move(inner), std::move(whenNull));
}

}  // namespace tarvolin::platform::ui::markup::detail
