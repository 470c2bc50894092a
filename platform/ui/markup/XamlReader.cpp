#include "platform/ui/markup/XamlReader.h"

#include <fstream>
#include <map>
#include <mutex>
#include <pugixml.hpp>
#include <sstream>

#include "platform/core/TypeName.h"
#include "platform/storage/AppDataPaths.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Control.h"
#include "platform/ui/ControlTemplate.h"
#include "platform/ui/DataTemplate.h"
#include "platform/ui/FrameworkElement.h"
#include "platform/ui/ItemsControl.h"
#include "platform/ui/ObjectAnimationUsingKeyFrames.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Style.h"
#include "platform/ui/VisualState.h"
#include "platform/ui/VisualStateGroup.h"
#include "platform/ui/VisualStateManager.h"
#include "platform/ui/markup/AdaptiveTrigger.h"
#include "platform/ui/markup/RelativeBinding.h"
#include "platform/ui/markup/TextValues.h"
#include "platform/ui/markup/XamlTypeRegistry.h"
#include "platform/ui/markup/detail/MarkupExtension.h"

namespace tarvolin::platform::ui::markup {

void RegisterPlatformXamlTypes();

namespace {

constexpr const char* kPresentationNamespace = "http://schemas.microsoft.com/winfx/2006/xaml/presentation";
constexpr const char* kXamlNamespace = "http://schemas.microsoft.com/winfx/2006/xaml";
constexpr const char* kCompatibilityNamespace = "http://schemas.openxmlformats.org/markup-compatibility/2006";
constexpr const char* kPackagePrefix = "ms-appx:///";

/// One parsed markup text: the XML, and what turns offsets into lines and columns.
struct Document {
  pugi::xml_document xml;
  std::string source;
  std::vector<std::size_t> lineStarts;
  const char* bufferStart = nullptr;
  XamlLimits limits;

