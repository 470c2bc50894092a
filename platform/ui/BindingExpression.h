// A live binding on one property of one target: resolves the source path, writes the (converted)
// value into the target's local layer, follows changes of every object along the path and of the
// target's DataContext, and for two-way bindings writes target changes back to the source.
// Created by DependencyObject::SetBinding (always through std::make_shared); the target owns it. The
// handlers it leaves on sources and on the target hold it weakly, so a source that announces a change
// after the target was dropped reaches nothing.
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/ui/Binding.h"

namespace tarvolin::platform::async {
class Dispatcher;
}

namespace tarvolin::platform::ui {

class DependencyObject;
class DependencyProperty;

class BindingExpression : public std::enable_shared_from_this<BindingExpression> {
 public:
  BindingExpression(DependencyObject& target, const DependencyProperty* property, Binding binding);
  ~BindingExpression();
  BindingExpression(const BindingExpression&) = delete;
  BindingExpression& operator=(const BindingExpression&) = delete;

  BindingMode Mode() const { return binding_.Mode; }
  const Binding& ParentBinding() const { return binding_; }
  /// Reads the source again and writes the target.
  void UpdateTarget();
  /// Writes `targetValue` back to the source (two-way bindings).
  void UpdateSource(const std::any& targetValue);

  void Attach();
  void Detach();

 private:
  struct Step {
    std::any object;
    std::string name;
  };
  std::any SourceRoot() const;
  /// Resolves the path, re-subscribing along it; returns whether the leaf value was found.
  bool Resolve(std::any& leaf);
  void Unsubscribe();
  void Write(const std::any& value);
  /// Re-reads the source unless the change came from this binding writing it back.
  void OnSourceChanged();

  DependencyObject* target_;
  const DependencyProperty* property_;
  Binding binding_;
  bool attached_ = false;
  bool updatingSource_ = false;
  std::vector<std::string> path_;
  std::vector<Step> steps_;  // the objects along the path and the name read from each
  std::vector<std::function<void()>> unsubscribers_;
  const DependencyProperty* dataContextProperty_ = nullptr;
  std::int64_t dataContextToken_ = 0;
  std::weak_ptr<async::Dispatcher> dispatcher_;  // the target's
};

}  // namespace tarvolin::platform::ui
