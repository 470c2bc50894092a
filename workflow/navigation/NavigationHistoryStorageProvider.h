// Stores the navigation stack as two files of the application's storage: the entries as data-contract
// XML, and beside them the names of the types that occur in the entries (the entry type, the source
// type, the parameter types), which reading needs first so that the reader accepts the object-typed
// members. Names resolve only among the navigation types; a history naming anything else, or an
// unknown page without a registered page type, reads as no history at all.
#pragma once

#include <memory>

#include "foundation/storage/IStorageProvider.h"
#include "workflow/navigation/INavigationHistoryStorageProvider.h"

namespace tarvolin::workflow {

class NavigationHistoryStorageProvider : public INavigationHistoryStorageProvider {
 public:
  static constexpr const char* NavigationStackStorageKey = "NavigationProviderStack";
  static constexpr const char* KnownTypesStorageKey = "NavigationProviderStackKnownTypes";

  /// Takes the storage provider from the factory.
  NavigationHistoryStorageProvider();
  explicit NavigationHistoryStorageProvider(std::shared_ptr<foundation::storage::IStorageProvider> storageProvider);

  platform::async::Task<std::vector<std::shared_ptr<NavigationEntry>>> RestoreHistory() override;
  /// Writes the stack file first, then the type list. Entries are copied when the call is made.
  platform::async::Task<> StoreHistory(std::vector<std::shared_ptr<NavigationEntry>> navigationStack) override;

 private:
  const std::shared_ptr<foundation::storage::IStorageProvider> storageProvider_;
};

}  // namespace tarvolin::workflow
