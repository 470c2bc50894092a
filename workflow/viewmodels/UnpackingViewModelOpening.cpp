// The unpacking page's view model: opening the archive handed over (one file, or the parts of a
// multi-part archive), its reading with progress, stop and reading again, the reasons an archive is
// refused, and browsing and selecting its entries.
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

using platform::AsyncStatus;
using platform::async::Task;
using platform::storage::StorageFile;
using platform::ui::ListViewSelectionMode;
using platform::ui::NotifyCollectionChangedAction;
using unpacking::EngineMemoryLimitText;
using unpacking::EngineTimeLimitText;
using unpacking::PostToUi;

namespace {

/// Runs `f` when the scope ends, however it ends.
template <typename F>
struct OnExit {
  F f;
  ~OnExit() { f(); }
};
template <typename F>
OnExit(F) -> OnExit<F>;

}  // namespace

// ---- opening ----------------------------------------------------------------------------------------

void UnpackingViewModel::InitializeViewModelExecute() {
  auto init = InitializeViewModelAsync();
  platform::async::FireAndForget(init);
}

Task<> UnpackingViewModel::InitializeViewModelAsync() {
  auto keep = KeepAlive(this);
  BusyScope busy(*this);

  ShareProvider::Instance().SetShareArchive(nullptr);
  // The page's own parameters, and whether it is left, are taken before the first wait: by the time the
  // saved folder is back another page may be current (a start that restores the history goes on to
  // the opened file's page at once), and a page that was left must neither open its archive, nor
  // unpack, nor answer the engine's password requests meant for the page that is shown.
  auto navigation = NavigationProvider();
  auto parameters = navigation ? std::dynamic_pointer_cast<FilesParameters>(navigation->Parameters()) : nullptr;
  // However the opening ends, an archive handed over after this one goes on once it is over (and the
  // automatic unpack, if any, has started: the hand-over then waits for that run).
  struct SettleOnExit {
    std::shared_ptr<FilesParameters> parameters;
    ~SettleOnExit() {
      if (parameters) parameters->Settle();
    }
  } settle{parameters};
  SubscribeNavigated();
  auto gettingFolder = DefaultSettingsProvider::Instance().GetSavedFolder();
  savedFolder = co_await gettingFolder;
  if (hasLeftPage) co_return;
  SetSavedFolderPath(DefaultSettingsProvider::Instance().GetSavedFolderPath(savedFolder));
  SetIsCanOpenFileExplorer(DownloadsFolderWrapper::IsWrapper(savedFolder) ? isUnpackToSubFolder : true);
  if (parameters && parameters->Remembered().IsValid()) {
    // Files handed over to the window are still on their way into the access list.
    auto remembering = parameters->Remembered();
    co_await remembering;
    if (hasLeftPage) co_return;
  }

  bool autoUnpack = parameters && parameters->IsAutoUnpacking();
  // The automatic unpack answers this one opening: the navigation history keeps these parameters, and
  // a page brought back from it (at the next start, or going back to it) must not unpack again.
  if (autoUnpack) parameters->SetIsAutoUnpacking(false);
  auto futureAccess = platform::storage::StorageApplicationPermissions::FutureAccessList();
  // Handed over while the access list could not take them (a full data folder): opened as they are,
  // and the person is told why they will not be remembered.
  std::vector<std::shared_ptr<StorageFile>> unremembered;
  if (parameters && parameters->Files().empty()) {
    for (const auto& item : parameters->Unremembered())
      if (auto file = std::dynamic_pointer_cast<StorageFile>(item)) unremembered.push_back(std::move(file));
    if (!unremembered.empty()) SayNotRemembered(*parameters, unremembered.front()->Name());
  }
  if (parameters && (parameters->Files().size() == 1 || unremembered.size() == 1)) {
    if (unremembered.empty()) archiveToken = parameters->Files().front();
    const auto token = archiveToken ? archiveToken->Token : std::string();
    if (!unremembered.empty() || (!token.empty() && futureAccess->ContainsItem(token))) {
      try {
        if (unremembered.empty()) {
          auto fetching = futureAccess->GetFileAsync(token);
          unpackingFile = co_await fetching;
        } else {
          unpackingFile = unremembered.front();
        }
        // Any one part of a multi-part archive opens the whole archive from the parts beside it.
        auto set = unpackingFile ? platform::archive::FindVolumeSet(unpackingFile->Path()) : std::nullopt;
        if (set && !set->Missing.empty()) {
          RefuseOpening(MissingPartsText(set->Missing));
        } else if (set) {
          auto opening = OpenVolumesAsync(set->Parts, set->ArchiveName);
          co_await opening;
        } else if (unpackingFile) {
          auto reading = ReadOneArchiveAsync();
          co_await reading;
        }
      } catch (const platform::FileNotFoundException&) {
        // The archive is gone since it was handed over: the page shows an empty list.
      }
    }
  } else if (parameters && (!parameters->Files().empty() || !unremembered.empty())) {
    std::vector<std::shared_ptr<StorageFile>> volumes = unremembered;
    for (const auto& item : parameters->Files()) {
      try {
        if (!futureAccess->ContainsItem(item.Token)) continue;
        auto fetching = futureAccess->GetFileAsync(item.Token);
        auto file = co_await fetching;
        if (file) volumes.push_back(std::move(file));
      } catch (const platform::FileNotFoundException&) {
        // A volume that is gone is left out; the others are opened.
      }
    }
    // Files picked together open as one archive only when they are parts of one (the parts beside them
    // join in); unrelated archives are refused by name, never merged into one.
    std::optional<platform::archive::VolumeSet> set;
    std::vector<std::string> names;
    bool oneArchive = !volumes.empty();
    for (const auto& volume : volumes) {
      names.push_back(volume->Name());
      auto found = platform::archive::FindVolumeSet(volume->Path());
      if (!found || (set && (found->Parts != set->Parts || found->Missing != set->Missing))) oneArchive = false;
      if (!set) set = std::move(found);
    }
    if (volumes.empty()) {
      RefuseOpening(MainPageResources::CantOpenArchive());
    } else if (!oneArchive || !set) {
      RefuseOpening(FormatText(MainPageResources::NotOnePartSetPattern(), {NameList(names)}));
    } else if (!set->Missing.empty()) {
      RefuseOpening(MissingPartsText(set->Missing));
    } else {
      try {
        auto opening = OpenVolumesAsync(set->Parts, set->ArchiveName);
        co_await opening;
      } catch (const platform::FileNotFoundException&) {
        // A part went between the look and the open: the engine's own open failure is not reached.
        RefuseOpening(MainPageResources::CantOpenArchive());
      }
    }
  }
  if (hasLeftPage) {
    // The page went back (password refused, archive unreadable, user left): nothing more starts.
    ReleaseBridgeHandlers();
    ReleaseNavigationHandlers();
    co_return;
  }

  if (rootFolder) ShowRoot();

  SubscribeKeyDown();
  SelectAllExecute();
  SubscribeNavigating();
  if (autoUnpack && rootFolder) {
    auto run = UnpackAsync();
    platform::async::FireAndForget(run);
  }
}

