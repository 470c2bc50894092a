// Internal to the markup reader: the builder that turns a parsed document into objects, and what it
// works with (the resource scopes a lookup passes through, the names of types, a template's kept
// markup). One Builder reads one name scope: a document, or one use of a template. Its work is kept
// in files by concern: elements, members and children (XamlBuilder.cpp); markup extensions and
// bindings (XamlBinding.cpp); dictionaries, styles and templates (XamlStyles.cpp); storyboard
// targets and visual-state setters, resolved at the end of the name scope (XamlVisualStates.cpp).
// UI thread.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/Binding.h"
#include "platform/ui/Control.h"
#include "platform/ui/FrameworkElement.h"
#include "platform/ui/ResourceDictionary.h"
#include "platform/ui/Style.h"
#include "platform/ui/VisualState.h"
#include "platform/ui/markup/XamlReader.h"
#include "platform/ui/markup/XamlTypeRegistry.h"
#include "platform/ui/markup/detail/MarkupExtension.h"
#include "platform/ui/markup/detail/XamlDocument.h"

namespace tarvolin::platform::ui::markup::detail {

inline constexpr const char* kPresentationNamespace =
    "http://schemas.microsoft.com/winfx/2006/xaml/presentation";
inline constexpr const char* kXamlNamespace =
    "http://schemas.microsoft.com/winfx/2006/xaml";
inline constexpr const char* kCompatibilityNamespace =
    "http://schemas.openxmlformats.org/markup-compatibility/2006";

/// What a dictionary being read held so far, newest first: an entry, or a dictionary it merged.
struct ResourceTrail {
  std::string key;
  std::any value;
  std::shared_ptr<ResourceDictionary> merged;
  std::shared_ptr<const ResourceTrail> previous;

