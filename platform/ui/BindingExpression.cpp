/*
 * Keeps one target property in step with a dotted source path. Attach starts it, and each update
 * then runs UpdateTarget, which has Resolve walk the path, takes the leaf, the fallback or the
 * default, converts a found leaf and hands the result to Write. Unless the binding is OneTime,
 * Resolve also leaves change handlers along the path, which lead through OnSourceChanged back to
 * UpdateTarget. UpdateSource goes the other way, using the steps the last Resolve recorded. The
 * attached_ and updatingSource_ flags stop late updates and echoes.
 */
#include "platform/ui/BindingExpression.h"

#include "platform/async/Dispatcher.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/DependencyObject.h"
#include "platform/ui/DependencyProperty.h"
#include "platform/ui/PropertyAccessors.h"

namespace tarvolin::platform::ui {

namespace {
// Spaces and empty parts are dropped, so "User. .Name" gives {User, Name}. An empty path gives no
// parts: Resolve then yields the source itself and UpdateSource does nothing.
std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : path) {
    if (c == '.') {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else if (c != ' ') {
      current += c;
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}
}  // namespace

BindingExpression::BindingExpression(DependencyObject& target, const DependencyProperty* property,
                                     Binding binding)
    : target_(&target),
      property_(property),
      binding_(std::move(binding)),
      path_(SplitPath(binding_.Path)),
      dispatcher_(target.OwnerDispatcher()) {}

BindingExpression::~BindingExpression() { Unsubscribe(); }

void BindingExpression::Attach() {
  attached_ = true;
  if (!binding_.Source.has_value()) {
    dataContextProperty_ = DependencyProperty::Find(*target_, "DataContext");
    if (dataContextProperty_ && dataContextProperty_ != property_) {
      // weak_from_this works only once a shared_ptr owns the object, so this can't move into the
      // constructor. The mode isn't asked, so even a OneTime binding reads again when the
      // DataContext changes.
      std::weak_ptr<BindingExpression> weak = weak_from_this();
      dataContextToken_ = target_->RegisterPropertyChangedCallback(
          dataContextProperty_, [weak](DependencyObject&, const DependencyProperty*) {
            if (auto self = weak.lock()) self->UpdateTarget();
          });
    }
  }
  UpdateTarget();
}

void BindingExpression::Detach() {
  if (!attached_) return;
  attached_ = false;
  Unsubscribe();
  if (dataContextToken_ != 0) target_->UnregisterPropertyChangedCallback(dataContextProperty_, dataContextToken_);
  dataContextToken_ = 0;
}

std::any BindingExpression::SourceRoot() const {
  if (binding_.Source.has_value()) return binding_.Source;
  // A binding of DataContext itself reads the inherited context, not its own result.
  if (dataContextProperty_ == property_) {
    if (auto parent = target_->InheritanceParent()) return parent->GetValue(property_);
    return {};
  }
  if (dataContextProperty_) return target_->GetValue(dataContextProperty_);
  return {};
}

void BindingExpression::Unsubscribe() {
  // Moved out first, so a call that comes back here during the loop finds the list empty and
  // removes no handler twice.
  auto unsubscribers = std::move(unsubscribers_);
  unsubscribers_.clear();
  for (auto& unsubscribe : unsubscribers) unsubscribe();
}

bool BindingExpression::Resolve(std::any& leaf) {
  Unsubscribe();
  steps_.clear();
  std::any current = SourceRoot();
  bool follow = binding_.Mode != BindingMode::OneTime;
  for (const auto& name : path_) {
    // Recorded before the lookup, so steps_ also holds the name at which a failed walk stopped.
    steps_.push_back({current, name});
    if (auto object = detail::AsDependencyObject(current)) {
      auto property = DependencyProperty::Find(*object, name);
      if (!property) return false;
      if (follow) {
        std::weak_ptr<BindingExpression> weakSelf = weak_from_this();
        auto token = object->RegisterPropertyChangedCallback(
            property, [weakSelf](DependencyObject&, const DependencyProperty*) {
              if (auto self = weakSelf.lock()) self->OnSourceChanged();
            });
        std::weak_ptr<DependencyObject> weak = object;
        unsubscribers_.push_back([weak, property, token] {
          if (auto o = weak.lock()) o->UnregisterPropertyChangedCallback(property, token);
        });
      }
      current = object->GetValue(property);
      continue;
    }
    auto accessor = PropertyAccessors::Find(current, name);
    if (!accessor) return false;
    if (follow && accessor->Notifier) {
      if (auto notifier = accessor->Notifier(current)) {
        std::weak_ptr<BindingExpression> weakSelf = weak_from_this();
        auto token = notifier->PropertyChanged().Add(
            [weakSelf, name](const std::any&, const PropertyChangedEventArgs& args) {
              // An empty PropertyName counts as a change of every property.
              if (!args.PropertyName.empty() && args.PropertyName != name) return;
              if (auto self = weakSelf.lock()) self->OnSourceChanged();
            });
        // The copy keeps the model alive while the handler is on it; dependency objects above are
        // held weakly instead.
        auto keepAlive = current;
        unsubscribers_.push_back([notifier, token, keepAlive] { notifier->PropertyChanged().Remove(token); });
      }
    }
    current = accessor->Get(current);
  }
  leaf = current;
  return true;
}

void BindingExpression::OnSourceChanged() {
  // A model may announce changes from any thread; the target is read and written on its own only.
  if (auto dispatcher = dispatcher_.lock(); dispatcher && !dispatcher->HasThreadAccess()) {
    std::weak_ptr<BindingExpression> weak = weak_from_this();
    dispatcher->Post([weak] {
      if (auto self = weak.lock()) self->UpdateTarget();
    });
    return;
  }
  // The echo of a write-back ends here, so the target keeps the value it sent even if the source
  // stored another.
  if (updatingSource_) return;
  UpdateTarget();
}

void BindingExpression::UpdateTarget() {
  // An update posted by OnSourceChanged can run after Detach.
  if (!attached_) return;
  std::any leaf;
  bool found = Resolve(leaf);
  std::any value = found ? leaf : binding_.FallbackValue;
  if (!found && !value.has_value()) value = property_->DefaultValue();
  // Fallback and default values skip the converter; a found but empty leaf still goes through it.
  if (binding_.Converter && found)
    value = binding_.Converter->Convert(value, property_->ValueType(), binding_.ConverterParameter,
                                        binding_.ConverterLanguage);
  Write(value);
}

void BindingExpression::Write(const std::any& value) {
  // The earlier value is put back rather than false, so a write nested in another leaves the outer
  // one marked.
  bool previous = target_->writingFromBinding_;
  target_->writingFromBinding_ = true;
  try {
    target_->SetValue(property_, value);
  } catch (const ArgumentException&) {
    // A value the property cannot hold is a binding error: the target shows its default instead.
    target_->SetValue(property_, property_->DefaultValue());
  } catch (...) {
    target_->writingFromBinding_ = previous;
    throw;
  }
  target_->writingFromBinding_ = previous;
}

void BindingExpression::UpdateSource(const std::any& targetValue) {
  // A walk that stopped early has fewer steps than names: if "User" can't be found for
  // "User.Name", steps_ has 1 entry against 2 and nothing is written.
  if (!attached_ || updatingSource_ || steps_.empty() || steps_.size() != path_.size()) return;
  const auto& last = steps_.back();
  std::any value = targetValue;
  updatingSource_ = true;
  try {
    if (auto object = detail::AsDependencyObject(last.object)) {
      if (auto property = DependencyProperty::Find(*object, last.name)) {
        if (binding_.Converter)
          value = binding_.Converter->ConvertBack(value, property->ValueType(), binding_.ConverterParameter,
                                                  binding_.ConverterLanguage);
        object->SetValue(property, value);
      }
    } else if (auto accessor = PropertyAccessors::Find(last.object, last.name); accessor && accessor->Set) {
      // No property type is known for an accessor, so the converter is asked for std::any.
      if (binding_.Converter)
        value = binding_.Converter->ConvertBack(value, typeid(std::any), binding_.ConverterParameter,
                                                binding_.ConverterLanguage);
      accessor->Set(last.object, value);
    }
  } catch (...) {
    updatingSource_ = false;
    throw;
  }
  updatingSource_ = false;
}

}  // namespace tarvolin::platform::ui
