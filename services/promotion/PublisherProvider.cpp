#include "services/promotion/PublisherProvider.h"

#include "platform/async/TaskCompletionSource.h"
#include "platform/async/Tasks.h"

#include <optional>
#include <string_view>
#include <vector>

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

/// A member of a JSON object as it stands in the text: its name as written between the quotes, and
/// where its value begins and ends.
struct MemberText {
  std::string_view Name;
  std::size_t ValueBegin = 0;
  std::size_t ValueEnd = 0;
};

std::size_t SkipSpace(std::string_view text, std::size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
  return at;
}

/// Past the string that starts at `at` (its opening quote).
std::size_t SkipString(std::string_view text, std::size_t at) {
  for (++at; at < text.size(); ++at) {
    if (text[at] == '\\') ++at;
    else if (text[at] == '"') return at + 1;
  }
  return text.size();
}

/// Past the value that starts at `at`.
std::size_t SkipValue(std::string_view text, std::size_t at) {
  if (at >= text.size()) return at;
  if (text[at] == '"') return SkipString(text, at);
  if (text[at] == '{' || text[at] == '[') {
    int depth = 0;
    while (at < text.size()) {
      char c = text[at];
      if (c == '"') {
        at = SkipString(text, at);
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      if ((c == '}' || c == ']') && --depth == 0) return at + 1;
      ++at;
    }
    return at;
  }
  while (at < text.size() && text[at] != ',' && text[at] != '}' && text[at] != ']' && text[at] != ' ' &&
         text[at] != '\t' && text[at] != '\n' && text[at] != '\r')
    ++at;
  return at;
}

/// The members of the object `text` holds (JSON the serializer has read already), each with the place
/// of its value; `open` is set to the place of the opening brace. Null when `text` is no object.
std::optional<std::vector<MemberText>> ObjectMembers(std::string_view text, std::size_t& open) {
  std::size_t at = SkipSpace(text, 0);
  if (at >= text.size() || text[at] != '{') return std::nullopt;
  open = at;
  std::vector<MemberText> members;
  at = SkipSpace(text, at + 1);
  while (at < text.size() && text[at] == '"') {
    MemberText member;
    auto nameEnd = SkipString(text, at);
    member.Name = text.substr(at + 1, nameEnd - at - 2);
    at = SkipSpace(text, nameEnd);
    if (at >= text.size() || text[at] != ':') return std::nullopt;
    member.ValueBegin = SkipSpace(text, at + 1);
    member.ValueEnd = SkipValue(text, member.ValueBegin);
    members.push_back(member);
    at = SkipSpace(text, member.ValueEnd);
    if (at < text.size() && text[at] == ',') at = SkipSpace(text, at + 1);
  }
  return members;
}

/// The new content of the shared file: what it held (`original`) with only the device id put in, so
/// the other applications' entries keep every byte (their dates, their escapes, their spacing).
/// Members the file lacks are added after the opening brace; a file that holds no object is written
/// anew from `information`.
std::string MergedContent(const PublisherInformation& information, const std::string& original) {
  auto serializer = PublisherSerializer();
  platform::io::MemoryStream written;
  serializer.Serialize(written, information);
  auto bytes = written.ToArray();
  std::string fresh(bytes.begin(), bytes.end());
  std::size_t freshOpen = 0;
  std::size_t open = 0;
  auto ours = ObjectMembers(fresh, freshOpen);
  auto theirs = ObjectMembers(original, open);
  if (!ours || !theirs) return fresh;
  auto valueOf = [](std::string_view text, const std::vector<MemberText>& members, std::string_view name) {
    for (const auto& member : members)
      if (member.Name == name) return std::optional<std::string>(text.substr(member.ValueBegin, member.ValueEnd - member.ValueBegin));
    return std::optional<std::string>();
  };
  auto id = valueOf(fresh, *ours, "DeviceId");
  if (!id) return fresh;
  std::string content = original;
  // From the end, so the places found before stay right.
  for (auto member = theirs->rbegin(); member != theirs->rend(); ++member)
    if (member->Name == "DeviceId") content.replace(member->ValueBegin, member->ValueEnd - member->ValueBegin, *id);
  std::string added;
  for (const char* name : {"DeviceId", "InstalledApplications"}) {
    if (valueOf(original, *theirs, name)) continue;
    if (auto value = valueOf(fresh, *ours, name)) added += "\"" + std::string(name) + "\":" + *value + ",";
  }
  if (!added.empty()) {
    if (theirs->empty()) added.pop_back();
    content.insert(open + 1, added);
  }
  return content;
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
  if (information && information->DeviceId.IsEmpty()) {
    // A shared file that names no device (all zeros) keeps its list; the id comes from the setting, or
    // is new, as without the file.
    auto chosen = TryToGeneratePublisherInformationFromSettings();
    auto named = std::make_shared<PublisherInformation>(*information);
    if (chosen) named->DeviceId = chosen->DeviceId;
    else named->DeviceId = platform::Guid::NewGuid();
    std::lock_guard lock(mutex_);
    if (publisherInformation_ == information) publisherInformation_ = named;
    information = publisherInformation_;
  }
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
    // A file that holds our id already is left alone.
    if (content != original) {
      auto beginning = file->OpenTransactedWriteAsync();
      auto transaction = co_await beginning.ConfigureAwait(false);
      auto out = transaction->Stream();
      out->Write(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
      auto committing = transaction->CommitAsync();
      co_await committing.ConfigureAwait(false);
    }
  } catch (const std::exception&) {
    // A file that can't be opened or written stays as it is; the setting keeps the id.
  }
}

}  // namespace tarvolin::services::promotion
