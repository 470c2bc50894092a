// The description of one binding: where the value comes from (an explicit Source, or the target's
// DataContext when none is given), the dotted property path read from it, the direction, and an
// optional converter. DependencyObject::SetBinding turns it into a live BindingExpression.
//
// Sources are std::any values. A dependency object travels as std::shared_ptr<DependencyObject>
// (Binding::FromObject does that); any other object is reached through the property accessors its
// type registered (PropertyAccessors), held as the std::shared_ptr it was registered for.
#pragma once

#include <any>
#include <memory>
#include <string>

#include "platform/ui/IValueConverter.h"

namespace tarvolin::platform::ui {

class DependencyObject;

enum class BindingMode { OneWay = 1, OneTime = 2, TwoWay = 3 };

class Binding {
 public:
  Binding() = default;
  explicit Binding(std::string path, BindingMode mode = BindingMode::OneWay) : Path(std::move(path)), Mode(mode) {}

  /// A source value holding a dependency object in the form bindings understand.
  static std::any FromObject(const std::shared_ptr<DependencyObject>& object) { return std::any(object); }

  std::string Path;
  BindingMode Mode = BindingMode::OneWay;
  /// The source; when empty, the target's DataContext is the source and is followed as it changes.
  std::any Source;
  std::shared_ptr<IValueConverter> Converter;
  std::any ConverterParameter;
  std::string ConverterLanguage;
  /// Written when the path cannot be resolved; the property's default value when empty.
  std::any FallbackValue;
};

}  // namespace tarvolin::platform::ui
