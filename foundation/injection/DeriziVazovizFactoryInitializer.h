// The toolkit's own bindings. As the toolkit's services are added, each is bound here as a Singleton,
// in this order: ILogger, IApplicationInfo, IStorageProvider, IGZipStreamProvider, IFileSystemProvider,
// INetworkInformationProvider. Until a service exists its line is absent, so the initializer may already
// run at start-up.
#pragma once

#include "foundation/injection/FactoryInitializer.h"

namespace tarvolin::foundation {

class DeriziVazovizFactoryInitializer : public FactoryInitializer {
 public:
  DeriziVazovizFactoryInitializer() = default;
  void SetBindings(Factory* factory) override;
};

}  // namespace tarvolin::foundation
