// The unpacking page's view model: what a successful run leaves, the toast, the clipboard, the
// recent list and analytics, and the completion message with what the run skipped, renamed or found
// damaged.
#include "workflow/viewmodels/UnpackingViewModel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>

#include "foundation/application/IApplicationInfo.h"
#include "foundation/extensions/ByteSize.h"
#include "foundation/injection/Factory.h"
#include "foundation/threading/SynchronizationContextProvider.h"
#include "platform/archive/VolumeSet.h"
#include "platform/archive/EngineWorker.h"
#include "platform/async/Clock.h"
#include "platform/async/Tasks.h"
#include "platform/core/Exceptions.h"
#include "platform/storage/AppDataPaths.h"
#include "platform/storage/FolderPicker.h"
#include "platform/storage/InProgressFolder.h"
#include "platform/storage/StorageApplicationPermissions.h"
#include "platform/system/Launcher.h"
#include "platform/ui/PropertyAccessors.h"
#include "platform/ui/UIElement.h"
#include "platform/ui/Window.h"
#include "workflow/dialogs/INotificationDialog.h"
#include "workflow/models/Operation.h"
#include "workflow/providers/DefaultSettingsProvider.h"
#include "workflow/models/NaturalOrder.h"
#include "workflow/providers/FolderOpener.h"
#include "workflow/models/DownloadsFolderWrapper.h"
#include "workflow/providers/GoogleAnalyticsProvider.h"
#include "workflow/providers/RecentProvider.h"
#include "workflow/providers/ShareProvider.h"
#include "workflow/resources/CommonResources.h"
#include "workflow/resources/MainPageResources.h"
#include "workflow/resources/PackingPageResources.h"
#include "workflow/resources/UnpackingPageResources.h"
#include "workflow/viewmodels/CommonViewModel.h"
#include "workflow/viewmodels/LocalDateText.h"
#include "workflow/viewmodels/ViewModelLocator.h"
#include "workflow/navigation/FilesParameters.h"
#include "workflow/viewmodels/UnpackingViewModelParts.h"

