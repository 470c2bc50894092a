// GCC 12 reports values moved out of finished coroutine promises as maybe uninitialized.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "services/promotion/PublisherProvider.h"

#include "platform/async/TaskCompletionSource.h"
#include "platform/async/Tasks.h"

#include <nlohmann/json.hpp>

#include "foundation/serialization/JsonSerializer.h"
#include "foundation/storage/IStorageProvider.h"
#include "platform/core/Exceptions.h"
#include "platform/io/MemoryStream.h"
#include "platform/storage/ApplicationData.h"
#include "platform/storage/StorageFile.h"
#include "platform/storage/StorageFolder.h"
#include "platform/storage/StorageStreamTransaction.h"

namespace tarvolin::services::promotion {

namespace {

using platform::async::Task;
using InformationPtr = std::shared_ptr<const PublisherInformation>;

std::mutex instanceMutex;
std::shared_ptr<PublisherProvider>& InstanceSlot() {
  static std::shared_ptr<PublisherProvider> instance;
  return instance;
}

platform::storage::ApplicationDataContainerSettings& LocalValues() {
  return platform::storage::ApplicationData::Current()->LocalSettings()->Values();
}

foundation::serialization::JsonSerializer PublisherSerializer() {
  foundation::serialization::JsonSerializer serializer;
  serializer.KnownTypes().push_back(foundation::serialization::TypeOf<InstalledApplication>());
  return serializer;
}

void HandleSharedFolderException() {
  if (foundation::storage::detail::IsDebuggerAttached())
    throw platform::InvalidOperationException(
        std::string("You must add shared folder for publisher into manifest of your project. Name of shared "
                    "folder must be ") +
        PublisherProvider::SharedFolderName);
}

/// The shared file, created empty when missing; null when the publisher folder is not declared or
/// can't be had.
Task<std::shared_ptr<platform::storage::StorageFile>> GetPublisherInformationFile() {
  std::shared_ptr<platform::storage::StorageFolder> folder;
  try {
    folder = platform::storage::ApplicationData::Current()->GetPublisherCacheFolder(PublisherProvider::SharedFolderName);
  } catch (const platform::ArgumentException&) {
    HandleSharedFolderException();
    co_return nullptr;
  } catch (const std::exception&) {
    co_return nullptr;
  }
  std::shared_ptr<platform::storage::StorageFile> file;
  try {
    auto creating = folder->CreateFileAsync(PublisherProvider::PublisherInfoFileName,
                                            platform::storage::CreationCollisionOption::OpenIfExists);
    file = co_await creating.ConfigureAwait(false);
  } catch (const std::exception&) {
    // A file that can't be had is treated as absent.
  }
  co_return file;
}

/// The new content of the shared file: `information` with every other member of what the file held
/// (`original`, an object) kept as it was read.
std::string MergedContent(const PublisherInformation& information, const std::string& original) {
  auto serializer = PublisherSerializer();
  platform::io::MemoryStream fresh;
  serializer.Serialize(fresh, information);
  auto ours = nlohmann::ordered_json::parse(fresh.ToArray());
  auto theirs = nlohmann::ordered_json::parse(original, nullptr, false);
  if (theirs.is_discarded() || !theirs.is_object()) return ours.dump();
  theirs["DeviceId"] = ours["DeviceId"];
  if (!theirs.contains("InstalledApplications")) theirs["InstalledApplications"] = ours["InstalledApplications"];
  return theirs.dump();
}

}  // namespace

std::shared_ptr<PublisherProvider> PublisherProvider::Instance() {
  std::lock_guard lock(instanceMutex);
  auto& slot = InstanceSlot();
  if (!slot) slot = std::make_shared<PublisherProvider>();
  return slot;
}

void PublisherProvider::SetInstance(std::shared_ptr<PublisherProvider> provider) {
  std::lock_guard lock(instanceMutex);
  InstanceSlot() = std::move(provider);
}

Task<InformationPtr> PublisherProvider::GetPublisherInformation() {
  std::unique_lock lock(mutex_);
  if (publisherInformation_) return Task<InformationPtr>::FromResult(publisherInformation_);
  // A load that failed (a file that doesn't deserialize) is tried again by the next caller.
  if (loading_ && !loading_->IsFaulted() && !loading_->IsCanceled()) return *loading_;
  // The load starts once the lock is released: it runs inline up to its first wait, and where the
  // file is at hand it takes the same lock to keep what it read.
  platform::async::TaskCompletionSource<InformationPtr> load;
  loading_ = load.GetTask();
  lock.unlock();
  platform::async::detail::Propagate(LoadAsync(), load);
  return load.GetTask();
}

Task<InformationPtr> PublisherProvider::LoadAsync() {
  auto self = shared_from_this();
  auto getting = GetPublisherInformationFile();
  auto file = co_await getting.ConfigureAwait(false);
  if (!file) co_return nullptr;
  std::vector<std::uint8_t> bytes;
  bool readable = true;
  try {
    auto opening = file->OpenStreamForReadAsync();
    auto stream = co_await opening.ConfigureAwait(false);
    if (stream->Length() > static_cast<std::int64_t>(MaxFileSize)) readable = false;
    else bytes = stream->ReadToEnd();
  } catch (const std::exception&) {
    readable = false;
  }
  if (!readable) {
    std::lock_guard lock(mutex_);
    fileUntouchable_ = true;
    co_return publisherInformation_;
  }
  if (bytes.empty()) co_return nullptr;  // an empty file counts as none
  auto information = std::make_shared<PublisherInformation>();
  try {
    platform::io::MemoryStream stream(std::move(bytes), false);
    *information = PublisherSerializer().Deserialize<PublisherInformation>(stream);
  } catch (...) {
    std::lock_guard lock(mutex_);
    fileUntouchable_ = true;
    throw;
  }
  std::lock_guard lock(mutex_);
  if (!publisherInformation_) publisherInformation_ = std::move(information);
  co_return publisherInformation_;
}

InformationPtr PublisherProvider::TryToGeneratePublisherInformationFromSettings() {
  auto stored = LocalValues().Lookup(DeviceIdSettingsKey).TryGet<platform::Guid>();
  if (!stored) return nullptr;
  auto information = std::make_shared<PublisherInformation>();
  information->DeviceId = *stored;
  return information;
}

void PublisherProvider::UpdateSettingsInformation(const PublisherInformation& information) {
  LocalValues().Insert(DeviceIdSettingsKey, information.DeviceId);
}

Task<> PublisherProvider::UpdateApplicationData() {
  auto self = shared_from_this();
  auto getting = GetPublisherInformation();
  auto information = co_await getting.ConfigureAwait(false);
  if (!information) {
    information = TryToGeneratePublisherInformationFromSettings();
    if (!information) {
      auto fresh = std::make_shared<PublisherInformation>();
      fresh->DeviceId = platform::Guid::NewGuid();
      information = std::move(fresh);
    }
    std::lock_guard lock(mutex_);
    if (!publisherInformation_) publisherInformation_ = information;
    information = publisherInformation_;
  }
  UpdateSettingsInformation(*information);
  auto rewriting = RewritePublisherInformation(information);
  co_await rewriting.ConfigureAwait(false);
}

Task<> PublisherProvider::RewritePublisherInformation(InformationPtr information) {
  if (!information) co_return;
  {
    std::lock_guard lock(mutex_);
    if (fileUntouchable_) co_return;
  }
  auto getting = GetPublisherInformationFile();
  auto file = co_await getting.ConfigureAwait(false);
  if (!file) co_return;
  try {
    // What the file holds now: another application may have written it since it was read.
    auto opening = file->OpenStreamForReadAsync();
    auto stream = co_await opening.ConfigureAwait(false);
    if (stream->Length() > static_cast<std::int64_t>(MaxFileSize)) co_return;
    auto bytes = stream->ReadToEnd();
    stream.reset();
    std::string original(bytes.begin(), bytes.end());
    if (!original.empty()) {
      try {
        platform::io::MemoryStream check(original, false);
        PublisherSerializer().Deserialize<PublisherInformation>(check);
      } catch (...) {
        co_return;  // someone else's file we can't read: left as it is
      }
    }
    auto content = MergedContent(*information, original);
    auto beginning = file->OpenTransactedWriteAsync();
    auto transaction = co_await beginning.ConfigureAwait(false);
    auto out = transaction->Stream();
    out->Write(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
    auto committing = transaction->CommitAsync();
    co_await committing.ConfigureAwait(false);
  } catch (const std::exception&) {
    // A file that can't be opened or written stays as it is; the setting keeps the id.
  }
}

}  // namespace tarvolin::services::promotion
