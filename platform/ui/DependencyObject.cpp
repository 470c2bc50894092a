/*
 * Keeps an object's property values in layers and announces a change only when the effective value
 * differs. Setting, clearing and inheriting all end in Update, which reads the effective value,
 * edits the entry, reads it again and, on a difference, runs the property's callback, the virtual
 * hook and the listeners. An inheriting property then passes to the children, which repeat the
 * same steps. Bindings lie in a map beside the values, and local writes and clears decide there
 * first whether a binding stays.
 */
#include "platform/ui/DependencyObject.h"

#include "platform/async/Dispatcher.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Binding.h"
#include "platform/ui/BindingExpression.h"

namespace tarvolin::platform::ui {

DependencyObject::DependencyObject() : dispatcher_(async::Dispatcher::ForCurrentThread()) {}

bool DependencyObject::CheckAccess() const {
  // The dispatcher is held weakly, so once it is gone any thread passes, as for an object made
  // without one.
  auto dispatcher = dispatcher_.lock();
  return !dispatcher || dispatcher->HasThreadAccess();
}

void DependencyObject::VerifyAccess() const {
  if (!CheckAccess())
    throw InvalidOperationException(
        "The object belongs to another thread: post the change to its dispatcher.");
}

DependencyObject::~DependencyObject() {
  for (auto& [property, expression] : bindings_) expression->Detach();
}

std::any DependencyObject::ComputeEffective(const DependencyProperty* property, const Entry* entry) const {
  // A layer counts as set when its optional is filled, even with an empty value inside. With style
  // 3 and local 5 the result is 5, and 3 again once local is reset.
  if (entry) {
    if (entry->animation) return *entry->animation;
    if (entry->local) return *entry->local;
    if (entry->style) return *entry->style;
    if (entry->theme) return *entry->theme;
    if (property->Inherits() && entry->inherited) return *entry->inherited;
  }
  return property->DefaultValue();
}

std::any DependencyObject::GetValue(const DependencyProperty* property) const {
  auto found = values_.find(property);
  return ComputeEffective(property, found == values_.end() ? nullptr : &found->second);
}

void DependencyObject::Update(const DependencyProperty* property, const std::function<void(Entry&)>& change) {
  VerifyAccess();
  std::any before = GetValue(property);
  change(values_[property]);
  std::any after = GetValue(property);
  // A write below a stronger layer ends here: with an animation at 8, moving local from 5 to 6
  // gives 8 before and after, so nothing is announced, yet the 6 stays stored.
  if (property->AreEqual(before, after)) return;
  DependencyPropertyChangedEventArgs args(property, before, after);
  if (property->Changed()) property->Changed()(*this, args);
  OnPropertyChanged(args);
  if (!listeners_.empty()) {
    for (auto key : {property, static_cast<const DependencyProperty*>(nullptr)}) {
      auto listeners = listeners_.find(key);
      if (listeners == listeners_.end()) continue;
      // Looping over a copy lets a callback register or unregister for this same key without
      // invalidating the loop; a listener added meanwhile first runs at the next change.
      auto snapshot = listeners->second;
      for (auto& listener : snapshot)
        if (!*listener.removed) listener.callback(*this, property);
    }
  }
  // Read afresh because a callback may have set the value again: if this change made it 5 and a
  // callback then made it 7, passing on 5 would overwrite the 7 the children already got.
  if (property->Inherits()) PropagateInherited(property, GetValue(property));
}

void DependencyObject::PropagateInherited(const DependencyProperty* property, const std::any& value) {
  ForEachInheritanceChild([&](DependencyObject& child) {
    // A child with a stronger value stores the new inherited one but sees no effective change, so
    // the descent stops there.
    child.Update(property, [&](Entry& entry) { entry.inherited = value; });
  });
}

void DependencyObject::RefreshInheritedValues() {
  auto parent = InheritanceParent();
  for (auto property : DependencyProperty::InheritedProperties()) {
    if (!property->AppliesTo(*this)) continue;
    Update(property, [&](Entry& entry) {
      if (parent) entry.inherited = parent->GetValue(property);
      else entry.inherited.reset();
    });
  }
}

void DependencyObject::SetValue(const DependencyProperty* property, const std::any& value) {
  VerifyAccess();
  // Coerce throws before anything is touched, so a rejected value leaves the binding and the old
  // value in place.
  std::any stored = property->Coerce(value);
  std::shared_ptr<BindingExpression> twoWay;
  // While this flag is set, the binding survives the write and nothing is sent back to its source.
  if (!writingFromBinding_) {
    auto found = bindings_.find(property);
    if (found != bindings_.end()) {
      if (found->second->Mode() == BindingMode::TwoWay) {
        twoWay = found->second;
      } else {
        found->second->Detach();
        bindings_.erase(found);
      }
    }
  }
  Update(property, [&](Entry& entry) { entry.local = stored; });
  if (twoWay) twoWay->UpdateSource(GetValue(property));
}

void DependencyObject::ClearValue(const DependencyProperty* property) {
  VerifyAccess();
  auto found = bindings_.find(property);
  // Unlike SetValue, clearing drops a two-way binding too.
  if (found != bindings_.end() && !writingFromBinding_) {
    found->second->Detach();
    bindings_.erase(found);
  }
  Update(property, [](Entry& entry) { entry.local.reset(); });
}

std::any DependencyObject::ReadLocalValue(const DependencyProperty* property) const {
  auto found = values_.find(property);
  if (found == values_.end() || !found->second.local) return DependencyProperty::UnsetValue();
  return *found->second.local;
}

bool DependencyObject::HasLocalValue(const DependencyProperty* property) const {
  auto found = values_.find(property);
  return found != values_.end() && found->second.local.has_value();
}

void DependencyObject::SetLayerValue(const DependencyProperty* property, ValueLayer layer, const std::any& value) {
  // The local layer goes through SetValue so that the binding rules apply; the Local case below is
  // therefore not reached.
  if (layer == ValueLayer::Local) {
    SetValue(property, value);
    return;
  }
  std::any stored = property->Coerce(value);
  Update(property, [&](Entry& entry) {
    switch (layer) {
      case ValueLayer::Animation: entry.animation = stored; break;
      case ValueLayer::Style: entry.style = stored; break;
      case ValueLayer::ThemeStyle: entry.theme = stored; break;
      case ValueLayer::Local: break;
    }
  });
}

void DependencyObject::ClearLayerValue(const DependencyProperty* property, ValueLayer layer) {
  if (layer == ValueLayer::Local) {
    ClearValue(property);
    return;
  }
  // Without an entry there is nothing to clear, and Update would create one.
  if (values_.find(property) == values_.end()) return;
  Update(property, [&](Entry& entry) {
    switch (layer) {
      case ValueLayer::Animation: entry.animation.reset(); break;
      case ValueLayer::Style: entry.style.reset(); break;
      case ValueLayer::ThemeStyle: entry.theme.reset(); break;
      case ValueLayer::Local: break;
    }
  });
}

std::int64_t DependencyObject::RegisterPropertyChangedCallback(
    const DependencyProperty* property, std::function<void(DependencyObject&, const DependencyProperty*)> callback) {
  auto token = ++lastListenerToken_;
  listeners_[property].push_back({token, std::move(callback), std::make_shared<bool>(false)});
  return token;
}

void DependencyObject::UnregisterPropertyChangedCallback(const DependencyProperty* property, std::int64_t token) {
  // A token is looked up only under the key it was registered with, null included.
  auto found = listeners_.find(property);
  if (found == listeners_.end()) return;
  std::erase_if(found->second, [token](const Listener& l) {
    if (l.token != token) return false;
    *l.removed = true;
    return true;
  });
}

void DependencyObject::SetBinding(const DependencyProperty* property, const Binding& binding) {
  ClearBinding(property);
  auto expression = std::make_shared<BindingExpression>(*this, property, binding);
  // Stored before Attach, so code run by attaching already finds the expression.
  bindings_[property] = expression;
  expression->Attach();
}

std::shared_ptr<BindingExpression> DependencyObject::GetBindingExpression(const DependencyProperty* property) const {
  auto found = bindings_.find(property);
  return found == bindings_.end() ? nullptr : found->second;
}

void DependencyObject::ClearBinding(const DependencyProperty* property) {
  auto found = bindings_.find(property);
  if (found == bindings_.end()) return;
  found->second->Detach();
  bindings_.erase(found);
}

}  // namespace tarvolin::platform::ui
