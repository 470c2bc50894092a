// The builder's dictionaries, styles and templates: a resource dictionary with its merged and theme
// dictionaries, a style with its setters, a setter's value, and a control, data or items-panel
// template kept as markup to be built on each use.
#include "platform/ui/markup/detail/XamlBuilder.h"

#include "platform/ui/Brush.h"
#include "platform/ui/ControlTemplate.h"
#include "platform/ui/DataTemplate.h"
#include "platform/ui/ItemsControl.h"
#include "platform/ui/markup/TextValues.h"

namespace tarvolin::platform::ui::markup::detail {

// Reads dictionary, style and template markup into objects, failing with a position on what it
// does not accept. BuildDictionary keeps its own scope on resources_ while it reads its children,
// so that they can look up what was placed before them, and extends a trail beside the dictionary.
// BuildStyle settles its target type before the setters, because BuildSetter finds properties
// through it and SetterValue converts to the property's type. BuildTemplate builds nothing from
// its content: it keeps the node with a copy of resources_, to be built on each use.
std::any Builder::BuildDictionary(pugi::xml_node node) {
  if (++objects_ > doc_->limits.MaxObjects)
    FailAt(node, "The markup creates more objects than the reader accepts.");
  auto dictionary = std::make_shared<ResourceDictionary>();
  std::shared_ptr<const ResourceTrail> trail;
  // The dictionary and the trail must grow together: a template that outlives the dictionary has
  // only the trail to search.
  auto merge = [&](const std::shared_ptr<ResourceDictionary>& merged) {
    dictionary->MergedDictionaries().push_back(merged);
    trail = ResourceTrail::Extend(std::move(trail), {}, {}, merged);
  };
  for (auto attribute : node.attributes()) {
    std::string_view name = attribute.name();
    if (name == "xmlns" || PrefixOf(name) == "xmlns") continue;
    if (!PrefixOf(name).empty()) {
      auto ns = NamespaceOf(node, PrefixOf(name));
      if (ns == kXamlNamespace && LocalOf(name) == "Key") continue;
      if (ns == kXamlNamespace && (LocalOf(name) == "Uid" || LocalOf(name) == "Class")) continue;
      if (ns == kCompatibilityNamespace || IsIgnorablePrefix(node, PrefixOf(name))) continue;
    }
    if (name == "Source") {
      std::string source = attribute.value();
      try {
        auto loaded = XamlReader::LoadFile(source);
        auto merged = std::any_cast<std::shared_ptr<ResourceDictionary>>(&loaded);
        if (!merged)
          FailAt(node, attribute, "The file " + source + " does not hold a resource dictionary.");
        merge(*merged);
      } catch (const XamlParseException&) {
        // A parse error already carries a line and column, perhaps in the loaded file, so it
        // passes unchanged. Other failures, such as a missing file, get the position of the Source
        // attribute.
        throw;
      } catch (const Exception& e) {
        FailAt(node, attribute, e.Message());
      }
      continue;
    }
    FailAt(node, attribute, "The resource dictionary has no member \"" + std::string(name) + "\".");
  }
  // An index rather than a reference: dictionaries nested in a child push scopes of their own on
  // resources_, which may move the vector's elements.
  auto scope = resources_.size();
  resources_.push_back(ResourceScope{{}, dictionary, trail});
  for (auto child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    std::string_view childName = child.name();
    if (LocalOf(childName) == "ResourceDictionary.MergedDictionaries") {
      for (auto item : child.children()) {
        if (item.type() != pugi::node_element) continue;
        auto value = BuildElement(item);
        auto merged = std::any_cast<std::shared_ptr<ResourceDictionary>>(&value);
        if (!merged) FailAt(item, "Only resource dictionaries can be merged.");
        merge(*merged);
        // The scope gets the longer trail before the next item is read. Templates read earlier
        // hold copies of the scope and keep their shorter trail, since trail nodes are never
        // changed.
        resources_[scope].trail = trail;
      }
      continue;
    }
    if (LocalOf(childName) == "ResourceDictionary.ThemeDictionaries") {
      for (auto item : child.children()) {
        if (item.type() != pugi::node_element) continue;
        auto value = BuildElement(item);
        auto theme = std::any_cast<std::shared_ptr<ResourceDictionary>>(&value);
        if (!theme) FailAt(item, "Only resource dictionaries can be theme dictionaries.");
        auto name = KeyOf(item, value);
        if (name.empty()) FailAt(item, "A theme dictionary needs an x:Key.");
        dictionary->ThemeDictionaries()[name] = *theme;
        // The dictionary itself holds one brush per key of the default theme, whose colour a
        // change of theme replaces: every element that took the brush shows the new colour.
        if (name != XamlResources::DefaultTheme) continue;
        // Only solid colour brushes are copied up; other entries of the default theme stay in the
        // theme dictionary alone.
        for (const auto& [key, item] : (*theme)->Items()) {
          auto brush = std::any_cast<std::shared_ptr<DependencyObject>>(&item);
          auto solid = brush ? std::dynamic_pointer_cast<SolidColorBrush>(*brush) : nullptr;
          if (!solid) continue;
          // A new brush, so that replacing its colour leaves the theme's own brush as it was read.
          // It is held as a pointer to DependencyObject because any_cast matches only the exact
          // held type, and casts such as the one above ask for that type.
          std::any live = std::shared_ptr<DependencyObject>(std::make_shared<SolidColorBrush>(solid->Color()));
          dictionary->Insert(key, live);
          trail = ResourceTrail::Extend(std::move(trail), key, std::move(live));
        }
        resources_[scope].trail = trail;
      }
      continue;
    }
    if (LocalOf(childName).find('.') != std::string_view::npos)
      FailAt(child, "The resource dictionary has no member \"" + std::string(childName) + "\".");
    auto value = BuildElement(child);
    auto key = KeyOf(child, value);
    if (key.empty()) FailAt(child, "A resource needs an x:Key.");
    dictionary->Insert(key, value);
    // Insert has to come first, as the move empties the value. The trail grows only once the child
    // is built: with A, B and C in order, a template at B keeps a trail that ends at A.
    trail = ResourceTrail::Extend(std::move(trail), key, std::move(value));
    resources_[scope].trail = trail;
  }
  resources_.pop_back();
  return std::any(dictionary);
}

// The attributes are read in full before the children, so the place of TargetType among them does
// not matter to the setters.
std::any Builder::BuildStyle(pugi::xml_node node) {
  if (++objects_ > doc_->limits.MaxObjects)
    FailAt(node, "The markup creates more objects than the reader accepts.");
  auto style = std::make_shared<Style>();
  const XamlType* target = nullptr;
  for (auto attribute : node.attributes()) {
    std::string_view name = attribute.name();
    if (name == "xmlns" || PrefixOf(name) == "xmlns") continue;
    if (!PrefixOf(name).empty() && NamespaceOf(node, PrefixOf(name)) == kXamlNamespace) {
      if (LocalOf(name) == "Key" || LocalOf(name) == "Uid") continue;
      FailAt(node, attribute, "The directive \"" + std::string(name) + "\" is not supported on a style.");
    }
    if (name == "TargetType") {
      target = &ResolveType(node, attribute.value(), attribute);
      style->TargetType = target->FullName;
    } else if (name == "BasedOn") {
      std::string text = attribute.value();
      if (!detail::IsMarkupExtension(text)) FailAt(node, attribute, "BasedOn takes {StaticResource key}.");
      auto value = NestedValue(node, attribute, text);
      // The cast matches only a value held as exactly a shared pointer to Style, so a key that
      // names a brush or a template fails here.
      auto base = std::any_cast<std::shared_ptr<Style>>(&value);
      if (!base) FailAt(node, attribute, "BasedOn does not name a style.");
      style->BasedOn = *base;
    } else {
      FailAt(node, attribute, "The style has no member \"" + std::string(name) + "\".");
    }
  }
  if (!target) FailAt(node, "A style needs a TargetType.");
  for (auto child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    std::string_view childName = child.name();
    // Setters may stand directly in the style or inside Style.Setters; both forms append to one
    // list in document order.
    if (LocalOf(childName) == "Style.Setters") {
      for (auto setter : child.children())
        if (setter.type() == pugi::node_element) style->Setters.push_back(BuildSetter(setter, *target));
      continue;
    }
    style->Setters.push_back(BuildSetter(child, *target));
  }
  return std::any(style);
}

Setter Builder::BuildSetter(pugi::xml_node node, const XamlType& target) {
  if (LocalOf(node.name()) != "Setter") FailAt(node, "A style holds only setters.");
  auto propertyAttribute = node.attribute("Property");
  if (!propertyAttribute) FailAt(node, "A setter needs a Property.");
  const XamlMember* member =
      FindMemberForAttribute(node, propertyAttribute, propertyAttribute.value(), target);
  // The setter stores the property and SetterValue needs its type, so a member without a
  // dependency property has to stop here.
  if (!member->Property) FailAt(node, propertyAttribute, "A setter only sets dependency properties.");
  Setter setter;
  setter.Property = member->Property;
  setter.Value = SetterValue(node, member->Property);
  return setter;
}

// Serves style setters and visual-state setters alike, which is why both Property and Target pass
// the check. A Value attribute wins; the Setter.Value element is read only without one.
std::any Builder::SetterValue(pugi::xml_node node, const DependencyProperty* property) {
  for (auto attribute : node.attributes()) {
    std::string_view name = attribute.name();
    if (name != "Value" && name != "Property" && name != "Target")
      FailAt(node, attribute, "The setter has no member \"" + std::string(name) + "\".");
  }
  if (auto valueAttribute = node.attribute("Value")) {
    std::string text = valueAttribute.value();
    std::any value;
    if (detail::IsMarkupExtension(text)) {
      auto extension = detail::ParseMarkupExtension(text);
      auto name = ResolveName(node, extension.Name);
      if (name.local == "Binding" || name.local == "TemplateBinding")
        FailAt(node, valueAttribute, "A setter's value cannot be a binding.");
      value = NestedValue(node, valueAttribute, text);
    } else {
      try {
        // A leading {} is an escape and is dropped: {}{0} is converted as the text {0}.
        value = ConvertFromText(text.rfind("{}", 0) == 0 ? text.substr(2) : text, property->ValueType());
      } catch (const Exception& e) {
        FailAt(
            node, valueAttribute,
            "The value \"" + text + "\" of \"" + property->Name() + "\" does not convert: " + e.Message());
      }
    }
    return ConvertForProperty(node, valueAttribute, property, value);
  }
  for (auto child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    if (LocalOf(child.name()) != "Setter.Value") FailAt(child, "A setter holds only <Setter.Value>.");
    // The first element or text decides the value, and what follows it is not read. Indentation
    // around an element does not get in the way, because Parse keeps whitespace-only text just
    // where it is a node's sole child.
    for (auto item : child.children()) {
      if (item.type() == pugi::node_element)
        return ConvertForProperty(item, {}, property, BuildElement(item));
      if (item.type() == pugi::node_pcdata) {
        try {
          return ConvertForProperty(child, {}, property,
                                    ConvertFromText(Trim(item.value()), property->ValueType()));
        } catch (const XamlParseException&) {
          throw;
        } catch (const Exception& e) {
          FailAt(child, e.Message());
        }
      }
    }
  }
  // An empty Setter.Value element ends here too.
  FailAt(node, "A setter needs a Value.");
}

// Checks only the outer shape; mistakes deeper in the content show when the template is built. An
// empty template is accepted and leaves the content a null node. The template counts as one object
// here, however much it holds.
std::any Builder::BuildTemplate(pugi::xml_node node, const std::string& kind) {
  if (++objects_ > doc_->limits.MaxObjects)
    FailAt(node, "The markup creates more objects than the reader accepts.");
  std::string targetType;
  for (auto attribute : node.attributes()) {
    std::string_view name = attribute.name();
    if (name == "xmlns" || PrefixOf(name) == "xmlns") continue;
    if (!PrefixOf(name).empty() && NamespaceOf(node, PrefixOf(name)) == kXamlNamespace &&
        (LocalOf(name) == "Key" || LocalOf(name) == "Uid" || LocalOf(name) == "DataType"))
      continue;
    if (name == "TargetType" && kind == "ControlTemplate") {
      targetType = ResolveType(node, attribute.value(), attribute).FullName;
      continue;
    }
    FailAt(node, attribute, "The template has no member \"" + std::string(name) + "\".");
  }
  pugi::xml_node content;
  for (auto child : node.children()) {
    if (child.type() == pugi::node_pcdata && !Trim(child.value()).empty())
      FailAt(node, "A template takes no text.");
    if (child.type() != pugi::node_element) continue;
    if (content) FailAt(child, "A template holds one root element.");
    content = child;
  }
  // The node is only a handle into the document, so the markup shares doc_ to keep it alive. The
  // scopes are copied because this builder pops its own while the template lives on.
  auto markup = std::make_shared<MarkupTemplate>(doc_, content, resources_);
  if (kind == "ControlTemplate") {
    // The function owns the markup through its captured pointer. The control passed in becomes the
    // templated parent; the other two kinds of template pass none.
    return std::any(std::make_shared<ControlTemplate>(
        [markup](Control& parent) { return markup->Build(&parent); }, targetType));
  }
  if (kind == "DataTemplate")
    return std::any(std::make_shared<DataTemplate>([markup] { return markup->Build(nullptr); }));
  // The check for a panel runs on each use, since the root exists only then. A null root is
  // returned as null and does not throw.
  return std::any(std::make_shared<ItemsPanelTemplate>([markup]() -> std::shared_ptr<Panel> {
    auto root = markup->Build(nullptr);
    auto panel = std::dynamic_pointer_cast<Panel>(root);
    if (root && !panel) throw InvalidOperationException("An items panel template must hold a panel.");
    return panel;
  }));
}

}  // namespace tarvolin::platform::ui::markup::detail