namespace tarvolin::workflow {

using platform::async::Task;
using platform::storage::StorageFile;

namespace {

/// How many entries a damaged archive gave: "came out whole", or only "were unpacked" where the
/// archive's data failed its check and any of them may differ.
std::string UnpackedEntriesText(const ResultInfo::Tally& tally) {
  std::size_t count = tally.UnpackedEntries;
  if (tally.CheckFailed)
    return count == 1 ? UnpackingPageResources::WrittenEntryText()
                      : FormatText(UnpackingPageResources::WrittenEntriesPattern(), {std::to_string(count)});
  return count == 1 ? UnpackingPageResources::UnpackedEntryText()
                    : FormatText(UnpackingPageResources::UnpackedEntriesPattern(), {std::to_string(count)});
}

}  // namespace

Task<> UnpackingViewModel::OnSuccessAsync(ResultInfo result) {
  UnsubscribeKeyDown();
  // A damaged archive is never told as unpacked: the toast says so, and how much came out.
  const auto text = result.IsDamaged() ? FormatText(UnpackingPageResources::UnpackingDamagedPattern(),
                                                    {UnpackedEntriesText(result.UnpackTally())})
                                       : UnpackingPageResources::UnpackingCompletedSuccesfullyText();
  bool intoSubFolder = isUnpackToSubFolder && savedSubFolder;
  if (isUnpackToSubFolder && savedSubFolder)
    toastProvider->ShowConvertingToast(text, savedSubFolder);
  else if (DownloadsFolderWrapper::IsWrapper(savedFolder))
    toastProvider->ShowConvertingToast(text);
  else
    toastProvider->ShowConvertingToast(text, savedFolder);

  if (unpackingFile) {
    auto futureAccess = platform::storage::StorageApplicationPermissions::FutureAccessList();
    std::string token;
    if (isUnpackMultiPartArchive) {
      token = futureAccess->Add(unpackingFile);
    } else if (archiveToken && !archiveToken->Token.empty()) {
      token = archiveToken->Token;
      futureAccess->AddOrReplace(token, unpackingFile);
    }
    std::string path = intoSubFolder ? savedSubFolder->Path() : savedFolder->Path();
    SetContentToClipboard(path);
    // The run joins the recent list before its message shows: the message is where a person goes back
    // to the start page from, and the list there must already hold it.
    std::exception_ptr failure;
    try {
      auto operation = std::make_shared<Operation>();
      // A multi-part archive is one archive: its name without the part's suffix, and all parts' size.
      operation->SetName(isUnpackMultiPartArchive && !multiPartArchiveName.empty() ? multiPartArchiveName
                                                                                     : unpackingFile->Name());
      operation->SetPath(path);
      std::uint64_t size = 0;
      auto parts = isUnpackMultiPartArchive && !volumeFiles.empty() ? volumeFiles
                                                                     : std::vector<std::shared_ptr<StorageFile>>{unpackingFile};
      for (const auto& part : parts) {
        auto reading = part->GetBasicPropertiesAsync();
        auto properties = co_await reading;
        size += properties.Size;
      }
      operation->SetSize(std::to_string(size));
      operation->SetFileToken(token);
      operation->SetType(OperationType::Unpack);
      operation->SetDate(LocalDateText::Format(platform::async::Clock::Default()->UtcNow(), "dd MMM yyyy"));
      // The message waits for the live list only: writing the list may wait for another instance's
      // lock, and finishes in the background (a list that could not be written is said then).
      auto addition = RecentProvider::Instance().AddRecentOperation(operation);
      auto listing = addition.Listed;
      co_await listing;
      auto saving = RecentProvider::SayWhenNotSavedAsync(addition.Saved, toastProvider,
                                                         UnpackingPageResources::RecentListNotSavedText());
      platform::async::FireAndForget(saving);
    } catch (...) {
      failure = std::current_exception();
    }
    ShowMessageAfterCompletedUnpacking(intoSubFolder ? savedSubFolder->Name() : std::string(), result);
    if (failure) std::rethrow_exception(failure);
  }
  GoogleAnalyticsProvider::Instance().SendTarvolinEvent("Event unpacked");
}

void UnpackingViewModel::ShowMessageAfterCompletedUnpacking(const std::string& subFolderName,
                                                             const ResultInfo& result) {
  std::string shown;
  if (DownloadsFolderWrapper::IsWrapper(savedFolder)) {
    // The download area's real place, so a person can find the files (its path ends in a separator).
    shown = isUnpackToSubFolder ? savedFolder->Path() + subFolderName + "/" : savedFolder->Path();
  } else if (isUnpackToSubFolder && savedSubFolder) {
    // The message names where the files are: the new sub-folder, not the folder around it.
    shown = savedSubFolder->Path();
  } else {
    shown = savedFolderPath;
  }
  auto common = ViewModelLocator::Common();
  if (common && common->IsMobileDevice()) shown = "\n" + shown;
  const auto& tally = result.UnpackTally();
  SetCompletedMessageTitle(FormatText(result.IsDamaged() ? UnpackingPageResources::DamagedMessageTitlePattern()
                                                         : UnpackingPageResources::CompletedMessageTitlePattern(),
                                      {shown}));
  std::string text =
      isCanOpenFileExplorer ? OpenFolderPrompt() : PackingPageResources::CompletedMessageText();
  if (result.IsDamaged()) {
    text += "\n" + UnpackedEntriesText(tally);
    const auto& damaged = result.DamagedEntries();
    if (damaged.size() == 1)
      text += "\n" + FormatText(UnpackingPageResources::DamagedEntryPattern(), {damaged.front()});
    else if (!damaged.empty())
      text += "\n" + FormatText(UnpackingPageResources::DamagedEntriesPattern(),
                                {std::to_string(damaged.size()), NameList(damaged)});
    if (tally.EndsEarly) text += "\n" + UnpackingPageResources::ArchiveEndsEarlyText();
    if (tally.CheckFailed) text += "\n" + UnpackingPageResources::ArchiveCheckFailedText();
  }
  if (result.SkippedEntries() > 0)
    text += "\n" + FormatText(UnpackingPageResources::SkippedEntriesPattern(), {std::to_string(result.SkippedEntries())});
  if (tally.TooLongEntries > 0)
    text += "\n" + FormatText(UnpackingPageResources::TooLongEntriesPattern(), {std::to_string(tally.TooLongEntries)});
  // Files that were there are never replaced: what the person finds under a new name is said.
  if (result.RenamedEntries() == 1)
    text += "\n" + FormatText(UnpackingPageResources::RenamedEntryPattern(), {result.FirstRenamedPath()});
  else if (result.RenamedEntries() > 1)
    text += "\n" + FormatText(UnpackingPageResources::RenamedEntriesPattern(),
                              {std::to_string(result.RenamedEntries()), result.FirstRenamedPath()});
  SetCompletedMessageText(std::move(text));
  SetIsNeedShowCompletedMessage(true);
  if (common) common->SetIsAppBarVisible(false);
}

}  // namespace tarvolin::workflow
