/*
 * Forwards creation to the platform's download folder and answers the other storage-folder
 * operations with empty results. The name and path are process-wide strings behind one mutex, so
 * every instance reports the same values. Until InitializPathAndName has run, both are empty; it
 * first sets a provisional path, then learns the real location from a file it creates and deletes.
 */
#include "workflow/models/DownloadsFolderWrapper.h"

#include <filesystem>
#include <mutex>

#include "platform/appmodel/Package.h"
#include "platform/storage/BasicProperties.h"
#include "platform/storage/DownloadsFolder.h"
#include "platform/storage/StorageFile.h"
#include "platform/storage/StorageFolder.h"

namespace tarvolin::workflow {

namespace storage = platform::storage;
using platform::async::Task;

namespace {
std::mutex namesMutex;
std::string name;
std::string path;

// Replaces both strings under one lock, so no reader sees a half-written string.
void SetNames(std::string newName, std::string newPath) {
  std::lock_guard lock(namesMutex);
  name = std::move(newName);
  path = std::move(newPath);
}

// Gives a default-constructed result: a null pointer for single items, an empty vector for lists.
// Callers must check for null, since a lookup here doesn't throw.
template <typename T>
Task<T> Nothing() {
  co_return T{};
}
}  // namespace

Task<> DownloadsFolderWrapper::InitializPathAndName() {
  const auto displayName = platform::appmodel::Package::Current()->DisplayName();
  {
    // This provisional path stays if creating the file fails; the name isn't touched yet. The
    // block releases the lock before the first co_await, because the coroutine may resume on
    // another thread and a mutex must be unlocked by the thread that locked it.
    std::lock_guard lock(namesMutex);
    path = "Downloads/" + displayName;
  }
  // A unique name keeps an existing "tempFile" from failing the call, and means the deletion below
  // removes only the file made here.
  auto creating = storage::DownloadsFolder::CreateFileAsync("tempFile", storage::CreationCollisionOption::GenerateUniqueName);
  auto file = co_await creating.ConfigureAwait(false);
  std::filesystem::path created(file->Path());
  // For example, "/home/u/Downloads/Tarvolin/tempFile" gives the folder
  // "/home/u/Downloads/Tarvolin" and the parent "/home/u/Downloads", so with display name
  // "Tarvolin" the name becomes "Downloads/Tarvolin".
  auto applicationFolder = created.parent_path();
  auto downloads = applicationFolder.parent_path();
  SetNames(downloads.filename().string() + "/" + displayName, applicationFolder.string() + "/");
  // The names are already stored, so they stay valid even if this deletion fails.
  auto deleting = file->DeleteAsync();
  co_await deleting.ConfigureAwait(false);
}

std::string DownloadsFolderWrapper::Name() const {
  std::lock_guard lock(namesMutex);
  return name;
}

std::string DownloadsFolderWrapper::Path() const {
  std::lock_guard lock(namesMutex);
  return path;
}

Task<std::shared_ptr<storage::StorageFile>> DownloadsFolderWrapper::CreateFileAsync(std::string desiredName) {
  return storage::DownloadsFolder::CreateFileAsync(std::move(desiredName));
}

Task<std::shared_ptr<storage::StorageFolder>> DownloadsFolderWrapper::CreateFolderAsync(std::string desiredName) {
  return storage::DownloadsFolder::CreateFolderAsync(std::move(desiredName));
}

Task<std::shared_ptr<storage::StorageFile>> DownloadsFolderWrapper::CreateFileAsync(
    std::string desiredName, storage::CreationCollisionOption option) {
  // Options that would replace or open an existing item become a unique name, so the result may be
  // named differently from desiredName; use the returned item's name.
  if (option != storage::CreationCollisionOption::FailIfExists) option = storage::CreationCollisionOption::GenerateUniqueName;
  return storage::DownloadsFolder::CreateFileAsync(std::move(desiredName), option);
}

Task<std::shared_ptr<storage::StorageFolder>> DownloadsFolderWrapper::CreateFolderAsync(
    std::string desiredName, storage::CreationCollisionOption option) {
  if (option != storage::CreationCollisionOption::FailIfExists) option = storage::CreationCollisionOption::GenerateUniqueName;
  return storage::DownloadsFolder::CreateFolderAsync(std::move(desiredName), option);
}

// Completes without an error, so a caller can't tell from the task that nothing was renamed.
Task<> DownloadsFolderWrapper::RenameAsync(std::string, storage::NameCollisionOption) { co_return; }
Task<> DownloadsFolderWrapper::DeleteAsync(storage::StorageDeleteOption) { co_return; }
Task<storage::BasicProperties> DownloadsFolderWrapper::GetBasicPropertiesAsync() {
  return Nothing<storage::BasicProperties>();
}
Task<std::shared_ptr<storage::StorageFile>> DownloadsFolderWrapper::GetFileAsync(std::string) {
  return Nothing<std::shared_ptr<storage::StorageFile>>();
}
Task<std::shared_ptr<storage::StorageFolder>> DownloadsFolderWrapper::GetFolderAsync(std::string) {
  return Nothing<std::shared_ptr<storage::StorageFolder>>();
}
Task<std::shared_ptr<storage::IStorageItem>> DownloadsFolderWrapper::GetItemAsync(std::string) {
  return Nothing<std::shared_ptr<storage::IStorageItem>>();
}
Task<std::shared_ptr<storage::IStorageItem>> DownloadsFolderWrapper::TryGetItemAsync(std::string) {
  return Nothing<std::shared_ptr<storage::IStorageItem>>();
}
Task<std::vector<std::shared_ptr<storage::StorageFile>>> DownloadsFolderWrapper::GetFilesAsync() {
  return Nothing<std::vector<std::shared_ptr<storage::StorageFile>>>();
}
Task<std::vector<std::shared_ptr<storage::StorageFolder>>> DownloadsFolderWrapper::GetFoldersAsync() {
  return Nothing<std::vector<std::shared_ptr<storage::StorageFolder>>>();
}
Task<std::vector<std::shared_ptr<storage::IStorageItem>>> DownloadsFolderWrapper::GetItemsAsync() {
  return Nothing<std::vector<std::shared_ptr<storage::IStorageItem>>>();
}

}  // namespace tarvolin::workflow
