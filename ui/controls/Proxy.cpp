/*
 * Registers, when the first Proxy is constructed and only then, the pair of accessors through
 * which a binding reads and writes Value by name.
 */
#include "ui/controls/Proxy.h"

#include "platform/ui/PropertyAccessors.h"

namespace tarvolin::ui {

Proxy::Proxy() {
  static const bool registered = [] {
    platform::ui::PropertyAccessors::Register<Proxy, double>(
        "Value", [](Proxy& proxy) { return proxy.Value(); },
        [](Proxy& proxy, double value) { proxy.SetValue(value); });
    return true;
  }();
  (void)registered;
}

void Proxy::SetValue(double value) {
  value_ = value;
  RaisePropertyChanged("Value");
}

}  // namespace tarvolin::ui
