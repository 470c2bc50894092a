/*
 * Opens the storage below a data root once and hands the same object to later callers. Current
 * looks the root up in a map under one mutex and builds the object when it is new; the constructor
 * prepares the folders before it loads the settings and the access list from them. CloseAll
 * empties the map and flushes what was in it.
 */
#include "platform/storage/ApplicationData.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <system_error>

#include "platform/core/Exceptions.h"
#include "platform/storage/AppDataPaths.h"
#include "platform/storage/FileSystemFaults.h"
#include "platform/storage/SharedFile.h"
#include "platform/storage/detail/FileIo.h"

namespace tarvolin::platform::storage {

namespace fs = std::filesystem;

namespace {
// Guards the map alone; an object's own flush runs without it.
std::mutex instancesMutex;
std::map<fs::path, std::shared_ptr<ApplicationData>>& Instances() {
  // Allocated and never deleted, so the map still exists when the exit handler runs, whatever the
  // order in which statics are destroyed.
  static auto* instances = new std::map<fs::path, std::shared_ptr<ApplicationData>>();
  return *instances;
}
}  // namespace

std::shared_ptr<ApplicationData> ApplicationData::Current() {
  // Settings changes are written out soon after they are made; the exit handler writes what is left.
  static const bool flushAtExit = [] { return std::atexit([] { ApplicationData::CloseAll(); }) == 0; }();
  (void)flushAtExit;
  auto root = AppDataPaths::DataRoot();
  // Held while a new object is built, so two threads asking for the same new root get one object,
  // not two writing the same files.
  std::lock_guard lock(instancesMutex);
  auto found = Instances().find(root);
  if (found != Instances().end()) return found->second;
  auto instance = std::make_shared<ApplicationData>(root);  // a refused folder leaves no entry behind
  Instances().emplace(root, instance);
  return instance;
}

void ApplicationData::CloseAll() {
  std::map<fs::path, std::shared_ptr<ApplicationData>> closing;
  {
    std::lock_guard lock(instancesMutex);
    // Taken out under the lock but flushed after it is released: a warning handler that calls
    // Current() during the flush would otherwise wait on a mutex its own thread holds.
    closing.swap(Instances());
  }
  for (auto& [root, data] : closing) {
    try {
      data->Flush();
    } catch (const std::exception& error) {
      // Said where warnings go; the objects' destructors try once more.
      StorageWarnings::Report("Changes made in this run could not all be saved: " + std::string(error.what()));
    } catch (...) {
    }
  }
}

ApplicationData::ApplicationData(fs::path root) : root_(std::move(root)) {
  // Must come first: nothing is swept, created or read below a root that another user owns or can
  // change.
  AppDataPaths::EnsurePrivateRoot(root_);
  // Writes cut off by a crash or a kill leave hidden temporary files that nothing else would reach.
  detail::SweepStaleTemporaries(root_, std::chrono::hours(1));
  for (const char* folder : {"LocalState", "RoamingState", "TempState", "Settings"}) {
    std::error_code error;
    fs::create_directories(root_ / folder, error);
    if (error) detail::ThrowErrno(error.value(), (root_ / folder).string());
  }
  localSettings_ = std::make_shared<ApplicationDataContainer>(
      "", ApplicationDataContainerSettings::Load(root_ / "Settings" / "settings.json"));
  futureAccessList_ = std::make_shared<StorageItemAccessList>(root_ / "Settings" / "FutureAccessList.json");
}

std::shared_ptr<StorageFolder> ApplicationData::LocalFolder() const {
  return std::make_shared<StorageFolder>(detail::ItemPlace::ForRoot(root_ / "LocalState", false));
}

std::shared_ptr<StorageFolder> ApplicationData::RoamingFolder() const {
  return std::make_shared<StorageFolder>(detail::ItemPlace::ForRoot(root_ / "RoamingState", false));
}

std::shared_ptr<StorageFolder> ApplicationData::TemporaryFolder() const {
  return std::make_shared<StorageFolder>(detail::ItemPlace::ForRoot(root_ / "TempState", false));
}

const std::vector<std::string>& ApplicationData::DeclaredPublisherCacheFolders() {
  static const std::vector<std::string> declared{"InstalledApplications"};
  return declared;
}

std::shared_ptr<StorageFolder> ApplicationData::GetPublisherCacheFolder(const std::string& folderName) const {
  const auto& declared = DeclaredPublisherCacheFolders();
  // The name must match a declared one exactly before it becomes part of a path, so something like
  // "../x" never reaches the file system.
  if (std::find(declared.begin(), declared.end(), folderName) == declared.end())
    throw ArgumentException("The package declares no publisher cache folder named \"" + folderName + "\".",
                            "folderName");
  auto path = AppDataPaths::PublisherCacheFolder(folderName);
  FileSystemFaults::Check(FileOperation::CreateFolder, path.string());
  std::error_code error;
  fs::create_directories(path, error);
  if (error) detail::ThrowErrno(error.value(), path.string());
  return std::make_shared<StorageFolder>(detail::ItemPlace::ForRoot(path, false));
}

void ApplicationData::Flush() {
  // Holds the settings' failure until the access list has had its turn. When both fail, the list's
  // exception is the one that leaves.
  std::exception_ptr failure;
  try {
    localSettings_->Values().Flush();
  } catch (...) {
    failure = std::current_exception();
  }
  futureAccessList_->Flush();  // tried even when the settings failed
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tarvolin::platform::storage