  std::pair<int, int> PositionOf(std::ptrdiff_t offset) const {
    if (offset < 0) return {1, 1};
    auto line = std::upper_bound(lineStarts.begin(), lineStarts.end(), static_cast<std::size_t>(offset));
    std::size_t index = static_cast<std::size_t>(line - lineStarts.begin()) - 1;
    return {static_cast<int>(index + 1),
            static_cast<int>(static_cast<std::size_t>(offset) - lineStarts[index] + 1)};
  }
  std::pair<int, int> PositionOf(pugi::xml_node node) const { return PositionOf(node.offset_debug()); }
  std::pair<int, int> PositionOf(pugi::xml_node node, pugi::xml_attribute attribute) const {
    if (bufferStart) {
      auto offset = attribute.name() - bufferStart;
      if (offset >= 0 && static_cast<std::size_t>(offset) < (lineStarts.empty() ? 0 : textLength))
        return PositionOf(offset);
    }
    return PositionOf(node);
  }
  std::size_t textLength = 0;
};

[[noreturn]] void Fail(const Document& doc, std::pair<int, int> at, const std::string& reason) {
  throw XamlParseException(reason, at.first, at.second, doc.source);
}

std::shared_ptr<Document> Parse(const std::string& text, const std::string& source, XamlLimits limits = {}) {
  auto doc = std::make_shared<Document>();
  doc->source = source;
  doc->limits = limits;
  doc->textLength = text.size();
  doc->lineStarts.push_back(0);
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') doc->lineStarts.push_back(i + 1);
  if (text.size() > limits.MaxTextLength) Fail(*doc, {1, 1}, "The markup is longer than the reader accepts.");
  // Without parse_eol the buffer keeps its offsets, so names found in it point at their own place.
  auto result = doc->xml.load_buffer(text.data(), text.size(),
                                     (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_ws_pcdata_single,
                                     pugi::encoding_utf8);
  if (!result)
    Fail(*doc, doc->PositionOf(result.offset),
         std::string("The markup is not well-formed: ") + result.description());
  auto root = doc->xml.document_element();
  if (!root) Fail(*doc, {1, 1}, "The markup has no root element.");
  doc->bufferStart = root.name() - root.offset_debug();
  return doc;
}

std::string ReadPackageText(const std::string& uri) {
  auto path = XamlReader::PackagePath(uri);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FileNotFoundException("The markup file " + uri + " was not found.");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct DocumentCache {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<const Document>> documents;
};
DocumentCache& TheCache() {
  static DocumentCache cache;
  return cache;
}

/// A package file, parsed once per process.
std::shared_ptr<const Document> PackageDocument(const std::string& uri) {
  auto& cache = TheCache();
  {
    std::lock_guard lock(cache.mutex);
    auto found = cache.documents.find(uri);
    if (found != cache.documents.end()) return found->second;
  }
  auto doc = Parse(ReadPackageText(uri), uri);
  std::lock_guard lock(cache.mutex);
  cache.documents[uri] = doc;
  return doc;
}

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

std::string_view PrefixOf(std::string_view qualified) {
  auto colon = qualified.find(':');
  return colon == std::string_view::npos ? std::string_view() : qualified.substr(0, colon);
}
std::string_view LocalOf(std::string_view qualified) {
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
  std::any BuildRoot(pugi::xml_node node, const std::any& existing) {
    auto value = BuildElement(node, existing);
    Finish();
    return value;
  }

  void Connect(IComponentConnector* connector) {
    if (!connector) return;
    int id = 0;
    for (auto& [name, object] : named_) connector->Connect(++id, object);
  }

 private:
  // --- positions and errors ---
  [[noreturn]] void FailAt(pugi::xml_node node, const std::string& reason) const {
    Fail(*doc_, doc_->PositionOf(node), reason);
  }
  [[noreturn]] void FailAt(pugi::xml_node node, pugi::xml_attribute attribute,
                           const std::string& reason) const {
    Fail(*doc_, doc_->PositionOf(node, attribute), reason);
  }

  // --- namespaces ---
  std::string NamespaceOf(pugi::xml_node node, std::string_view prefix) const {
    std::string attributeName = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
    for (auto n = node; n && n.type() == pugi::node_element; n = n.parent()) {
      if (auto a = n.attribute(attributeName.c_str())) return a.value();
    }
    if (prefix == "xml") return "xml";
    return {};
  }

  bool IsIgnorablePrefix(pugi::xml_node node, std::string_view prefix) const {
    for (auto n = node; n && n.type() == pugi::node_element; n = n.parent()) {
      for (auto a : n.attributes()) {
        std::string_view name = a.name();
        if (LocalOf(name) != "Ignorable" || PrefixOf(name).empty()) continue;
        if (NamespaceOf(n, PrefixOf(name)) != kCompatibilityNamespace) continue;
        std::istringstream list(a.value());
        std::string item;
        while (list >> item)
          if (item == prefix) return true;
      }
    }
    return false;
  }

  TypeName ResolveName(pugi::xml_node node, std::string_view qualified) const {
    TypeName result;
    auto prefix = PrefixOf(qualified);
    result.local = std::string(LocalOf(qualified));
    auto ns = NamespaceOf(node, prefix);
    if (ns == kPresentationNamespace || (ns.empty() && prefix.empty())) {
      result.kind = TypeName::Kind::Presentation;
      result.fullName = result.local;
    } else if (ns == kXamlNamespace) {
      result.kind = TypeName::Kind::Xaml;
    } else if (ns.rfind("using:", 0) == 0 && ns.size() > 6) {
      result.kind = TypeName::Kind::Using;
      result.fullName = ns.substr(6) + "." + result.local;
    } else if (ns.empty()) {
      FailAt(node, "The prefix \"" + std::string(prefix) + "\" is not declared.");
    }
    return result;
  }

  const XamlType& ResolveType(pugi::xml_node node, std::string_view qualified,
                              pugi::xml_attribute at = {}) const {
    auto name = ResolveName(node, qualified);
    const XamlType* type = nullptr;
    if (name.kind == TypeName::Kind::Presentation || name.kind == TypeName::Kind::Using)
      type = XamlTypeRegistry::Find(name.fullName);
    if (!type) {
      std::string reason = "The type \"" + std::string(qualified) + "\" is not known.";
      if (at) FailAt(node, at, reason);
      FailAt(node, reason);
    }
    return *type;
  }

  // --- resources ---
  const std::any* FindResource(const std::string& key) const {
    for (auto scope = resources_.rbegin(); scope != resources_.rend(); ++scope)
      if (auto value = scope->Find(key)) return value;
    return XamlResources::Find(key);
  }

  std::any LookupResource(pugi::xml_node node, pugi::xml_attribute at, const std::string& key) const {
    if (auto value = FindResource(key)) return *value;
    FailAt(node, at, "The resource \"" + key + "\" was not found.");
  }

  // --- elements ---
  std::any Create(pugi::xml_node node, const XamlType& type) {
    if (++objects_ > doc_->limits.MaxObjects)
      FailAt(node, "The markup creates more objects than the reader accepts.");
    if (!type.Create) FailAt(node, "The type \"" + type.FullName + "\" cannot be created from markup.");
    return type.Create();
  }

  std::any BuildElement(pugi::xml_node node, const std::any& existing = {}) {
    if (++depth_ > doc_->limits.MaxDepth)
      FailAt(node, "The markup is nested deeper than the reader accepts.");
    struct DepthGuard {
      int& depth;
      ~DepthGuard() { --depth; }
    } guard{depth_};

    std::string_view qualified = node.name();
    if (qualified.find('.') != std::string_view::npos)
      FailAt(node, "The property element \"" + std::string(qualified) +
                       "\" is not inside an element it applies to.");
    auto name = ResolveName(node, qualified);
    if (name.kind == TypeName::Kind::Xaml) return BuildXamlElement(node, name.local);
    const auto& type = ResolveType(node, qualified);
    const auto& full = type.FullName;
    if (full == "Style") return BuildStyle(node);
    if (full == "ControlTemplate" || full == "DataTemplate" || full == "ItemsPanelTemplate")
      return BuildTemplate(node, full);
    if (full == "ResourceDictionary") return BuildDictionary(node);

    std::any object = existing;
    if (!object.has_value())
      object = Create(node, type);
    else if (type.IsInstance && !type.IsInstance(object))
      FailAt(node, "The root element \"" + full + "\" does not match the class it is loaded into.");
    auto element = std::any_cast<std::shared_ptr<DependencyObject>>(&object);
    auto frameworkElement = element ? std::dynamic_pointer_cast<FrameworkElement>(*element) : nullptr;

    bool styled = false;
    for (auto attribute : node.attributes()) styled = ApplyAttribute(node, attribute, object, type) || styled;
    if (frameworkElement && !styled) ApplyImplicitStyle(*frameworkElement, type);

    if (frameworkElement)
      resources_.push_back(
          ResourceScope{*element, {}, nullptr, element->use_count() == 0 ? frameworkElement.get() : nullptr});
    BuildChildren(node, object, type);
    if (frameworkElement) {
      resources_.pop_back();
      if (frameworkElement->Get<std::shared_ptr<std::vector<std::shared_ptr<VisualStateGroup>>>>(
              VisualStateManager::VisualStateGroupsProperty()))
        statesHosts_.push_back(frameworkElement);
    }
    return object;
  }

  std::any BuildXamlElement(pugi::xml_node node, const std::string& local) {
    std::string text = node.text().get();
    static const std::map<std::string, std::type_index> kinds{{"String", typeid(std::string)},
                                                              {"Double", typeid(double)},
                                                              {"Int32", typeid(int)},
                                                              {"Boolean", typeid(bool)}};
    if (local == "Null") return std::any();
    auto kind = kinds.find(local);
    if (kind == kinds.end()) FailAt(node, "The element \"x:" + local + "\" is not supported.");
    for (auto attribute : node.attributes()) {
      std::string_view attributeName = attribute.name();
      if (attributeName == "x:Key" || attributeName.rfind("xmlns", 0) == 0) continue;
      FailAt(node, attribute, "The attribute \"" + std::string(attributeName) + "\" is not allowed here.");
    }
    try {
      return ConvertFromText(kind->second == typeid(std::string) ? text : Trim(text), kind->second);
    } catch (const Exception& e) {
      FailAt(node, e.Message());
    }
  }

  /// Handles one attribute; true when it set the element's style.
  bool ApplyAttribute(pugi::xml_node node, pugi::xml_attribute attribute, const std::any& object,
                      const XamlType& type) {
    std::string_view qualified = attribute.name();
    auto prefix = PrefixOf(qualified);
    auto local = LocalOf(qualified);
    if (qualified == "xmlns" || prefix == "xmlns") return false;
    if (!prefix.empty() && local.find('.') == std::string_view::npos) {
      auto ns = NamespaceOf(node, prefix);
      if (ns == kXamlNamespace) {
        ApplyDirective(node, attribute, std::string(local), object);
        return false;
      }
      if (ns == kCompatibilityNamespace || IsIgnorablePrefix(node, prefix)) return false;
      if (ns != kPresentationNamespace)
        FailAt(node, attribute, "The attribute \"" + std::string(qualified) + "\" is not known.");
    }
    if (!prefix.empty() && IsIgnorablePrefix(node, prefix)) return false;
    const XamlMember* member = FindMemberForAttribute(node, attribute, qualified, type);
    SetMember(node, attribute, object, *member, attribute.value());
    return member->Property == FrameworkElement::StyleProperty();
  }

  const XamlMember* FindMemberForAttribute(pugi::xml_node node, pugi::xml_attribute attribute,
                                           std::string_view qualified, const XamlType& type) {
    auto local = LocalOf(qualified);
    auto dot = local.find('.');
    if (dot == std::string_view::npos) {
      auto member = type.FindMember(std::string(local));
      if (!member)
        FailAt(node, attribute,
               "The type \"" + type.FullName + "\" has no member \"" + std::string(local) + "\".");
      return member;
    }
    std::string ownerName = std::string(PrefixOf(qualified));
    ownerName = (ownerName.empty() ? "" : ownerName + ":") + std::string(local.substr(0, dot));
    const auto& owner = ResolveType(node, ownerName, attribute);
    std::string memberName(local.substr(dot + 1));
    if (auto attached = owner.FindAttached(memberName)) return attached;
    if (type.IsA(owner))
      if (auto member = owner.FindMember(memberName)) return member;
    FailAt(node, attribute,
           "The type \"" + owner.FullName + "\" has no attached member \"" + memberName + "\".");
  }

  void ApplyDirective(pugi::xml_node node, pugi::xml_attribute attribute, const std::string& name,
                      const std::any& object) {
    if (name == "Key" || name == "Uid" || name == "Class" || name == "FieldModifier" ||
        name == "ClassModifier" || name == "DefaultBindMode" || name == "Phase")
      return;
    if (name == "Name") {
      SetName(node, attribute, object, attribute.value());
      return;
    }
    FailAt(node, attribute, "The directive \"x:" + name + "\" is not supported.");
  }

  void SetName(pugi::xml_node node, pugi::xml_attribute attribute, const std::any& object,
               const std::string& name) {
    if (name.empty()) FailAt(node, attribute, "A name must not be empty.");
    if (byName_.count(name))
      FailAt(node, attribute, "The name \"" + name + "\" is used twice in one name scope.");
    if (auto element = std::any_cast<std::shared_ptr<DependencyObject>>(&object)) {
      if (auto fe = std::dynamic_pointer_cast<FrameworkElement>(*element))
        fe->SetName(name);
      else if (auto state = std::dynamic_pointer_cast<VisualState>(*element))
        state->SetName(name);
      else if (auto group = std::dynamic_pointer_cast<VisualStateGroup>(*element))
        group->SetName(name);
    }
    byName_[name] = object;
    named_.emplace_back(name, object);
  }

  void ApplyImplicitStyle(FrameworkElement& element, const XamlType& type) {
    if (auto found = FindResource(type.FullName))
      if (auto style = std::any_cast<std::shared_ptr<Style>>(found)) element.SetStyle(*style);
  }

  // --- members ---
  void SetMember(pugi::xml_node node, pugi::xml_attribute attribute, const std::any& object,
                 const XamlMember& member, const std::string& text) {
    if (member.Special == "TargetProperty") {
      targetProperties_.push_back({node, attribute, object, text});
      return;
    }
    if (detail::IsMarkupExtension(text)) {
      ApplyExtension(node, attribute, object, member, text);
      return;
    }
    std::string literal = text.rfind("{}", 0) == 0 ? text.substr(2) : text;
    if (!member.Set)
      FailAt(node, attribute, "The collection \"" + member.Name + "\" cannot be set from text.");
    std::any value;
    try {
      value = ConvertFromText(literal, member.Type);
    } catch (const Exception& e) {
      FailAt(node, attribute,
             "The value \"" + literal + "\" of \"" + member.Name + "\" does not convert: " + e.Message());
    }
    Assign(node, attribute, object, member, value);
  }

  void Assign(pugi::xml_node node, pugi::xml_attribute attribute, const std::any& object,
              const XamlMember& member, const std::any& value) {
    try {
      if (member.Set)
        member.Set(object, value);
      else
        member.Add(object, value);
    } catch (const XamlParseException&) {
      throw;
    } catch (const std::exception& e) {
      std::string reason = "The member \"" + member.Name + "\" cannot take this value";
      if (auto ex = dynamic_cast<const Exception*>(&e))
        reason += ": " + ex->Message();
      else
        reason += ".";
      if (attribute) FailAt(node, attribute, reason);
      FailAt(node, reason);
    }
  }

  void ApplyExtension(pugi::xml_node node, pugi::xml_attribute attribute, const std::any& object,
                      const XamlMember& member, const std::string& text) {
    detail::MarkupExtension extension;
    try {
      extension = detail::ParseMarkupExtension(text);
    } catch (const Exception& e) {
      FailAt(node, attribute, e.Message());
    }
    auto name = ResolveName(node, extension.Name);
    if (name.kind == TypeName::Kind::Xaml && name.local == "Null") {
      Assign(node, attribute, object, member, std::any());
      return;
    }
    if (name.kind == TypeName::Kind::Xaml && name.local == "Bind")
      FailAt(node, attribute, "Compiled bindings (x:Bind) are not supported; use {Binding}.");
    const auto& local = name.local;
    if (name.kind != TypeName::Kind::Presentation)
      FailAt(node, attribute, "The markup extension \"" + extension.Name + "\" is not known.");
    if (local == "StaticResource" || local == "ThemeResource") {
      Assign(node, attribute, object, member,
             LookupResource(node, attribute, ResourceKey(node, attribute, extension)));
      return;
    }
    auto target = std::any_cast<std::shared_ptr<DependencyObject>>(&object);
    if (local == "TemplateBinding") {
      if (!target || !member.Property)
        FailAt(node, attribute, "{TemplateBinding} only sets dependency properties.");
      if (!templatedParent_)
        FailAt(node, attribute, "{TemplateBinding} is only allowed inside a control template.");
      if (extension.Positional.size() != 1)
        FailAt(node, attribute, "{TemplateBinding} takes one property name.");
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

  std::string ResourceKey(pugi::xml_node node, pugi::xml_attribute attribute,
                          const detail::MarkupExtension& extension) {
    if (extension.Positional.size() == 1 && extension.Named.empty()) return extension.Positional[0];
    if (extension.Positional.empty() && extension.Named.size() == 1 &&
        extension.Named[0].first == "ResourceKey")
      return extension.Named[0].second;
    FailAt(node, attribute, "{" + extension.Name + "} takes one resource key.");
  }

  /// The value of a nested extension or text inside a binding.
  std::any NestedValue(pugi::xml_node node, pugi::xml_attribute attribute, const std::string& text) {
    if (!detail::IsMarkupExtension(text)) return std::any(text);
    auto nested = detail::ParseMarkupExtension(text);
    auto name = ResolveName(node, nested.Name);
    if (name.kind == TypeName::Kind::Xaml && name.local == "Null") return std::any();
    if (name.local == "StaticResource" || name.local == "ThemeResource")
      return LookupResource(node, attribute, ResourceKey(node, attribute, nested));
    FailAt(node, attribute, "The markup extension \"" + nested.Name + "\" is not allowed inside a binding.");
  }

  void ApplyBinding(pugi::xml_node node, pugi::xml_attribute attribute, DependencyObject& target,
                    const DependencyProperty* property, const detail::MarkupExtension& extension) {
    Binding binding;
    if (extension.Positional.size() > 1) FailAt(node, attribute, "{Binding} takes at most one path.");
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
        targetNullValue = ConvertForProperty(node, attribute, property, NestedValue(node, attribute, value));
        hasTargetNull = true;
      } else if (key == "RelativeSource") {
        detail::MarkupExtension source;
        try {
          source = detail::ParseMarkupExtension(value);
        } catch (const Exception& e) {
          FailAt(node, attribute, e.Message());
        }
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
    if (hasTargetNull) binding.Converter = NullSubstitute(binding.Converter, targetNullValue);
    std::shared_ptr<DependencyObject> source;
    if (relative == Relative::Self) source = target.SharedFromThis();
    if (relative == Relative::TemplatedParent) {
      if (!templatedParent_)
        FailAt(node, attribute, "A templated-parent binding is only allowed inside a control template.");
      source = templatedParent_->SharedFromThis();
    }
    if (!elementName.empty()) {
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
    target.SetBinding(property, binding);
  }

  void BindElement(pugi::xml_node node, pugi::xml_attribute attribute, DependencyObject& target,
                   const DependencyProperty* property, const std::shared_ptr<DependencyObject>& source,
                   const Binding& binding) {
    try {
      BindToElement(target, property, source, binding);
    } catch (const ArgumentException& e) {
      FailAt(node, attribute, e.Message());
    }
  }

  std::any ConvertForProperty(pugi::xml_node node, pugi::xml_attribute attribute,
                              const DependencyProperty* property, const std::any& value) {
    try {
      return property->Coerce(CastValue(value, property->ValueType()));
    } catch (const Exception& e) {
      FailAt(node, attribute, e.Message());
    }
  }

  static std::shared_ptr<IValueConverter> NullSubstitute(std::shared_ptr<IValueConverter> inner,
                                                         std::any whenNull) {
    class Substitute : public IValueConverter {
     public:
      Substitute(std::shared_ptr<IValueConverter> inner, std::any whenNull)
          : inner_(std::move(inner)), whenNull_(std::move(whenNull)) {}
      std::any Convert(const std::any& value, std::type_index type, const std::any& parameter,
                       const std::string& language) override {
        if (!value.has_value()) return whenNull_;
        return inner_ ? inner_->Convert(value, type, parameter, language) : value;
      }
      std::any ConvertBack(const std::any& value, std::type_index type, const std::any& parameter,
                           const std::string& language) override {
        return inner_ ? inner_->ConvertBack(value, type, parameter, language) : value;
      }

     private:
      std::shared_ptr<IValueConverter> inner_;
      std::any whenNull_;
    };
    return std::make_shared<Substitute>(std::move(inner), std::move(whenNull));
  }

  // --- children ---
  void BuildChildren(pugi::xml_node node, const std::any& object, const XamlType& type) {
    const XamlMember* content =
        type.ContentProperty.empty() ? nullptr : type.FindMember(type.ContentProperty);
    std::string text;
    for (auto child : node.children()) {
      if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
        text += child.value();
        continue;
      }
      if (child.type() != pugi::node_element) continue;
      std::string_view childName = child.name();
      auto local = LocalOf(childName);
      if (auto dot = local.find('.'); dot != std::string_view::npos) {
        BuildPropertyElement(child, object, type, childName);
        continue;
      }
      auto value = BuildElement(child);
      if (type.AddKeyed) {
        AddKeyed(child, object, type, value);
      } else if (content) {
        Assign(child, {}, object, *content, value);
      } else if (type.AddItem) {
        AddItem(child, object, type, value);
      } else {
        FailAt(child, "The type \"" + type.FullName + "\" takes no content.");
      }
    }
    auto normalized = NormalizeText(text);
    if (normalized.empty()) return;
    if (!content || !content->Set) FailAt(node, "The type \"" + type.FullName + "\" takes no text content.");
    try {
      Assign(node, {}, object, *content, ConvertFromText(normalized, content->Type));
    } catch (const XamlParseException&) {
      throw;
    } catch (const Exception& e) {
      FailAt(node, "The text \"" + normalized + "\" does not convert: " + e.Message());
    }
  }

  bool IsA(pugi::xml_node node, const char* fullName) const {
    auto name = ResolveName(node, node.name());
    return name.fullName == fullName;
  }

  static std::string NormalizeText(const std::string& text) {
    std::string result;
    bool space = false;
    for (char c : text) {
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        space = !result.empty();
        continue;
      }
      if (space) result += ' ';
      space = false;
      result += c;
    }
    return result;
  }

  void AddItem(pugi::xml_node node, const std::any& object, const XamlType& type, const std::any& value) {
    try {
      type.AddItem(object, value);
    } catch (const std::exception& e) {
      auto ex = dynamic_cast<const Exception*>(&e);
      FailAt(node,
             "The item cannot be added to \"" + type.FullName + "\"" + (ex ? ": " + ex->Message() : "."));
    }
  }

  void AddKeyed(pugi::xml_node node, const std::any& object, const XamlType& type, const std::any& value) {
    auto key = KeyOf(node, value);
    if (key.empty()) FailAt(node, "A resource needs an x:Key.");
    type.AddKeyed(object, key, value);
  }

  std::string KeyOf(pugi::xml_node node, const std::any& value) const {
    for (auto attribute : node.attributes()) {
      std::string_view name = attribute.name();
      if (LocalOf(name) == "Key" && NamespaceOf(node, PrefixOf(name)) == kXamlNamespace)
        return attribute.value();
    }
    if (auto style = std::any_cast<std::shared_ptr<Style>>(&value)) return (*style)->TargetType;
    return {};
  }

  void BuildPropertyElement(pugi::xml_node node, const std::any& object, const XamlType& type,
                            std::string_view qualified) {
    auto local = LocalOf(qualified);
    auto dot = local.find('.');
    std::string ownerName = std::string(PrefixOf(qualified));
    ownerName = (ownerName.empty() ? "" : ownerName + ":") + std::string(local.substr(0, dot));
    std::string memberName(local.substr(dot + 1));
    const auto& owner = ResolveType(node, ownerName);
    if (node.first_attribute())
      FailAt(node, node.first_attribute(), "A property element takes no attributes.");
    if (memberName == "Resources" && type.IsFrameworkElement && owner.IsFrameworkElement) {
      BuildElementResources(node, object);
      return;
    }
    if (memberName == "Setters" && owner.FullName == "VisualState") {
      auto state =
          std::dynamic_pointer_cast<VisualState>(std::any_cast<std::shared_ptr<DependencyObject>>(object));
      for (auto child : node.children()) {
        if (child.type() != pugi::node_element) continue;
        if (LocalOf(child.name()) != "Setter")
          FailAt(child, "A visual state's setters are <Setter> elements.");
        AddStateSetter(child, state);
      }
      return;
    }
    const XamlMember* member = owner.FindAttached(memberName);
    if (!member && type.IsA(owner)) member = owner.FindMember(memberName);
    if (!member) FailAt(node, "The type \"" + owner.FullName + "\" has no member \"" + memberName + "\".");
    std::string text;
    int count = 0;
    for (auto child : node.children()) {
      if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
        text += child.value();
        continue;
      }
      if (child.type() != pugi::node_element) continue;
      auto value = BuildElement(child);
      if (member->Add) {
        Assign(child, {}, object, *member, value);
      } else {
        if (++count > 1) FailAt(child, "The member \"" + memberName + "\" takes one value.");
        Assign(child, {}, object, *member, value);
      }
    }
    auto normalized = NormalizeText(text);
    if (!normalized.empty()) {
      if (count > 0 || !member->Set) FailAt(node, "The member \"" + memberName + "\" takes no text here.");
      SetMember(node, {}, object, *member, normalized);
    }
  }

  void BuildElementResources(pugi::xml_node node, const std::any& object) {
    auto element =
        std::dynamic_pointer_cast<FrameworkElement>(std::any_cast<std::shared_ptr<DependencyObject>>(object));
    auto& resources = element->Resources();
    for (auto child : node.children()) {
      if (child.type() != pugi::node_element) continue;
      auto value = BuildElement(child);
      if (auto dictionary = std::any_cast<std::shared_ptr<ResourceDictionary>>(&value)) {
        for (const auto& [key, item] : (*dictionary)->Items()) resources.Insert(key, item);
        for (auto& merged : (*dictionary)->MergedDictionaries())
          resources.MergedDictionaries().push_back(merged);
        continue;
      }
      auto key = KeyOf(child, value);
      if (key.empty()) FailAt(child, "A resource needs an x:Key.");
      resources.Insert(key, value);
    }
  }

  // --- dictionaries, styles, templates ---
  std::any BuildDictionary(pugi::xml_node node) {
    if (++objects_ > doc_->limits.MaxObjects)
      FailAt(node, "The markup creates more objects than the reader accepts.");
    auto dictionary = std::make_shared<ResourceDictionary>();
    std::shared_ptr<const ResourceTrail> trail;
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
          throw;
        } catch (const Exception& e) {
          FailAt(node, attribute, e.Message());
        }
        continue;
      }
      FailAt(node, attribute, "The resource dictionary has no member \"" + std::string(name) + "\".");
    }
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
          for (const auto& [key, item] : (*theme)->Items()) {
            auto brush = std::any_cast<std::shared_ptr<DependencyObject>>(&item);
            auto solid = brush ? std::dynamic_pointer_cast<SolidColorBrush>(*brush) : nullptr;
            if (!solid) continue;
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
      trail = ResourceTrail::Extend(std::move(trail), key, std::move(value));
      resources_[scope].trail = trail;
    }
    resources_.pop_back();
    return std::any(dictionary);
  }