Task<> UnpackingViewModel::OpenVolumesAsync(std::vector<std::filesystem::path> parts, std::string archiveName) {
  auto keep = KeepAlive(this);
  std::vector<std::shared_ptr<StorageFile>> volumes;
  for (const auto& part : parts) {
    auto getting = StorageFile::GetFileFromPathAsync(part.string());
    volumes.push_back(co_await getting);
  }
  if (volumes.empty() || hasLeftPage) co_return;
  savedSubFolderName = volumes.front()->DisplayName();
  unpackingFile = volumes.front();
  volumeFiles = volumes;
  multiPartArchiveName = std::move(archiveName);
  isUnpackMultiPartArchive = true;
  auto reading = ReadVolumesAsync();
  co_await reading;
}

Task<> UnpackingViewModel::ReadVolumesAsync() {
  auto keep = KeepAlive(this);
  BeginReading();
  OnExit end{[this] { EndReading(); }};
  auto open = tarvolinProvider->OpenMultipartArchive(volumeFiles, readingStop);
  rootFolder = co_await open;
  if (rootFolder && !currentDisplayingFolder) currentDisplayingFolder = rootFolder;
}

Task<> UnpackingViewModel::ReadOneArchiveAsync() {
  auto keep = KeepAlive(this);
  BeginReading();
  OnExit end{[this] { EndReading(); }};
  OpenArchiveResultInfo result(AsyncStatus::Error, 0);
  do {
    auto opening = unpackingFile->OpenReadAsync();
    auto stream = co_await opening;
    auto open = tarvolinProvider->OpenArchive(stream, unpackingFile->FileType(), unpackingFile->Name(), readingStop);
    result = co_await open;
  } while (result.Status() == AsyncStatus::Error && result.Error() == ErrorType::BadEnteredPassword && !hasLeftPage);
  if (result.Status() == AsyncStatus::Error && result.Error() == ErrorType::CancelEnteringPassword) GoBackFromPage();
  rootFolder = result.ResultDirectory();
  currentDisplayingFolder = rootFolder;
  RaiseGoUp();
}

