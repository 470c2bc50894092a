/*
 * Ties a property of one tree object to a path read from another. An empty path sets the source
 * object itself once and registers nothing. Otherwise a shared Tie carries the state: the callback
 * on the source owns it and runs Update, and a two-way tie adds a callback on the target that
 * reaches it weakly and runs WriteBack. BindToElement registers the callbacks before it makes the
 * first Update.
 */
#include "platform/ui/markup/RelativeBinding.h"

#include "platform/core/Exceptions.h"
#include "platform/ui/markup/XamlTypeRegistry.h"

namespace tarvolin::platform::ui::markup {

namespace {

struct Tie {
  std::weak_ptr<DependencyObject> target;
  std::weak_ptr<DependencyObject> source;
  // A component's root read while it is being built has no owner yet; its descendants cannot outlive
  // it in the tree, so they reach it by address.
  DependencyObject* unownedSource = nullptr;
  const DependencyProperty* property = nullptr;  // on the target
  const DependencyProperty* first = nullptr;     // on the source
  Binding rest;                                  // the remaining path, when there is one
  bool hasRest = false;
  Binding whole;
  // Set while either side is being written. WriteBack returns early on it, so a target change made
  // by Update is not sent back to the source.
  bool writing = false;
  std::int64_t sourceToken = 0;

  void Update(DependencyObject& s) {
    auto t = target.lock();
    if (!t) return;
    auto value = s.GetValue(first);
    writing = true;
    try {
      if (hasRest) {
        // A copy of the remaining path is bound to the object just read, so a new first-step value
        // replaces the old inner source.
        Binding next = rest;
        next.Source = value;
        t->SetBinding(property, next);
      } else {
        // Conversion happens here just for a one-step path. A longer one leaves it to the inner
        // binding, which carries the same Converter.
        if (whole.Converter)
          value = whole.Converter->Convert(value, property->ValueType(), whole.ConverterParameter,
                                           whole.ConverterLanguage);
        // The fallback is tested after conversion, so it also covers a converter that returns
        // nothing, and it is not converted itself.
        if (!value.has_value() && whole.FallbackValue.has_value()) value = whole.FallbackValue;
        t->SetValue(property, CastValue(value, property->ValueType()));
      }
    } catch (...) {
      writing = false;
      throw;
    }
    writing = false;
  }

  void WriteBack() {
    auto t = target.lock();
    auto keep = source.lock();
    auto s = unownedSource ? unownedSource : keep.get();
    if (!t || !s || writing) return;
    auto value = t->GetValue(property);
    if (whole.Converter)
      value = whole.Converter->ConvertBack(value, first->ValueType(), whole.ConverterParameter,
                                           whole.ConverterLanguage);
    writing = true;
    s->SetValue(first, value);
    writing = false;
  }
};

// Spaces are dropped wherever they stand: "A . B" gives A and B, "" gives no steps, and "A." keeps
// an empty last step.
std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> steps;
  std::string current;
  for (char c : path) {
    if (c == '.') {
      steps.push_back(current);
      current.clear();
    } else if (c != ' ') {
      current += c;
    }
  }
  if (!current.empty() || !steps.empty()) steps.push_back(current);
  return steps;
}

}  // namespace

const DependencyProperty* FindPropertyOf(const DependencyObject& object, const std::string& name) {
  // The shared pointer has an address but no owner, so it neither extends nor ends the life of the
  // object.
  auto held = std::any(std::const_pointer_cast<DependencyObject>(
      std::shared_ptr<const DependencyObject>(std::shared_ptr<void>(), &object)));
  if (auto type = XamlTypeRegistry::TypeOf(held))
    if (auto member = type->FindMember(name); member && member->Property) return member->Property;
  return DependencyProperty::Find(object, name);
}

void BindToElement(DependencyObject& target, const DependencyProperty* property,
                   const std::shared_ptr<DependencyObject>& source, const Binding& binding) {
  auto steps = SplitPath(binding.Path);
  if (steps.empty()) {
    std::any value = std::any(source);
    if (binding.Converter)
      value = binding.Converter->Convert(value, property->ValueType(), binding.ConverterParameter,
                                         binding.ConverterLanguage);
    target.SetValue(property, value);
    return;
  }
  auto first = FindPropertyOf(*source, steps.front());
  if (!first)
    throw ArgumentException("The binding source has no property \"" + steps.front() + "\".", "Path");
  auto tie = std::make_shared<Tie>();
  tie->target = target.SharedFromThis();
  tie->source = source;
  // A weak pointer made from an ownerless shared pointer can never be locked, so WriteBack needs
  // the raw address.
  if (source.use_count() == 0) tie->unownedSource = source.get();
  tie->property = property;
  tie->first = first;
  tie->whole = binding;
  if (steps.size() > 1) {
    tie->hasRest = true;
    tie->rest = binding;
    tie->rest.Path.clear();
    // For "A.B.C" the first step is A and this rebuilds "B.C".
    for (std::size_t i = 1; i < steps.size(); ++i) tie->rest.Path += (i > 1 ? "." : "") + steps[i];
  }
  tie->sourceToken = source->RegisterPropertyChangedCallback(
      first, [tie](DependencyObject& self, const DependencyProperty* p) {
        // The target does not unregister itself when it dies, so the next source change removes
        // the callback. The token is read through the tie because it is not yet known when the
        // lambda is made.
        if (tie->target.expired()) {
          self.UnregisterPropertyChangedCallback(p, tie->sourceToken);
          return;
        }
        tie->Update(self);
      });
  if (binding.Mode == BindingMode::TwoWay && !tie->hasRest) {
    std::weak_ptr<Tie> weakTie = tie;
    target.RegisterPropertyChangedCallback(property, [weakTie](DependencyObject&, const DependencyProperty*) {
      if (auto t = weakTie.lock()) t->WriteBack();
    });
  }
  // Unregistering before the first Update leaves that single read as the whole effect.
  if (binding.Mode == BindingMode::OneTime)
    source->UnregisterPropertyChangedCallback(first, tie->sourceToken);
  tie->Update(*source);
}

}  // namespace tarvolin::platform::ui::markup