  std::any BuildStyle(pugi::xml_node node) {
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
      if (LocalOf(childName) == "Style.Setters") {
        for (auto setter : child.children())
          if (setter.type() == pugi::node_element) style->Setters.push_back(BuildSetter(setter, *target));
        continue;
      }
      style->Setters.push_back(BuildSetter(child, *target));
    }
    return std::any(style);
  }

  Setter BuildSetter(pugi::xml_node node, const XamlType& target) {
    if (LocalOf(node.name()) != "Setter") FailAt(node, "A style holds only setters.");
    auto propertyAttribute = node.attribute("Property");
    if (!propertyAttribute) FailAt(node, "A setter needs a Property.");
    const XamlMember* member =
        FindMemberForAttribute(node, propertyAttribute, propertyAttribute.value(), target);
    if (!member->Property) FailAt(node, propertyAttribute, "A setter only sets dependency properties.");
    Setter setter;
    setter.Property = member->Property;
    setter.Value = SetterValue(node, member->Property);
    return setter;
  }

  /// The value of a setter (style or visual state): the Value attribute or the <Setter.Value> element.
  std::any SetterValue(pugi::xml_node node, const DependencyProperty* property) {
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
    FailAt(node, "A setter needs a Value.");
  }

  std::any BuildTemplate(pugi::xml_node node, const std::string& kind) {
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
    auto markup = std::make_shared<MarkupTemplate>(doc_, content, resources_);
    if (kind == "ControlTemplate") {
      return std::any(std::make_shared<ControlTemplate>(
          [markup](Control& parent) { return markup->Build(&parent); }, targetType));
    }
    if (kind == "DataTemplate")
      return std::any(std::make_shared<DataTemplate>([markup] { return markup->Build(nullptr); }));
    return std::any(std::make_shared<ItemsPanelTemplate>([markup]() -> std::shared_ptr<Panel> {
      auto root = markup->Build(nullptr);
      auto panel = std::dynamic_pointer_cast<Panel>(root);
      if (root && !panel) throw InvalidOperationException("An items panel template must hold a panel.");
      return panel;
    }));
  }