  static std::shared_ptr<const ResourceTrail> Extend(std::shared_ptr<const ResourceTrail> trail,
                                                     std::string key, std::any value,
                                                     std::shared_ptr<ResourceDictionary> merged = nullptr) {
    return std::make_shared<const ResourceTrail>(
        ResourceTrail{std::move(key), std::move(value), std::move(merged), std::move(trail)});
  }
  /// Looks `key` up as the dictionary did at this point: its own entries, then the merged ones, the
  /// last merged first.
  static const std::any* Find(const ResourceTrail* trail, const std::string& key) {
    for (auto t = trail; t; t = t->previous.get())
      if (!t->merged && t->key == key) return &t->value;
    for (auto t = trail; t; t = t->previous.get())
      if (t->merged)
        if (auto value = t->merged->Find(key)) return value;
    return nullptr;
  }
};

/// Where a lookup finds resources: an element's dictionary or a dictionary being read. A template
/// keeps the scopes it was read in and is itself kept in one of them, so both are held weakly: a
/// strong link would make the element or dictionary own itself. A dictionary's scope also keeps the
/// trail of what the dictionary held before the template, which never includes the template itself:
/// a template taken out of a dictionary that is then dropped still finds the resources before it.
struct ResourceScope {
  std::weak_ptr<DependencyObject> element;
  std::weak_ptr<ResourceDictionary> dictionary;
  std::shared_ptr<const ResourceTrail> trail;
  // A component's root has no owner while it is built; what reaches it through this scope (its
  // templates) lives inside it.
  FrameworkElement* unownedElement = nullptr;
  /// The value of `key` in this scope, or null; it lives as long as the scope's owner.
  const std::any* Find(const std::string& key) const {
    if (auto d = dictionary.lock()) return d->Find(key);
    if (trail) return ResourceTrail::Find(trail.get(), key);
    if (unownedElement) return unownedElement->Resources().Find(key);
    if (auto e = std::dynamic_pointer_cast<FrameworkElement>(element.lock())) return e->Resources().Find(key);
    return nullptr;
  }
};

/// A qualified name resolved against the namespaces in scope.
struct TypeName {
  enum class Kind { Presentation, Xaml, Using, Unknown } kind = Kind::Unknown;
  std::string fullName;  // the registered name for Presentation and Using
  std::string local;
};

inline std::string_view PrefixOf(std::string_view qualified) {
  auto colon = qualified.find(':');
  return colon == std::string_view::npos ? std::string_view() : qualified.substr(0, colon);
}
inline std::string_view LocalOf(std::string_view qualified) {
  auto colon = qualified.find(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

class Builder;

/// A template's markup: kept parsed, built into a fresh tree on every use.
class MarkupTemplate : public std::enable_shared_from_this<MarkupTemplate> {
 public:
  MarkupTemplate(std::shared_ptr<const Document> doc, pugi::xml_node content,
                 std::vector<ResourceScope> resources)
      : doc_(std::move(doc)), content_(content), resources_(std::move(resources)) {}
  std::shared_ptr<UIElement> Build(Control* templatedParent) const;

 private:
  std::shared_ptr<const Document> doc_;
  pugi::xml_node content_;
  std::vector<ResourceScope> resources_;
};

class Builder {
 public:
  Builder(std::shared_ptr<const Document> doc, std::vector<ResourceScope> resources = {},
          Control* templatedParent = nullptr)
      : doc_(std::move(doc)), resources_(std::move(resources)), templatedParent_(templatedParent) {}

  /// Builds the document's root element; into `existing` when given (a component).
  std::any BuildRoot(pugi::xml_node node, const std::any& existing);
  void Connect(IComponentConnector* connector);

 private:
  // --- positions and errors ---
  [[noreturn]] void FailAt(pugi::xml_node node, const std::string& reason) const;
  [[noreturn]] void FailAt(pugi::xml_node node, pugi::xml_attribute attribute,
                           const std::string& reason) const;

  // --- namespaces ---
  std::string NamespaceOf(pugi::xml_node node, std::string_view prefix) const;
  bool IsIgnorablePrefix(pugi::xml_node node, std::string_view prefix) const;
  TypeName ResolveName(pugi::xml_node node, std::string_view qualified) const;
  const XamlType& ResolveType(pugi::xml_node node, std::string_view qualified,
                              pugi::xml_attribute at = {}) const;

  // --- resources ---
  const std::any* FindResource(const std::string& key) const;
  std::any LookupResource(pugi::xml_node node, pugi::xml_attribute at, const std::string& key) const;

  // --- elements ---
  std::any Create(pugi::xml_node node, const XamlType& type);
  std::any BuildElement(pugi::xml_node node, const std::any& existing = {});
  std::any BuildXamlElement(pugi::xml_node node, const std::string& local);

  /// Handles one attribute; true when it set the element's style.
  bool ApplyAttribute(pugi::xml_node node, pugi::xml_attribute attribute, const std::any& object,
                      const XamlType& type);
  const XamlMember* FindMemberForAttribute(pugi::xml_node node, pugi::xml_attribute attribute,
                                           std::string_view qualified, const XamlType& type);
  void ApplyDirective(pugi::xml_node node, pugi::xml_attribute attribute, const std::string& name,
                      const std::any& object);
  void SetName(pugi::xml_node node, pugi::xml_attribute attribute, const std::any& object,
               const std::string& name);
  void ApplyImplicitStyle(FrameworkElement& element, const XamlType& type);

  // --- members ---
  void SetMember(pugi::xml_node node, pugi::xml_attribute attribute, const std::any& object,
                 const XamlMember& member, const std::string& text);
  void Assign(pugi::xml_node node, pugi::xml_attribute attribute, const std::any& object,
              const XamlMember& member, const std::any& value);
  void ApplyExtension(pugi::xml_node node, pugi::xml_attribute attribute, const std::any& object,
                      const XamlMember& member, const std::string& text);
  std::string ResourceKey(pugi::xml_node node, pugi::xml_attribute attribute,
                          const detail::MarkupExtension& extension);

  /// The value of a nested extension or text inside a binding.
  std::any NestedValue(pugi::xml_node node, pugi::xml_attribute attribute, const std::string& text);
  void ApplyBinding(pugi::xml_node node, pugi::xml_attribute attribute, DependencyObject& target,
                    const DependencyProperty* property, const detail::MarkupExtension& extension);
  void BindElement(pugi::xml_node node, pugi::xml_attribute attribute, DependencyObject& target,
                   const DependencyProperty* property, const std::shared_ptr<DependencyObject>& source,
                   const Binding& binding);
  std::any ConvertForProperty(pugi::xml_node node, pugi::xml_attribute attribute,
                              const DependencyProperty* property, const std::any& value);
  static std::shared_ptr<IValueConverter> NullSubstitute(std::shared_ptr<IValueConverter> inner,
                                                         std::any whenNull);

  // --- children ---
  void BuildChildren(pugi::xml_node node, const std::any& object, const XamlType& type);
  bool IsA(pugi::xml_node node, const char* fullName) const;
  static std::string NormalizeText(const std::string& text);
  void AddItem(pugi::xml_node node, const std::any& object, const XamlType& type, const std::any& value);
  void AddKeyed(pugi::xml_node node, const std::any& object, const XamlType& type, const std::any& value);
  std::string KeyOf(pugi::xml_node node, const std::any& value) const;
  void BuildPropertyElement(pugi::xml_node node, const std::any& object, const XamlType& type,
                            std::string_view qualified);
  void BuildElementResources(pugi::xml_node node, const std::any& object);

  // --- dictionaries, styles, templates ---
  std::any BuildDictionary(pugi::xml_node node);
  std::any BuildStyle(pugi::xml_node node);
  Setter BuildSetter(pugi::xml_node node, const XamlType& target);

  /// The value of a setter (style or visual state): the Value attribute or the <Setter.Value> element.
  std::any SetterValue(pugi::xml_node node, const DependencyProperty* property);
  std::any BuildTemplate(pugi::xml_node node, const std::string& kind);

  // --- the end of a name scope ---
  void Finish();

  struct PendingTargetProperty {
    pugi::xml_node node;
    pugi::xml_attribute attribute;
    std::any timeline;
    std::string path;
  };
  std::shared_ptr<DependencyObject> Named(const std::string& name) const;

  /// Resolves "(Owner.Property)" or "Property", and a chain "(A.B).(C.D)" through the values it passes.
  std::pair<std::shared_ptr<DependencyObject>, const DependencyProperty*> ResolvePropertyPath(
      pugi::xml_node node, pugi::xml_attribute attribute, std::shared_ptr<DependencyObject> target,
      const std::string& path);
  void ResolveTargetProperty(const PendingTargetProperty& entry);

 public:
  // Visual-state setters ("Target" = "Name.Property") become key frames of the state's storyboard.
  struct PendingStateSetter {
    pugi::xml_node node;
    std::shared_ptr<VisualState> state;
  };
  void AddStateSetter(pugi::xml_node node, const std::shared_ptr<VisualState>& state);

 private:
  void ResolveStateSetter(const PendingStateSetter& pending);
  std::shared_ptr<const Document> doc_;
  std::vector<ResourceScope> resources_;
  Control* templatedParent_;
  int depth_ = 0;
  std::size_t objects_ = 0;
  std::map<std::string, std::any> byName_;
  std::vector<std::pair<std::string, std::any>> named_;
  std::vector<std::function<void()>> deferred_;
  std::vector<PendingTargetProperty> targetProperties_;
  std::vector<PendingStateSetter> stateSetters_;
  std::vector<std::shared_ptr<FrameworkElement>> statesHosts_;
  std::vector<std::shared_ptr<DependencyObject>> keepAlive_;
};

}  // namespace tarvolin::platform::ui::markup::detail
