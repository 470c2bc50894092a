/*
 * Keeps the output folder in two places that have to stay in step: the local setting holds a
 * token, the future-access list holds the folder behind it. SetSavedFolder fills both,
 * GetSavedFolder reads the token and reopens the folder through the list, and DropSavedToken
 * clears both once the folder proves gone. When nothing can be reopened, the caller gets a
 * DownloadsFolderWrapper instead. Display paths and proposed archive names touch neither store.
 */
#include "workflow/providers/DefaultSettingsProvider.h"

#include "platform/core/Exceptions.h"
#include "platform/storage/ApplicationData.h"
#include "platform/storage/StorageApplicationPermissions.h"
#include "platform/storage/StorageFolder.h"
#include "workflow/models/DownloadsFolderWrapper.h"
#include "workflow/resources/PackingPageResources.h"

namespace tarvolin::workflow {

namespace storage = platform::storage;

namespace {
storage::ApplicationDataContainerSettings& LocalValues() {
  return storage::ApplicationData::Current()->LocalSettings()->Values();
}

std::string SavedToken() {
  // A setting of another type counts as no token, so Get is reached only when the value is a
  // string.
  auto value = LocalValues().Lookup(DefaultSettingsProvider::DefaultFolderSettingskey);
  return value.Type() == storage::PropertyType::String ? value.Get<std::string>() : std::string();
}
}  // namespace

DefaultSettingsProvider& DefaultSettingsProvider::Instance() {
  static DefaultSettingsProvider instance;
  return instance;
}

void DefaultSettingsProvider::DropSavedToken(const std::string& token) {
  auto list = storage::StorageApplicationPermissions::FutureAccessList();
  // The token may already be unknown to the list when this is called, so the removal there is
  // conditional, while the setting goes in either case.
  if (list->ContainsItem(token)) list->Remove(token);
  LocalValues().Remove(DefaultFolderSettingskey);
}

platform::async::Task<std::shared_ptr<storage::IStorageFolder>> DefaultSettingsProvider::GetSavedFolder() {
  auto token = SavedToken();
  if (!token.empty()) {
    auto list = storage::StorageApplicationPermissions::FutureAccessList();
    std::shared_ptr<storage::StorageFolder> folder;
    bool known = list->ContainsItem(token);
    // A list that could not be read whole in this run may still hold the token: the setting is kept.
    bool gone = !known && list->IsComplete();
    if (known) {
      try {
        auto reopening = list->GetFolderAsync(token);
        folder = co_await reopening;
      } catch (const platform::FileNotFoundException&) {
        gone = true;  // the folder is no longer there
      } catch (const platform::DirectoryNotFoundException&) {
        gone = true;
      } catch (const platform::ArgumentException&) {
        gone = true;  // the token names a file, or nothing
      } catch (const std::exception&) {
        // A passing failure (an unmounted disk, an I/O error): Downloads for now, the folder kept.
      }
    }
    if (folder) co_return folder;
    if (gone) DropSavedToken(token);
  }
  auto initializing = DownloadsFolderWrapper::InitializPathAndName();
  // Awaited before the wrapper is made, and outside the try block above, so a failure here leaves
  // through the returned task.
  co_await initializing;
  co_return std::make_shared<DownloadsFolderWrapper>();
}

void DefaultSettingsProvider::SetSavedFolder(const std::shared_ptr<storage::IStorageItem>& folder) {
  if (!folder) return;
  auto list = storage::StorageApplicationPermissions::FutureAccessList();
  auto token = SavedToken();
  if (!token.empty()) {
    // Reusing the token keeps the stored setting valid without rewriting it, and the list gains no
    // second entry for the output folder.
    list->AddOrReplace(token, folder);
    return;
  }
  LocalValues().Insert(DefaultFolderSettingskey, storage::PropertyValue(list->Add(folder)));
}

std::string DefaultSettingsProvider::GetSavedFolderPath(const std::shared_ptr<storage::IStorageFolder>& folder) const {
  if (!folder) return {};
  if (auto wrapper = std::dynamic_pointer_cast<DownloadsFolderWrapper>(folder)) return wrapper->Name();
  return folder->Path();
}

std::string DefaultSettingsProvider::GetArchiveFileName(const std::vector<std::shared_ptr<IFile>>* items) const {
  if (items && !items->empty() && items->front()) return RemoveExtensionFromName(items->front()->Name());
  return PackingPageResources::UntitledLabel();
}

std::string DefaultSettingsProvider::RemoveExtensionFromName(const std::string& name) {
  // Only the last dot counts, and a leading one is no extension: "a.tar.gz" gives "a.tar", while
  // ".profile" and "notes" stay whole.
  auto dot = name.rfind('.');
  return dot != std::string::npos && dot > 0 ? name.substr(0, dot) : name;
}

}  // namespace tarvolin::workflow