  // --- the end of a name scope ---
  void Finish() {
    for (auto& action : deferred_) action();
    for (auto& entry : targetProperties_) ResolveTargetProperty(entry);
    for (auto& setter : stateSetters_) ResolveStateSetter(setter);
    for (auto& host : statesHosts_) AdaptiveStates::Follow(*host);
  }

  struct PendingTargetProperty {
    pugi::xml_node node;
    pugi::xml_attribute attribute;
    std::any timeline;
    std::string path;
  };

  std::shared_ptr<DependencyObject> Named(const std::string& name) const {
    auto found = byName_.find(name);
    if (found == byName_.end()) return nullptr;
    auto element = std::any_cast<std::shared_ptr<DependencyObject>>(&found->second);
    return element ? *element : nullptr;
  }

  /// Resolves "(Owner.Property)" or "Property", and a chain "(A.B).(C.D)" through the values it passes.
  std::pair<std::shared_ptr<DependencyObject>, const DependencyProperty*> ResolvePropertyPath(
      pugi::xml_node node, pugi::xml_attribute attribute, std::shared_ptr<DependencyObject> target,
      const std::string& path) {
    std::vector<std::string> steps;
    std::string current;
    int depth = 0;
    for (char c : path) {
      if (c == '(') ++depth;
      if (c == ')') --depth;
      if (c == '.' && depth == 0) {
        steps.push_back(current);
        current.clear();
        continue;
      }
      current += c;
    }
    steps.push_back(current);
    const DependencyProperty* property = nullptr;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      auto step = Trim(steps[i]);
      if (step.size() >= 2 && step.front() == '(' && step.back() == ')')
        step = step.substr(1, step.size() - 2);
      auto dot = step.rfind('.');
      if (dot != std::string::npos) {
        const auto& owner = ResolveType(node, step.substr(0, dot), attribute);
        auto memberName = step.substr(dot + 1);
        const XamlMember* member = owner.FindAttached(memberName);
        if (!member) member = owner.FindMember(memberName);
        property = member ? member->Property : nullptr;
        if (!property)
          FailAt(node, attribute,
                 "The type \"" + owner.FullName + "\" has no property \"" + memberName + "\".");
      } else {
        property = target ? FindPropertyOf(*target, step) : nullptr;
        if (!property) FailAt(node, attribute, "The target has no property \"" + step + "\".");
      }
      if (i + 1 < steps.size()) {
        auto next = target ? ui::detail::AsDependencyObject(target->GetValue(property)) : nullptr;
        if (!next)
          FailAt(node, attribute, "The property path \"" + path + "\" passes through an empty value.");
        target = next;
      }
    }
    return {target, property};
  }

  void ResolveTargetProperty(const PendingTargetProperty& entry) {
    auto timeline =
        std::dynamic_pointer_cast<Timeline>(std::any_cast<std::shared_ptr<DependencyObject>>(entry.timeline));
    std::shared_ptr<DependencyObject> target = timeline->Target();
    if (!target && !timeline->TargetName().empty()) {
      target = Named(timeline->TargetName());
      if (!target)
        FailAt(entry.node, entry.attribute,
               "No element named \"" + timeline->TargetName() + "\" is in this name scope.");
    }
    auto [object, property] = ResolvePropertyPath(entry.node, entry.attribute, target, entry.path);
    // A named object that is not an element (a transform) cannot be found again by name when the
    // storyboard begins: the animation keeps it directly.
    if (object && (object != target || !dynamic_cast<FrameworkElement*>(object.get())))
      Storyboard::SetTarget(*timeline, object);
    Storyboard::SetTargetProperty(*timeline, property);
    if (auto frames = std::dynamic_pointer_cast<ObjectAnimationUsingKeyFrames>(timeline)) {
      for (auto& frame : frames->KeyFrames()) {
        if (auto text = std::any_cast<std::string>(&frame.Value))
          frame.Value = ConvertForProperty(entry.node, entry.attribute, property, *text);
        else
          frame.Value = ConvertForProperty(entry.node, entry.attribute, property, frame.Value);
      }
    }
  }

 public:
  // Visual-state setters ("Target" = "Name.Property") become key frames of the state's storyboard.
  struct PendingStateSetter {
    pugi::xml_node node;
    std::shared_ptr<VisualState> state;
  };
  void AddStateSetter(pugi::xml_node node, const std::shared_ptr<VisualState>& state) {
    stateSetters_.push_back({node, state});
  }

 private:
  void ResolveStateSetter(const PendingStateSetter& pending) {
    auto node = pending.node;
    auto targetAttribute = node.attribute("Target");
    if (!targetAttribute) FailAt(node, "A visual state's setter needs a Target.");
    std::string path = targetAttribute.value();
    auto dot = path.find('.');
    if (dot == std::string::npos) FailAt(node, targetAttribute, "A setter's Target is \"Name.Property\".");
    auto element = Named(path.substr(0, dot));
    if (!element)
      FailAt(node, targetAttribute,
             "No element named \"" + path.substr(0, dot) + "\" is in this name scope.");
    auto [object, property] = ResolvePropertyPath(node, targetAttribute, element, path.substr(dot + 1));
    auto value = SetterValue(node, property);
    auto frames = std::make_shared<ObjectAnimationUsingKeyFrames>();
    frames->KeyFrames().push_back(DiscreteObjectKeyFrame{TimeSpan::zero(), value});
    Storyboard::SetTarget(*frames, object);
    Storyboard::SetTargetProperty(*frames, property);
    auto storyboard = pending.state->Storyboard();
    if (!storyboard) {
      storyboard = std::make_shared<Storyboard>();
      pending.state->SetStoryboard(storyboard);
    }
    storyboard->Children().push_back(frames);
    keepAlive_.push_back(object);
  }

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

