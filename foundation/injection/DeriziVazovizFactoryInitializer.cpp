/*
 * Tells a factory which class stands behind each of six service interfaces: logging, application
 * information, storage, compression, file system and network information. Everything is registered
 * with the Singleton lifetime in a single call to SetBindings, which keeps no state of its own.
 */
#include "foundation/injection/DeriziVazovizFactoryInitializer.h"

#include "foundation/application/ApplicationInfo.h"
#include "foundation/files/FileSystemProvider.h"
#include "foundation/files/GZipStreamProvider.h"
#include "foundation/injection/Factory.h"
#include "foundation/logging/Logger.h"
#include "foundation/network/NetworkInformationProvider.h"
#include "foundation/storage/StorageProvider.h"
#include "platform/core/Exceptions.h"

namespace tarvolin::foundation {

void DeriziVazovizFactoryInitializer::SetBindings(Factory* factory) {
  // Tested before the first Bind, so a null factory is reported by argument name and nothing has
  // been registered.
  if (factory == nullptr) throw platform::ArgumentNullException("factory");
  // Bindings of the toolkit's services go here, each as a Singleton, in the order the header lists.
  factory->Bind<logging::ILogger, logging::Logger>(LifetimeMode::Singleton);
  // The interface comes first and its implementation second, here and in the bindings below.
  factory->Bind<application::IApplicationInfo, application::ApplicationInfo>(LifetimeMode::Singleton);
  factory->Bind<storage::IStorageProvider, storage::StorageProvider>(LifetimeMode::Singleton);
  factory->Bind<files::IGZipStreamProvider, files::GZipStreamProvider>(LifetimeMode::Singleton);
  factory->Bind<files::IFileSystemProvider, files::FileSystemProvider>(LifetimeMode::Singleton);
  factory->Bind<network::INetworkInformationProvider, network::NetworkInformationProvider>(
      LifetimeMode::Singleton);
}

}  // namespace tarvolin::foundation
