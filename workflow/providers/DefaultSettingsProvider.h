// Where extracted files and new archives go, and what a new archive is called by default: remembers
// the output folder the user chose (as a future-access token under the local setting "defaultFolder",
// so later runs may reopen it), falls back to the application's area of the download directory when
// none is remembered or the remembered one is gone, names folders for display, and proposes archive
// names.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/async/Task.h"
#include "platform/storage/IStorageFolder.h"
#include "workflow/models/IFile.h"

namespace tarvolin::workflow {

class DefaultSettingsProvider {
 public:
  static constexpr const char* DefaultFolderSettingskey = "defaultFolder";

  /// The process-wide provider, created on first use (also under concurrent first use).
  static DefaultSettingsProvider& Instance();

  /// The remembered folder, or the download area (a DownloadsFolderWrapper) when none is remembered,
  /// its token no longer resolves or the folder is gone; a stale token is dropped. File-system
  /// failures of the fallback reach the caller.
  platform::async::Task<std::shared_ptr<platform::storage::IStorageFolder>> GetSavedFolder();
  /// Remembers `folder`, replacing what the remembered token named.
  void SetSavedFolder(const std::shared_ptr<platform::storage::IStorageItem>& folder);
  /// "" for none, the wrapper's name for the download area, the path of any other folder.
  std::string GetSavedFolderPath(const std::shared_ptr<platform::storage::IStorageFolder>& folder) const;
  /// The first item's name without its extension, or the localized "UntitledLabel" when there is none.
  std::string GetArchiveFileName(const std::vector<std::shared_ptr<IFile>>* items) const;

 private:
  static std::string RemoveExtensionFromName(const std::string& name);
  void DropSavedToken(const std::string& token);
};

}  // namespace tarvolin::workflow