std::shared_ptr<UIElement> MarkupTemplate::Build(Control* templatedParent) const {
  if (!content_) return nullptr;
  Builder builder(doc_, resources_, templatedParent);
  auto value = builder.BuildRoot(content_, {});
  auto element = std::any_cast<std::shared_ptr<DependencyObject>>(&value);
  auto result = element ? std::dynamic_pointer_cast<UIElement>(*element) : nullptr;
  if (!result) {
    auto at = doc_->PositionOf(content_);
    throw XamlParseException("A template's root must be an element.", at.first, at.second, doc_->source);
  }
  return result;
}

std::shared_ptr<const Document> ParseText(const std::string& text) {
  RegisterPlatformXamlTypes();
  return Parse(text, "markup text");
}

/// A dependency object standing for `component` without owning it (it may be under construction).
std::shared_ptr<DependencyObject> Unowned(DependencyObject& component) {
  if (auto shared = component.SharedFromThis()) return shared;
  return std::shared_ptr<DependencyObject>(std::shared_ptr<void>(), &component);
}

void LoadInto(DependencyObject& component, const std::shared_ptr<const Document>& doc,
              IComponentConnector* connector) {
  Builder builder(doc);
  builder.BuildRoot(doc->xml.document_element(), std::any(Unowned(component)));
  builder.Connect(connector);
}

}  // namespace

