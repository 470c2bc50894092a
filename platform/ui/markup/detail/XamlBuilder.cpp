// The builder's elements: names and namespaces resolved to registered types, objects created and
// their attributes, directives and names applied, children and property elements added, an element's
// own resources read; and a kept template built into a fresh tree.
#include "platform/ui/markup/detail/XamlBuilder.h"

#include <sstream>

#include "platform/core/TypeName.h"
#include "platform/ui/VisualStateGroup.h"
#include "platform/ui/VisualStateManager.h"
#include "platform/ui/markup/TextValues.h"

namespace tarvolin::platform::ui::markup::detail {

// Finish runs after the whole tree has been built, because work such as ElementName bindings is
// queued while elements are read and may need names that come later. A non-empty existing object
// is filled in place of a newly created root.
std::any Builder::BuildRoot(pugi::xml_node node, const std::any& existing) {
  auto value = BuildElement(node, existing);
  Finish();
  return value;
}

// Passes each named object to the connector with ids 1, 2, 3 in the order the names were read.
// BuildElement applies attributes before children, so an outer element's x:Name gets a lower id
// than the names inside it. The connector has to number its names in the same order.
void Builder::Connect(IComponentConnector* connector) {
  if (!connector) return;
  int id = 0;
  for (auto& [name, object] : named_) connector->Connect(++id, object);
}

[[noreturn]] void Builder::FailAt(pugi::xml_node node, const std::string& reason) const {
  Fail(*doc_, doc_->PositionOf(node), reason);
}

[[noreturn]] void Builder::FailAt(pugi::xml_node node, pugi::xml_attribute attribute,
                                  const std::string& reason) const {
  Fail(*doc_, doc_->PositionOf(node, attribute), reason);
}

// Walks from the node up through its parent elements, so the nearest declaration wins, as XML
// scoping requires. An empty result means that the prefix is undeclared or bound to an empty
// namespace.
std::string Builder::NamespaceOf(pugi::xml_node node, std::string_view prefix) const {
  std::string attributeName = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
  for (auto n = node; n && n.type() == pugi::node_element; n = n.parent()) {
    if (auto a = n.attribute(attributeName.c_str())) return a.value();
  }
  // XML predefines this prefix, so it is valid without a declaration.
  if (prefix == "xml") return "xml";
  return {};
}

// Looks for an Ignorable list on the node and on its ancestors. If a root declares mc as the
// compatibility namespace and has mc:Ignorable="d e", then the prefixes d and e are ignorable on
// that root and on everything below it.
bool Builder::IsIgnorablePrefix(pugi::xml_node node, std::string_view prefix) const {
  for (auto n = node; n && n.type() == pugi::node_element; n = n.parent()) {
    for (auto a : n.attributes()) {
      std::string_view name = a.name();
      if (LocalOf(name) != "Ignorable" || PrefixOf(name).empty()) continue;
      // The attribute counts only through its namespace, so the prefix it is written with does not
      // matter.
      if (NamespaceOf(n, PrefixOf(name)) != kCompatibilityNamespace) continue;
      std::istringstream list(a.value());
      std::string item;
      while (list >> item)
        if (item == prefix) return true;
    }
  }
  return false;
}

// Turns a qualified name into a kind and a registry name. With xmlns:v="using:App.Views", v:Card
// becomes App.Views.Card. A name without prefix or default namespace counts as a presentation
// type, so markup without declarations still resolves. XAML names get no full name, since they are
// handled by their local part.
TypeName Builder::ResolveName(pugi::xml_node node, std::string_view qualified) const {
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

// The last parameter serves only the error position: given an attribute the failure points at it,
// otherwise at the element.
const XamlType& Builder::ResolveType(pugi::xml_node node, std::string_view qualified,
                                     pugi::xml_attribute at) const {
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

// Searches the scopes from the innermost element outwards, so a nearer resource hides one with the
// same key further out. XamlResources is asked last.
const std::any* Builder::FindResource(const std::string& key) const {
  for (auto scope = resources_.rbegin(); scope != resources_.rend(); ++scope)
    if (auto value = scope->Find(key)) return value;
  return XamlResources::Find(key);
}

std::any Builder::LookupResource(pugi::xml_node node, pugi::xml_attribute at, const std::string& key) const {
  if (auto value = FindResource(key)) return *value;
  FailAt(node, at, "The resource \"" + key + "\" was not found.");
}

// The count is raised before the test, so exactly MaxObjects creations pass and the next one
// fails. This bounds the work that a small document can cause.
std::any Builder::Create(pugi::xml_node node, const XamlType& type) {
  if (++objects_ > doc_->limits.MaxObjects)
    FailAt(node, "The markup creates more objects than the reader accepts.");
  if (!type.Create) FailAt(node, "The type \"" + type.FullName + "\" cannot be created from markup.");
  return type.Create();
}

// Builds one element in a fixed order: attributes, implicit style, children, and then the check
// for visual state groups. Styles, templates and dictionaries branch off to their own readers
// before an object is created. The existing object is passed in for a root only; children are
// built without one.
std::any Builder::BuildElement(pugi::xml_node node, const std::any& existing) {
  if (++depth_ > doc_->limits.MaxDepth)
    FailAt(node, "The markup is nested deeper than the reader accepts.");
  struct DepthGuard {
    int& depth;
    // The destructor lowers the depth on each way out, including the early returns below and
    // exceptions.
    ~DepthGuard() { --depth; }
  } guard{depth_};

  std::string_view qualified = node.name();
  if (qualified.find('.') != std::string_view::npos)
    FailAt(node, "The property element \"" + std::string(qualified) +
                     "\" is not inside an element it applies to.");
  auto name = ResolveName(node, qualified);
  // Has to come before ResolveType, which finds only presentation and using: types and would
  // reject x:String.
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
  // ApplyAttribute has to stand left of ||. On the right it would be skipped once styled is true,
  // and the attributes after Style would be lost.
  for (auto attribute : node.attributes()) styled = ApplyAttribute(node, attribute, object, type) || styled;
  // An explicit Style attribute rules out the implicit one. The lookup runs before this element's
  // own scope is pushed, so it searches the outer scopes.
  if (frameworkElement && !styled) ApplyImplicitStyle(*frameworkElement, type);

  // The scope is on the stack only while the children are built, so they can find this element's
  // resources and its siblings cannot. A shared_ptr that points to an object without owning it has
  // a use count of 0; only then is the raw pointer passed as well.
  if (frameworkElement)
    resources_.push_back(
        ResourceScope{*element, {}, nullptr, element->use_count() == 0 ? frameworkElement.get() : nullptr});
  BuildChildren(node, object, type);
  if (frameworkElement) {
    resources_.pop_back();
    // Tested after the children, because the groups arrive as an attached property element among
    // them.
    if (frameworkElement->Get<std::shared_ptr<std::vector<std::shared_ptr<VisualStateGroup>>>>(
            VisualStateManager::VisualStateGroupsProperty()))
      statesHosts_.push_back(frameworkElement);
  }
  return object;
}

// Reads the simple values x:String, x:Double, x:Int32 and x:Boolean from their text, and x:Null as
// an empty value. These make plain values without a registered type, so Create is not involved.
std::any Builder::BuildXamlElement(pugi::xml_node node, const std::string& local) {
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
    // Strings keep their blanks because those may be meant. The other kinds are trimmed, so an
    // x:Int32 holding " 12 " is read as 12.
    return ConvertFromText(kind->second == typeid(std::string) ? text : Trim(text), kind->second);
  } catch (const Exception& e) {
    FailAt(node, e.Message());
  }
}

// Returns true only if the attribute set the Style property; BuildElement uses that to leave out
// the implicit style. Namespace declarations, directives and ignored attributes return false.
bool Builder::ApplyAttribute(pugi::xml_node node, pugi::xml_attribute attribute, const std::any& object,
                             const XamlType& type) {
  std::string_view qualified = attribute.name();
  auto prefix = PrefixOf(qualified);
  auto local = LocalOf(qualified);
  if (qualified == "xmlns" || prefix == "xmlns") return false;
  // A prefixed name without a dot, such as x:Name, is a directive, ignorable, or a presentation
  // member. One with a dot, such as v:Dock.Side, names an owner type and is resolved further down.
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

// Splits Grid.Row into the owner Grid and the member Row, keeping a prefix with the owner, so
// v:Dock.Side looks up v:Dock. A name without a dot is looked up on the element's own type.
const XamlMember* Builder::FindMemberForAttribute(pugi::xml_node node, pugi::xml_attribute attribute,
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
  // Button.Content written on a Button is no attached member but names the element's own one. That
  // is allowed only if the element is of the owner's type.
  if (type.IsA(owner))
    if (auto member = owner.FindMember(memberName)) return member;
  FailAt(node, attribute,
         "The type \"" + owner.FullName + "\" has no attached member \"" + memberName + "\".");
}

// The directives in the first list are accepted without effect at this point. Key is read later by
// KeyOf, when the finished value is added to its dictionary.
void Builder::ApplyDirective(pugi::xml_node node, pugi::xml_attribute attribute, const std::string& name,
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

// Records an object under a name that must be unique in this builder. Elements, visual states and
// groups are also told their name; an object of another type is recorded just the same.
void Builder::SetName(pugi::xml_node node, pugi::xml_attribute attribute, const std::any& object,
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
  // Two records are kept: byName_ answers lookups by name, and named_ keeps the reading order that
  // Connect numbers by.
  byName_[name] = object;
  named_.emplace_back(name, object);
}

// Looks for a style stored under the element's full type name, the key a style gets from its
// TargetType when it has no x:Key. Base types are not searched, and a resource of another type
// under that key is passed over.
void Builder::ApplyImplicitStyle(FrameworkElement& element, const XamlType& type) {
  if (auto found = FindResource(type.FullName))
    if (auto style = std::any_cast<std::shared_ptr<Style>>(found)) element.SetStyle(*style);
}

// Sets a member from text, either as a markup extension or by conversion to the member's type. A
// TargetProperty member is put aside first, with its text untouched and its position kept.
void Builder::SetMember(pugi::xml_node node, pugi::xml_attribute attribute, const std::any& object,
                        const XamlMember& member, const std::string& text) {
  if (member.Special == "TargetProperty") {
    targetProperties_.push_back({node, attribute, object, text});
    return;
  }
  if (detail::IsMarkupExtension(text)) {
    ApplyExtension(node, attribute, object, member, text);
    return;
  }
  // A leading {} marks literal text, so "{}{0} items" is set as "{0} items". IsMarkupExtension is
  // false for such text, which is why it gets here.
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

// Sets the member, or adds to it if it has no setter. Failures become parse errors that name the
// member, placed at the attribute if there is one and at the element otherwise.
void Builder::Assign(pugi::xml_node node, pugi::xml_attribute attribute, const std::any& object,
                     const XamlMember& member, const std::any& value) {
  try {
    if (member.Set)
      member.Set(object, value);
    else
      member.Add(object, value);
  } catch (const XamlParseException&) {
    // This error already has its own position, which wrapping it again would replace with a less
    // exact one.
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

// Child elements are added as they come, while text is gathered from all the text nodes and
// applied once at the end. Names with a dot are property elements; comments and other node types
// are skipped.
void Builder::BuildChildren(pugi::xml_node node, const std::any& object, const XamlType& type) {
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
    // The order of these tests decides where a child goes: keyed collections first, then the
    // content property, then plain items. A type with both a content property and AddItem
    // therefore uses the content property.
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
  // Line breaks and indentation between child elements reduce to an empty text here, so they do
  // not count as content.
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

// Compares resolved names, so the prefix used in the markup makes no difference. An undeclared
// prefix fails in ResolveName.
bool Builder::IsA(pugi::xml_node node, const char* fullName) const {
  auto name = ResolveName(node, node.name());
  return name.fullName == fullName;
}

// Collapses each run of blanks to one space and drops those at both ends: "  Save \n  as " becomes
// "Save as".
std::string Builder::NormalizeText(const std::string& text) {
  std::string result;
  bool space = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      // The space is only noted here and written before the next visible character. Trailing
      // blanks are thus never written, and leading ones are not noted while the result is empty.
      space = !result.empty();
      continue;
    }
    if (space) result += ' ';
    space = false;
    result += c;
  }
  return result;
}

void Builder::AddItem(pugi::xml_node node, const std::any& object, const XamlType& type, const std::any& value) {
  try {
    type.AddItem(object, value);
  } catch (const std::exception& e) {
    auto ex = dynamic_cast<const Exception*>(&e);
    FailAt(node,
           "The item cannot be added to \"" + type.FullName + "\"" + (ex ? ": " + ex->Message() : "."));
  }
}

void Builder::AddKeyed(pugi::xml_node node, const std::any& object, const XamlType& type, const std::any& value) {
  auto key = KeyOf(node, value);
  if (key.empty()) FailAt(node, "A resource needs an x:Key.");
  type.AddKeyed(object, key, value);
}

// The key is found by namespace, so a prefix other than x works too. A style without one is filed
// under its TargetType, where ApplyImplicitStyle looks for it. An empty result means there is no
// key.
std::string Builder::KeyOf(pugi::xml_node node, const std::any& value) const {
  for (auto attribute : node.attributes()) {
    std::string_view name = attribute.name();
    if (LocalOf(name) == "Key" && NamespaceOf(node, PrefixOf(name)) == kXamlNamespace)
      return attribute.value();
  }
  if (auto style = std::any_cast<std::shared_ptr<Style>>(&value)) return (*style)->TargetType;
  return {};
}

// Handles <Owner.Member> children. Resources and a visual state's Setters have their own readers;
// other members take built child elements or text, though not both when the member holds a single
// value.
void Builder::BuildPropertyElement(pugi::xml_node node, const std::any& object, const XamlType& type,
                                   std::string_view qualified) {
  auto local = LocalOf(qualified);
  auto dot = local.find('.');
  std::string ownerName = std::string(PrefixOf(qualified));
  ownerName = (ownerName.empty() ? "" : ownerName + ":") + std::string(local.substr(0, dot));
  std::string memberName(local.substr(dot + 1));
  const auto& owner = ResolveType(node, ownerName);
  if (node.first_attribute())
    FailAt(node, node.first_attribute(), "A property element takes no attributes.");
  // The owner may be any framework element type, not just that of the object itself.
  if (memberName == "Resources" && type.IsFrameworkElement && owner.IsFrameworkElement) {
    BuildElementResources(node, object);
    return;
  }
  if (memberName == "Setters" && owner.FullName == "VisualState") {
    auto state =
        std::dynamic_pointer_cast<VisualState>(std::any_cast<std::shared_ptr<DependencyObject>>(object));
    for (auto child : node.children()) {
      if (child.type() != pugi::node_element) continue;
      // Setters are handed to AddStateSetter as nodes, without going through BuildElement.
      if (LocalOf(child.name()) != "Setter")
        FailAt(child, "A visual state's setters are <Setter> elements.");
      AddStateSetter(child, state);
    }
    return;
  }
  // Same order as for attributes: an attached member first, then the element's own member if it is
  // of the owner's type.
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
      // Only members without Add are counted, so a collection takes any number of children.
      if (++count > 1) FailAt(child, "The member \"" + memberName + "\" takes one value.");
      Assign(child, {}, object, *member, value);
    }
  }
  auto normalized = NormalizeText(text);
  if (!normalized.empty()) {
    if (count > 0 || !member->Set) FailAt(node, "The member \"" + memberName + "\" takes no text here.");
    // Going through SetMember lets the text be a markup extension or start with {}, just as in an
    // attribute. No attribute is passed, so errors point at the property element.
    SetMember(node, {}, object, *member, normalized);
  }
}

// Fills the element's own dictionary, inserting each resource as soon as it is built and before
// the next one is read.
void Builder::BuildElementResources(pugi::xml_node node, const std::any& object) {
  auto element =
      std::dynamic_pointer_cast<FrameworkElement>(std::any_cast<std::shared_ptr<DependencyObject>>(object));
  // This has to be a reference; a copy would take the inserts and leave the element without them.
  auto& resources = element->Resources();
  for (auto child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    auto value = BuildElement(child);
    // A nested ResourceDictionary is unpacked and not stored: its items go in under their own keys
    // and its merged dictionaries are appended in order. It therefore needs no x:Key itself.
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

// Each call uses a Builder of its own, so every copy of the template has separate names, counts
// and objects, and the same x:Name can occur in many copies. The templated parent is what
// {TemplateBinding} refers to. A template without content gives null.
std::shared_ptr<UIElement> MarkupTemplate::Build(Control* templatedParent) const {
  if (!content_) return nullptr;
  Builder builder(doc_, resources_, templatedParent);
  auto value = builder.BuildRoot(content_, {});
  auto element = std::any_cast<std::shared_ptr<DependencyObject>>(&value);
  auto result = element ? std::dynamic_pointer_cast<UIElement>(*element) : nullptr;
  // A root such as x:String builds a value but no UIElement, which is an error here. The returned
  // pointer shares ownership, so the tree outlives the local builder and value.
  if (!result) {
    auto at = doc_->PositionOf(content_);
    throw XamlParseException("A template's root must be an element.", at.first, at.second, doc_->source);
  }
  return result;
}

}  // namespace tarvolin::platform::ui::markup::detail
