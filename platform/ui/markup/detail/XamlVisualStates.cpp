// The end of the builder's name scope, where what refers to names is resolved: bindings by element
// name, storyboards' target properties (a path through attached properties and the values it
// passes), visual-state setters (made key frames of the state's storyboard), and adaptive triggers.
#include "platform/ui/markup/detail/XamlBuilder.h"

#include "platform/ui/ObjectAnimationUsingKeyFrames.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/markup/AdaptiveTrigger.h"
#include "platform/ui/markup/TextValues.h"
#include "platform/ui/markup/RelativeBinding.h"

namespace tarvolin::platform::ui::markup::detail {

// Settles what had to wait until the names of the scope were known, so it belongs after the last
// element is built. The deferred actions run first; then queued target paths become a property
// and, where needed, an object on their timeline; then visual-state setters become animations. The
// hosts are followed last, when their states' storyboards hold those animations. Both kinds of
// path look up a name through Named and walk on from there through ResolvePropertyPath.
void Builder::Finish() {
  for (auto& action : deferred_) action();
  for (auto& entry : targetProperties_) ResolveTargetProperty(entry);
  for (auto& setter : stateSetters_) ResolveStateSetter(setter);
  for (auto& host : statesHosts_) AdaptiveStates::Follow(*host);
}

// Null stands both for an unknown name and for a named object that is not held as a
// DependencyObject; the callers report the two alike.
std::shared_ptr<DependencyObject> Builder::Named(const std::string& name) const {
  auto found = byName_.find(name);
  if (found == byName_.end()) return nullptr;
  auto element = std::any_cast<std::shared_ptr<DependencyObject>>(&found->second);
  return element ? *element : nullptr;
}

// Splits at the dots outside parentheses, then walks the steps. "(A.B).(C.D)" gives "(A.B)" and
// "(C.D)": the value of B on the target becomes the new target, and the result is that value with
// property D. The last property's value is not read, so it may be empty.
std::pair<std::shared_ptr<DependencyObject>, const DependencyProperty*> Builder::ResolvePropertyPath(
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
      // An attached property wins over an ordinary member of the same name.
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

void Builder::ResolveTargetProperty(const PendingTargetProperty& entry) {
  auto timeline =
      std::dynamic_pointer_cast<Timeline>(std::any_cast<std::shared_ptr<DependencyObject>>(entry.timeline));
  std::shared_ptr<DependencyObject> target = timeline->Target();
  if (!target && !timeline->TargetName().empty()) {
    target = Named(timeline->TargetName());
    if (!target)
      FailAt(entry.node, entry.attribute,
             "No element named \"" + timeline->TargetName() + "\" is in this name scope.");
  }
  // The target is still null when the timeline has neither a target nor a name. A one-step path
  // with an owner then gives its property and a null object, and only the property is stored.
  auto [object, property] = ResolvePropertyPath(entry.node, entry.attribute, target, entry.path);
  // A named object that is not an element (a transform) cannot be found again by name when the
  // storyboard begins: the animation keeps it directly.
  if (object && (object != target || !dynamic_cast<FrameworkElement*>(object.get())))
    Storyboard::SetTarget(*timeline, object);
  Storyboard::SetTargetProperty(*timeline, property);
  if (auto frames = std::dynamic_pointer_cast<ObjectAnimationUsingKeyFrames>(timeline)) {
    // The values are converted only now because the property, and with it the type to convert to,
    // comes from the resolved path.
    for (auto& frame : frames->KeyFrames()) {
      if (auto text = std::any_cast<std::string>(&frame.Value))
        frame.Value = ConvertForProperty(entry.node, entry.attribute, property, *text);
      else
        frame.Value = ConvertForProperty(entry.node, entry.attribute, property, frame.Value);
    }
  }
}

// Only queues the setter, which may name an element that stands later in the markup.
void Builder::AddStateSetter(pugi::xml_node node, const std::shared_ptr<VisualState>& state) {
  stateSetters_.push_back({node, state});
}

void Builder::ResolveStateSetter(const PendingStateSetter& pending) {
  auto node = pending.node;
  auto targetAttribute = node.attribute("Target");
  if (!targetAttribute) FailAt(node, "A visual state's setter needs a Target.");
  std::string path = targetAttribute.value();
  // The first dot ends the name: "Root.(Grid.Row)" gives the name "Root" and the path
  // "(Grid.Row)".
  auto dot = path.find('.');
  if (dot == std::string::npos) FailAt(node, targetAttribute, "A setter's Target is \"Name.Property\".");
  auto element = Named(path.substr(0, dot));
  if (!element)
    FailAt(node, targetAttribute,
           "No element named \"" + path.substr(0, dot) + "\" is in this name scope.");
  auto [object, property] = ResolvePropertyPath(node, targetAttribute, element, path.substr(dot + 1));
  auto value = SetterValue(node, property);
  auto frames = std::make_shared<ObjectAnimationUsingKeyFrames>();
  // A single frame at time zero, so the value is due as soon as the storyboard begins.
  frames->KeyFrames().push_back(DiscreteObjectKeyFrame{TimeSpan::zero(), value});
  Storyboard::SetTarget(*frames, object);
  Storyboard::SetTargetProperty(*frames, property);
  auto storyboard = pending.state->Storyboard();
  // Setters of one state share its storyboard: the first creates it if the state has none, and
  // later ones add to it.
  if (!storyboard) {
    storyboard = std::make_shared<Storyboard>();
    pending.state->SetStoryboard(storyboard);
  }
  storyboard->Children().push_back(frames);
  // The object is not null here: the path began at a found element, and an empty value on the way
  // fails.
  keepAlive_.push_back(object);
}

}  // namespace tarvolin::platform::ui::markup::detail