XamlParseException::XamlParseException(const std::string& reason, int line, int column,
                                       const std::string& source)
    : Exception((source.empty() ? std::string() : source + ": ") + "line " + std::to_string(line) +
                ", column " + std::to_string(column) + ": " + reason),
      reason_(reason),
      line_(line),
      column_(column) {}

std::any XamlReader::Load(const std::string& text) {
  auto doc = ParseText(text);
  Builder builder(doc);
  return builder.BuildRoot(doc->xml.document_element(), {});
}

std::any XamlReader::LoadFile(const std::string& uri) {
  RegisterPlatformXamlTypes();
  auto doc = PackageDocument(uri);
  Builder builder(doc);
  return builder.BuildRoot(doc->xml.document_element(), {});
}

void XamlReader::LoadComponent(DependencyObject& component, const std::string& uri,
                               IComponentConnector* connector) {
  RegisterPlatformXamlTypes();
  LoadInto(component, PackageDocument(uri), connector);
}

void XamlReader::LoadComponentFromText(DependencyObject& component, const std::string& text,
                                       IComponentConnector* connector) {
  LoadInto(component, ParseText(text), connector);
}

std::filesystem::path XamlReader::PackagePath(const std::string& uri) {
  std::string relative;
  if (uri.rfind(kPackagePrefix, 0) == 0)
    relative = uri.substr(std::string(kPackagePrefix).size());
  else if (uri.find(':') == std::string::npos)
    relative = uri;
  else
    throw ArgumentException("Only package files (" + std::string(kPackagePrefix) + "...) can be read: " + uri,
                            "uri");
  std::filesystem::path path(relative);
  if (path.empty() || path.is_absolute())
    throw ArgumentException("The package address " + uri + " is not valid.", "uri");
  for (const auto& part : path)
    if (part == "..") throw ArgumentException("The package address " + uri + " leaves the package.", "uri");
  return storage::AppDataPaths::InstalledLocation() / path;
}

