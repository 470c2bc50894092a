// A binding whose source is an element of the tree itself (the target, its templated parent, or a
// named element) rather than the data context. The source is held weakly, so an element bound to its
// own ancestor does not keep it alive. The first step of the path is followed through the source's
// property change; the rest, if any, by an ordinary binding re-made on every change of the first step.
#pragma once

#include <memory>

#include "platform/ui/Binding.h"
#include "platform/ui/DependencyObject.h"

namespace tarvolin::platform::ui::markup {

/// The dependency property `name` on `object`'s type, or null.
const DependencyProperty* FindPropertyOf(const DependencyObject& object, const std::string& name);

/// Binds `property` of `target` to `binding.Path` read from `source` (binding.Source is ignored).
/// Throws ArgumentException when the first step of the path is not a property of the source.
void BindToElement(DependencyObject& target, const DependencyProperty* property,
                   const std::shared_ptr<DependencyObject>& source, const Binding& binding);

}  // namespace tarvolin::platform::ui::markup
