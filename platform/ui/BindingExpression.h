// A live binding on one property of one target: resolves the source path, writes the (converted)
// value into the target's local layer, follows changes of every object along the path and of the
// target's DataContext, and for two-way bindings writes target changes back to the source.
// Created by DependencyObject::SetBinding; the target owns it.
#pragma once

#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/ui/Binding.h"

namespace tarvolin::platform::ui {

class DependencyObject;
class DependencyProperty;

class BindingExpression {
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
};

}  // namespace tarvolin::platform::ui