void XamlReader::ClearCache() {
  auto& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  cache.documents.clear();
}

namespace {
struct Resources {
  std::mutex mutex;
  std::shared_ptr<ResourceDictionary> application = std::make_shared<ResourceDictionary>();
  std::shared_ptr<ResourceDictionary> theme;
  std::string requested = XamlResources::DefaultTheme;
  bool loaded = false;  // the theme is read (not only being read)
  unsigned paletteVersion = 0;
};
Resources& TheResources() {
  static Resources resources;
  return resources;
}
}  // namespace

std::shared_ptr<ResourceDictionary> XamlResources::Application() { return TheResources().application; }

void XamlResources::LoadApplicationResources(const std::string& uri) {
  auto loaded = XamlReader::LoadFile(uri);
  auto dictionary = std::any_cast<std::shared_ptr<ResourceDictionary>>(&loaded);
  if (!dictionary)
    throw InvalidOperationException("The application markup " + uri +
                                    " does not hold a resource dictionary.");
  auto& application = *Application();
  for (const auto& [key, value] : (*dictionary)->Items()) application.Insert(key, value);
  for (auto& merged : (*dictionary)->MergedDictionaries()) application.MergedDictionaries().push_back(merged);
}

std::shared_ptr<ResourceDictionary> XamlResources::Theme() {
  EnsureThemeLoaded();
  return TheResources().theme;
}

