/*
 * Passes each preference straight to the storage provider under its own key and holds no copy, so
 * a getter returns whatever the provider gives at that moment. A folder is split over two stores:
 * the future-access list holds the folder itself, and the settings hold only the token that leads
 * back to it. Saving writes both, and reading goes from the token to the list.
 */
#include "workflow/providers/SettingsProvider.h"

#include "foundation/injection/Factory.h"
#include "platform/storage/StorageApplicationPermissions.h"
#include "platform/storage/StorageFolder.h"

namespace tarvolin::workflow {

namespace storage = platform::storage;
using foundation::storage::IStorageProvider;

SettingsProvider& SettingsProvider::Instance() {
  // Built once, even under concurrent first calls, and keeps the storage provider the factory gave
  // then; a later change of binding does not reach it.
  static SettingsProvider instance(foundation::Factory::CommonFactory().GetInstance<IStorageProvider>());
  return instance;
}

SettingsProvider::SettingsProvider(std::shared_ptr<IStorageProvider> storageProvider)
    : storageProvider_(std::move(storageProvider)) {}

bool SettingsProvider::IsNeedPassword() const { return storageProvider_->ReadFromSettings<bool>(PasswordUseKey); }
void SettingsProvider::SetIsNeedPassword(bool value) { storageProvider_->WriteToSettings(PasswordUseKey, value); }

std::optional<std::string> SettingsProvider::ArchiveExtensionType() const {
  return storageProvider_->ReadFromSettings<std::optional<std::string>>(ExtensionKey);
}
void SettingsProvider::SetArchiveExtensionType(std::optional<std::string> value) {
  storageProvider_->WriteToSettings(ExtensionKey, value);
}

bool SettingsProvider::PreferencesSaved() const { return storageProvider_->ReadFromSettings<bool>(PreferencesName); }
void SettingsProvider::SetPreferencesSaved(bool value) { storageProvider_->WriteToSettings(PreferencesName, value); }

std::optional<std::string> SettingsProvider::ArchiveName() const {
  return storageProvider_->ReadFromSettings<std::optional<std::string>>(ArchiveNameKey);
}
void SettingsProvider::SetArchiveName(std::optional<std::string> value) {
  storageProvider_->WriteToSettings(ArchiveNameKey, value);
}

void SettingsProvider::SaveSavedFolder(const std::shared_ptr<storage::IStorageItem>& folder) {
  if (!folder) return;
  // Added before the setting is written: if adding throws, the setting still holds the earlier
  // token.
  auto token = storage::StorageApplicationPermissions::FutureAccessList()->Add(folder);
  storageProvider_->WriteToSettings(AccessTokenKey, token);
}

platform::async::Task<std::shared_ptr<storage::StorageFolder>> SettingsProvider::GetSavedFolderAsync() {
  auto token = storageProvider_->ReadFromSettings<std::optional<std::string>>(AccessTokenKey);
  if (!token || token->empty()) co_return nullptr;
  auto list = storage::StorageApplicationPermissions::FutureAccessList();
  // The entry can leave the list while the setting keeps its token, so a stored token alone proves
  // nothing.
  if (!list->ContainsItem(*token)) co_return nullptr;
  auto reopening = list->GetFolderAsync(*token);
  co_return co_await reopening;
}

}  // namespace tarvolin::workflow