void UnpackingViewModel::BeginReading() {
  readingStop = std::make_shared<platform::async::CancellationTokenSource>();
  SetIsReadingStopped(false);
  SetProgress(0.0);
  SetCurrentUnpackingFile(UnpackingPageResources::ReadingArchiveText());
  SetIsReadingNow(true);
  auto life = alive;
  // By the archive's bytes read, as a run shows the bytes it has written.
  auto poster = ProgressPoster::Create([this, life](const ArchiveProgressCustom& report) {
    if (!*life || !isReadingNow || report.BytesProgress.Denominator == 0) return;
    SetProgress(report.BytesProgress.Ratio);
    SetCurrentUnpackingFile(FormatText(UnpackingPageResources::ReadingArchivePattern(),
                                       {foundation::FormatByteSize(report.BytesProgress.Numerator),
                                        foundation::FormatByteSize(report.BytesProgress.Denominator)}));
  });
  readingPoster = poster;
  readingProgressToken = AddBridgeHandler(tarvolinProvider->ReadingProgress(),
                                          [poster](const std::any&, const ArchiveProgressEventArgs& e) {
                                            poster->Report(e.ArchiveProgress);
                                          });
}

void UnpackingViewModel::EndReading() {
  if (readingProgressToken) std::exchange(readingProgressToken, nullptr)();
  if (auto poster = std::exchange(readingPoster, nullptr)) poster->Detach();
  // Stopped only when the reading ended for the stop: one that had just finished shows its archive.
  bool stopped = readingStop && readingStop->IsCancellationRequested() && !rootFolder && !hasLeftPage;
  readingStop = nullptr;
  SetIsReadingNow(false);
  SetProgress(0.0);
  SetCurrentUnpackingFile("");
  SetIsReadingStopped(stopped);
}

Task<> UnpackingViewModel::ReadAgainAsync() {
  auto keep = KeepAlive(this);
  if (!isReadingStopped || isReadingNow || hasLeftPage) co_return;
  BusyScope busy(*this);
  if (!volumeFiles.empty()) {
    auto reading = ReadVolumesAsync();
    co_await reading;
  } else if (unpackingFile) {
    auto reading = ReadOneArchiveAsync();
    co_await reading;
  }
  if (hasLeftPage || !rootFolder) co_return;
  ShowRoot();
  SelectAllExecute();
}

void UnpackingViewModel::ShowRoot() {
  SetCurrentDirectoryPath(rootFolder->Name());
  SetCurrentDirectorySnappedPath(rootFolder->Name());
  ShowEntriesOf(*rootFolder);
  RaisePropertyChanged("Files");
  // Entries the tree leaves out are not lost without a word: the page says how many.
  if (auto unlisted = rootFolder->UnlistedEntries(); unlisted > 0)
    toastProvider->ShowToast(unlisted == 1 ? UnpackingPageResources::UnlistedEntryText()
                                           : FormatText(UnpackingPageResources::UnlistedEntriesPattern(),
                                                        {std::to_string(unlisted)}));
}

void UnpackingViewModel::SayNotRemembered(const FilesParameters& parameters, const std::string& name) {
  auto text = parameters.IsDataFolderFull()
                  ? FormatText(UnpackingPageResources::DataFolderFullPattern(),
                               {platform::storage::AppDataPaths::DataRoot().string(), name})
                  : FormatText(UnpackingPageResources::NotRememberedPattern(), {name, parameters.RememberProblem()});
  auto shown = MessageBoxProvider()->ShowAsync(text, MainPageResources::WarningTitle());
  platform::async::FireAndForget(shown);
}

std::string UnpackingViewModel::MissingPartsText(const std::vector<std::string>& missing) {
  return FormatText(missing.size() == 1 ? MainPageResources::MissingPartPattern() : MainPageResources::MissingPartsPattern(),
                    {NameList(missing)});
}

void UnpackingViewModel::RefuseOpening(const std::string& message) {
  toastProvider->ShowToast(message);
  GoBackFromPage();
}

void UnpackingViewModel::OnOpenArchiveErrorOccured(const platform::EventArgs& e) {
  // An archive encrypted in a way the engine cannot read is not damaged: the person is told which.
  // A run the engine stopped at one of its limits says which.
  auto details = dynamic_cast<const OpenArchiveErrorEventArgs*>(&e);
  auto reason = details ? details->Reason() : ErrorType::Unknown;
  toastProvider->ShowToast(details && details->IsListingTooLarge()        ? MainPageResources::CantHoldArchiveListing()
                           : details && details->IsUnreadableEncryption() ? MainPageResources::CantOpenEncryptedArchive()
                           : reason == ErrorType::GnuMultiVolume ? MainPageResources::CantJoinGnuMultiVolumeText()
                           : reason == ErrorType::EngineTimeLimit
                               ? FormatText(MainPageResources::CantOpenArchiveTimeLimitPattern(), {EngineTimeLimitText()})
                           : reason == ErrorType::EngineMemoryLimit
                               ? FormatText(MainPageResources::CantOpenArchiveMemoryLimitPattern(), {EngineMemoryLimitText()})
                               : MainPageResources::CantOpenArchive());
  GoBackFromPage();
}

