// The user interface's own bindings: message boxes, the navigation history storage and the
// navigation provider, each a single instance created on first use.
#pragma once

#include "foundation/injection/FactoryInitializer.h"

namespace tarvolin::ui::shell {

class DeriziVazovizControlsFactoryInitializer : public foundation::FactoryInitializer {
 public:
  DeriziVazovizControlsFactoryInitializer() = default;
  /// ArgumentNullException "initializedFactory" for a null factory.
  void SetBindings(foundation::Factory* initializedFactory) override;
};

}  // namespace tarvolin::ui::shell