void XamlResources::EnsureThemeLoaded() {
  auto& resources = TheResources();
  {
    std::lock_guard lock(resources.mutex);
    if (resources.theme) return;
    resources.theme = std::make_shared<ResourceDictionary>();
  }
  std::shared_ptr<ResourceDictionary> theme;
  try {
    auto loaded = XamlReader::LoadFile("ms-appx:///Themes/Generic.xaml");
    auto dictionary = std::any_cast<std::shared_ptr<ResourceDictionary>>(&loaded);
    if (!dictionary) throw InvalidOperationException("The theme markup does not hold a resource dictionary.");
    theme = *dictionary;
  } catch (...) {
    // Not read (the package or its types are not there yet): a later call tries again.
    resources.theme = nullptr;
    throw;
  }
  resources.theme = theme;
  resources.loaded = true;
  SetRequestedTheme(resources.requested);
  for (const auto& [key, value] : theme->Items())
    if (auto style = std::any_cast<std::shared_ptr<Style>>(&value); style && key == (*style)->TargetType)
      Style::RegisterDefaultStyle(key, *style);
}

const std::any* XamlResources::Find(const std::string& key) {
  auto& resources = TheResources();
  if (auto value = resources.application->Find(key)) return value;
  if (!resources.theme) {
    // The theme's palette is looked up by pages before any control asked for its default style.
    try {
      EnsureThemeLoaded();
    } catch (const Exception&) {
      // A package without a theme: its markup names no theme resource.
    }
  }
  return resources.theme ? resources.theme->Find(key) : nullptr;
}

void XamlResources::SetRequestedTheme(const std::string& name) {
  auto& resources = TheResources();
  resources.requested = name;
  auto theme = LoadedTheme();
  if (!theme) return;  // applied when the theme is read
  ++resources.paletteVersion;
  auto palette = theme->ThemeDictionaries().find(name);
  if (palette == theme->ThemeDictionaries().end())
    palette = theme->ThemeDictionaries().find(DefaultTheme);
  if (palette == theme->ThemeDictionaries().end()) return;
  TheResources().requested = palette->first;
  for (const auto& [key, item] : palette->second->Items()) {
    auto source = std::any_cast<std::shared_ptr<DependencyObject>>(&item);
    auto from = source ? std::dynamic_pointer_cast<SolidColorBrush>(*source) : nullptr;
    auto live = theme->Items().find(key);
    if (!from || live == theme->Items().end()) continue;
    auto target = std::any_cast<std::shared_ptr<DependencyObject>>(&live->second);
    if (auto to = target ? std::dynamic_pointer_cast<SolidColorBrush>(*target) : nullptr) to->SetColor(from->Color());
  }
}

std::string XamlResources::RequestedTheme() { return TheResources().requested; }

std::shared_ptr<ResourceDictionary> XamlResources::LoadedTheme() {
  auto& resources = TheResources();
  return resources.loaded ? resources.theme : nullptr;
}

unsigned XamlResources::PaletteVersion() { return TheResources().paletteVersion; }

}  // namespace tarvolin::platform::ui::markup