void UnpackingViewModel::GoBackFromPage() {
  hasLeftPage = true;
  auto navigation = NavigationProvider();
  if (navigation && navigation->CanGoBack()) navigation->GoBack();
}

// ---- browsing and selection -------------------------------------------------------------------------

void UnpackingViewModel::SetFiles(const std::vector<std::shared_ptr<IFile>>& items) {
  files->Clear();
  for (const auto& item : items) files->Append(item);
}

void UnpackingViewModel::ShowEntriesOf(const Directory& folder) {
  // The list is a sorted view of the folder's entries, folders first, by name in natural order; the
  // tree itself keeps the order the engine read the entries in.
  std::vector<std::shared_ptr<IFile>> items(folder.Directories().begin(), folder.Directories().end());
  items.insert(items.end(), folder.Files().begin(), folder.Files().end());
  SortFoldersFirst(items);
  SetFiles(items);
}

std::string UnpackingViewModel::GetDisplayedFolderPath(bool startWithRoot) const {
  std::string rootName = rootFolder ? rootFolder->Name() : std::string();
  std::string path = startWithRoot ? rootName : std::string();
  int depth = currentDisplayingFolder ? currentDisplayingFolder->Depth() : 0;
  if (depth == 0) {
    if (!startWithRoot) path += rootName;
    return path;
  }
  for (int i = 0; i < depth - 1; ++i) path += "/...";
  path += "/";
  path += currentDisplayingFolder->Name();
  return path;
}

void UnpackingViewModel::ShowFolder(const std::shared_ptr<Directory>& folder) {
  currentDisplayingFolder = folder;
  SetCurrentDirectoryPath(GetDisplayedFolderPath(true));
  SetCurrentDirectorySnappedPath(GetDisplayedFolderPath(false));
  RaisePropertyChanged("IsCanGoUp");
  ShowEntriesOf(*folder);
  RaiseSelectionButton();
}

void UnpackingViewModel::ItemTappedExecute(const std::shared_ptr<IFile>& item) {
  if (!item || item->Type() != StorageType::Folder || selectionMode != ListViewSelectionMode::None) return;
  auto folder = std::dynamic_pointer_cast<Directory>(item);
  if (!folder) return;
  ShowFolder(folder);
}

void UnpackingViewModel::GoUpExecute() {
  if (!currentDisplayingFolder) return;
  auto parent = currentDisplayingFolder->Parent();
  if (!parent) return;
  ShowFolder(parent);
}

void UnpackingViewModel::RaiseSelectionButton() {
  if (selectionMode != ListViewSelectionMode::None) SetIsCanSelectAll(selectedFiles->Size() != files->Size());
  // The button's command answers the same question: it is offered and enabled together.
  selectAllCommand->RaiseCanExecuteChanged();
}

void UnpackingViewModel::SelectExecute() {
  if (selectionMode == ListViewSelectionMode::Multiple) {
    SetIsCanSelectAll(false);
    selectionMode = ListViewSelectionMode::None;
  } else {
    selectedFiles->Clear();
    SetIsCanSelectAll(true);
    selectionMode = ListViewSelectionMode::Multiple;
  }
  selectedFiles->Clear();
  RaisePropertyChanged("IsCanClearSelection");
  selectAllCommand->RaiseCanExecuteChanged();
  RaisePropertyChanged("SelectionMode");
}

bool UnpackingViewModel::SelectAllCanExecute() const { return files && selectedFiles->Size() != files->Size(); }

void UnpackingViewModel::SelectAllExecute() {
  if (!selectedFiles || !files) return;
  selectedFiles->Clear();
  // One change for the whole list: the list view and its selection follow it in one pass.
  selectedFiles->AppendRange(files->Items());
  selectAllCommand->RaiseCanExecuteChanged();
}

bool UnpackingViewModel::ClearSelectionCanExecute() const { return selectedFiles && selectedFiles->Size() > 0; }

void UnpackingViewModel::ClearSelectionExecute() {
  selectedFiles->Clear();
  selectAllCommand->RaiseCanExecuteChanged();
  clearSelectionCommand->RaiseCanExecuteChanged();
}

void UnpackingViewModel::DeselectExecute() { selectedFiles->Clear(); }

void UnpackingViewModel::SelectedFilesChanged(const platform::ui::NotifyCollectionChangedEventArgs& e) {
  if (e.Action == NotifyCollectionChangedAction::Add && selectionMode == ListViewSelectionMode::None) {
    // Posted, so that the list control has finished adding before the selection is emptied again.
    auto life = alive;
    PostToUi([this, life] {
      if (*life && selectionMode == ListViewSelectionMode::None && selectedFiles->Size() > 0) selectedFiles->Clear();
    });
  }
  clearSelectionCommand->RaiseCanExecuteChanged();
  RaiseSelectionButton();
}

}  // namespace tarvolin::workflow
