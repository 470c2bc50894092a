// Small helpers the controls and attached listeners share when they declare their properties.
#pragma once

#include <utility>

#include "platform/core/Exceptions.h"
#include "platform/ui/DependencyObject.h"
#include "platform/ui/DependencyProperty.h"

namespace tarvolin::ui::detail {

/// Registers the dependency property `name` of `Owner` with its default value and change callback.
template <typename T, typename Owner>
const platform::ui::DependencyProperty* Property(const char* name, T defaultValue = T{},
                                                 platform::ui::PropertyChangedCallback changed = {}) {
  return platform::ui::DependencyProperty::Register<T, Owner>(name, std::move(defaultValue), std::move(changed));
}

/// The object an attached property's getter or setter was given; null is an ArgumentNullException naming
/// the argument.
inline platform::ui::DependencyObject& Checked(platform::ui::DependencyObject* obj, const char* name = "obj") {
  if (!obj) throw platform::ArgumentNullException(name);
  return *obj;
}

}  // namespace tarvolin::ui::detail
