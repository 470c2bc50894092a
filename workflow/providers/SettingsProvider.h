// The packing preferences and a saved folder, kept in the local settings through the storage provider
// (a missing value reads as its type's default).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "foundation/storage/IStorageProvider.h"
#include "platform/async/Task.h"
#include "platform/storage/IStorageFolder.h"

namespace tarvolin::workflow {

class SettingsProvider {
 public:
  /// The key ends in a blank: the blank is part of it.
  static constexpr const char* PasswordUseKey = "PasswordUseKey ";
  static constexpr const char* ExtensionKey = "ExtensionKey";
  static constexpr const char* PreferencesName = "PreferencesName";
  static constexpr const char* ArchiveNameKey = "ArchiveName";
  static constexpr const char* AccessTokenKey = "AccessToken";

  /// The process-wide provider, created on first use; takes the storage provider from the factory.
  static SettingsProvider& Instance();
  explicit SettingsProvider(std::shared_ptr<foundation::storage::IStorageProvider> storageProvider);

  bool IsNeedPassword() const;
  void SetIsNeedPassword(bool value);
  std::optional<std::string> ArchiveExtensionType() const;
  void SetArchiveExtensionType(std::optional<std::string> value);
  bool PreferencesSaved() const;
  void SetPreferencesSaved(bool value);
  std::optional<std::string> ArchiveName() const;
  void SetArchiveName(std::optional<std::string> value);

  /// Adds the folder to the future-access list under a new token (earlier ones stay) and stores the
  /// token; nothing for none.
  void SaveSavedFolder(const std::shared_ptr<platform::storage::IStorageItem>& folder);
  /// The saved folder, or null when none is saved or its token no longer resolves.
  platform::async::Task<std::shared_ptr<platform::storage::StorageFolder>> GetSavedFolderAsync();

 private:
  std::shared_ptr<foundation::storage::IStorageProvider> storageProvider_;
};

}  // namespace tarvolin::workflow
