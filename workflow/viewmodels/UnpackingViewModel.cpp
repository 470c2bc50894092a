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

namespace tarvolin::workflow {

using platform::AsyncStatus;
using platform::async::Task;
using platform::storage::StorageFile;
using platform::storage::StorageFolder;
using platform::ui::ListViewSelectionMode;
using platform::ui::NotifyCollectionChangedAction;

/// The engine's password request as the view model answers it: completed once, and with a refusal
/// when nobody answered (the dialog failed, the page went, the posted work was dropped), so the engine
/// never waits for ever.
struct PasswordAnswer {
  explicit PasswordAnswer(PasswordEventArgs request) : args(std::move(request)) {}
  ~PasswordAnswer() { Set({}); }
  PasswordAnswer(const PasswordAnswer&) = delete;
  PasswordAnswer& operator=(const PasswordAnswer&) = delete;

  void Set(std::string text) {
    if (!done.exchange(true)) args.PasswordTaskSource.TrySetResult(std::move(text));
  }

  PasswordEventArgs args;
  std::atomic<bool> done{false};
};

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

/// The engine's limits as the messages name them.
std::string EngineTimeLimitText() {
  return std::to_string(platform::archive::EngineWorker::SilenceLimit.count()) + " seconds";
}
std::string EngineMemoryLimitText() {
  return std::to_string(platform::archive::EngineWorker::AddressSpaceLimit() >> 20) + " MiB";
}

/// The folder as the engine bridge takes it: the folder itself, or the real folder at its path.
Task<std::shared_ptr<StorageFolder>> AsStorageFolder(std::shared_ptr<platform::storage::IStorageFolder> folder) {
  if (!folder) co_return nullptr;
  if (auto real = std::dynamic_pointer_cast<StorageFolder>(folder)) co_return real;
  auto found = StorageFolder::GetFolderFromPathAsync(folder->Path());
  auto result = co_await found;
  co_return result;
}

/// The files in a folder and its sub-folders (links and folders not counted, links not followed).
std::size_t FilesBelow(const std::string& folder) {
  std::size_t files = 0;
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code kind;
    if (it->is_regular_file(kind) && !it->is_symlink(kind)) ++files;
  }
  return files;
}

void PostToUi(std::function<void()> work) {
  foundation::SynchronizationContextProvider::UIThreadSyncContext()->Post(std::move(work));
}

/// Runs `f` when the scope ends, however it ends.
template <typename F>
struct OnExit {
  F f;
  ~OnExit() { f(); }
};
template <typename F>
OnExit(F) -> OnExit<F>;

}  // namespace

// ---- construction -----------------------------------------------------------------------------------

UnpackingViewModel::UnpackingViewModel()
    : tarvolinProvider(foundation::Factory::CommonFactory().GetInstance<ITarvolinProvider>()),
      toastProvider(foundation::Factory::CommonFactory().GetInstance<IToastProvider>()) {
  isUnpackToSubFolder = true;
  SetInitializeViewModelCommand(std::make_shared<RelayCommand>([this] { InitializeViewModelExecute(); }));
  unpackCommand = std::make_shared<RelayCommand>([this] { UnpackExecute(); }, [this] { return IsCanStart(); });
  changeSavedFolderCommand = std::make_shared<RelayCommand>([this] { ChangeSavedFolderExecute(); });
  openOutputFolderCommand = std::make_shared<RelayCommand>([this] { OpenOutputFolderExecute(); });
  stopCommand = std::make_shared<RelayCommand>([this] { StopExecute(); });
  readAgainCommand = std::make_shared<RelayCommand>(
      [this] {
        auto reading = ReadAgainAsync();
        platform::async::FireAndForget(reading);
      },
      [this] { return isReadingStopped && !isReadingNow; });
  itemTappedCommand = std::make_shared<RelayCommandOf<std::shared_ptr<IFile>>>(
      [this](std::shared_ptr<IFile> item) { ItemTappedExecute(item); });
  clearSelectionCommand =
      std::make_shared<RelayCommand>([this] { ClearSelectionExecute(); }, [this] { return ClearSelectionCanExecute(); });
  selectAllCommand =
      std::make_shared<RelayCommand>([this] { SelectAllExecute(); }, [this] { return SelectAllCanExecute(); });
  selectCommand = std::make_shared<RelayCommand>([this] { SelectExecute(); });
  goUpCommand = std::make_shared<RelayCommand>([this] { GoUpExecute(); });
  showSettingsWindowCommand = std::make_shared<RelayCommand>([this] { SetIsSettingsVisible(true); });
  closeSettingsWindowCommand = std::make_shared<RelayCommand>([this] { SetIsSettingsVisible(false); });
  deselectCommand = std::make_shared<RelayCommand>([this] { DeselectExecute(); });

  selectedFilesToken = selectedFiles->CollectionChanged().Add(
      [this](const std::any&, const platform::ui::NotifyCollectionChangedEventArgs& e) { SelectedFilesChanged(e); });
  // The bridge raises the open failure on the thread that awaited the open (this one); the password
  // request on an engine thread, where nothing of this object is touched: it is only posted on.
  auto life = alive;
  openErrorToken = AddBridgeHandler(tarvolinProvider->OpenArchiveErrorOccurred(), [this, life](const std::any&, const platform::EventArgs& e) {
    if (*life) OnOpenArchiveErrorOccured(e);
  });
  passwordToken = AddBridgeHandler(tarvolinProvider->ArchivePassword(), [this, life](const std::any&, const PasswordEventArgs& e) {
        auto answer = std::make_shared<PasswordAnswer>(e);
        PostToUi([this, life, answer] {
          if (!*life) return;  // the answer refuses as it goes
          auto asking = AnswerPasswordAsync(answer);
          platform::async::FireAndForget(asking);
        });
      });
  SetIsSettingsVisible(true);
  RegisterBindings();
}

UnpackingViewModel::~UnpackingViewModel() {
  *alive = false;
  run.ReleaseProgress();
  UnpackSubscriptionsRelease();
}

void UnpackingViewModel::UnpackSubscriptionsRelease() {
  ReleaseBridgeHandlers();
  ReleaseNavigationHandlers();
  UnsubscribeKeyDown();
  if (selectedFilesToken) selectedFiles->CollectionChanged().Remove(std::exchange(selectedFilesToken, 0));
}

void UnpackingViewModel::ReleaseBridgeHandlers() {
  for (auto* release : {&openErrorToken, &passwordToken, &readingProgressToken})
    if (*release) std::exchange(*release, nullptr)();
  run.ReleaseProgress();
}

// ---- properties -------------------------------------------------------------------------------------

void UnpackingViewModel::SetSavedFolderPath(std::string value) {
  if (savedFolderPath == value) return;
  savedFolderPath = std::move(value);
  RaisePropertyChanged("SavedFolderPath");
}

void UnpackingViewModel::SetCurrentDirectoryPath(std::string value) {
  currentDirectoryPath = std::move(value);
  RaisePropertyChanged("CurrentDirectoryPath");
}

void UnpackingViewModel::SetCurrentDirectorySnappedPath(std::string value) {
  currentDirectorySnappedPath = std::move(value);
  RaisePropertyChanged("CurrentDirectorySnappedPath");
}

void UnpackingViewModel::SetProgress(double value) {
  if (std::isnan(value) || value < 0.0 || value > 1.0 || value == progress) return;
  progress = value;
  RaisePropertyChanged("Progress");
}

void UnpackingViewModel::SetCurrentUnpackingFile(std::string value) {
  if (currentUnpackingFile == value) return;
  currentUnpackingFile = std::move(value);
  RaisePropertyChanged("CurrentUnpackingFile");
}

void UnpackingViewModel::SetIsUnpackingNow(bool value) {
  if (isUnpackingNow == value) return;
  isUnpackingNow = value;
  RaisePropertyChanged("IsUnpackingNow");
  RaiseStartState();
}

bool UnpackingViewModel::IsCanStart() const { return !isUnpackingNow && !isReadingNow && !isReadingStopped; }

bool UnpackingViewModel::IsProgressShown() const { return isUnpackingNow || isReadingNow; }

void UnpackingViewModel::RaiseStartState() {
  RaisePropertyChanged("IsCanStart");
  RaisePropertyChanged("IsProgressShown");
  unpackCommand->RaiseCanExecuteChanged();
  readAgainCommand->RaiseCanExecuteChanged();
}

void UnpackingViewModel::SetIsReadingNow(bool value) {
  if (isReadingNow == value) return;
  isReadingNow = value;
  RaisePropertyChanged("IsReadingNow");
  RaiseStartState();
}

void UnpackingViewModel::SetIsReadingStopped(bool value) {
  if (isReadingStopped == value) return;
  isReadingStopped = value;
  RaisePropertyChanged("IsReadingStopped");
  RaiseStartState();
}

bool UnpackingViewModel::IsCanClearSelection() const {
  return selectionMode != ListViewSelectionMode::None && !isCanSelectAll;
}

void UnpackingViewModel::SetIsCanSelectAll(bool value) {
  if (isCanSelectAll == value) return;
  isCanSelectAll = value;
  RaisePropertyChanged("IsCanSelectAll");
  RaisePropertyChanged("IsCanClearSelection");
}

void UnpackingViewModel::SetIsSettingsVisible(bool value) {
  if (isSettingsVisible == value) return;
  isSettingsVisible = value;
  RaisePropertyChanged("IsSettingsVisible");
}

void UnpackingViewModel::SetIsNowPasswordEntering(bool value) {
  if (isNowPasswordEntering == value) return;
  isNowPasswordEntering = value;
  RaisePropertyChanged("IsNowPasswordEntering");
}

void UnpackingViewModel::SetIsUnpackToSubFolder(bool value) {
  if (isUnpackToSubFolder == value) return;
  isUnpackToSubFolder = value;
  RaisePropertyChanged("IsUnpackToSubFolder");
  auto checking = CheckDefaultFolder();
  platform::async::FireAndForget(checking);
}

void UnpackingViewModel::SetIsCanOpenFileExplorer(bool value) {
  if (isCanOpenFileExplorer == value) return;
  isCanOpenFileExplorer = value;
  RaisePropertyChanged("IsCanOpenFileExplorer");
}

bool UnpackingViewModel::IsCanGoUp() const {
  return currentDisplayingFolder && currentDisplayingFolder->Depth() > 0 && !isUnpackingNow;
}

void UnpackingViewModel::RaiseGoUp() {
  goUpCommand->RaiseCanExecuteChanged();
  RaisePropertyChanged("IsCanGoUp");
}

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

// ---- keyboard and output folder ---------------------------------------------------------------------

void UnpackingViewModel::OnCurrentWindowKeyDown(const platform::ui::KeyRoutedEventArgs& args) {
  if (args.Key == platform::ui::VirtualKey::Enter && args.KeyStatus.RepeatCount == 0 && IsCanStart())
    UnpackExecute();
}

Task<> UnpackingViewModel::CheckDefaultFolder() {
  auto keep = KeepAlive(this);
  SetIsCanOpenFileExplorer(DownloadsFolderWrapper::IsWrapper(savedFolder) ? isUnpackToSubFolder : true);
  if (isCanOpenFileExplorer) co_return;
  auto dialog = foundation::Factory::CommonFactory().GetInstance<INotificationDialog>();
  auto shown = dialog->ShowAsync(CommonResources::OutputFolderLabel(), CommonResources::SelectOutputFolderText(),
                                 CommonResources::OkLabel());
  co_await shown;
  auto changing = ChangeSavedFolderAsync();
  co_await changing;
}

void UnpackingViewModel::ChangeSavedFolderExecute() {
  auto changing = ChangeSavedFolderAsync();
  platform::async::FireAndForget(changing);
}

Task<> UnpackingViewModel::ChangeSavedFolderAsync() {
  auto keep = KeepAlive(this);
  BusyScope busy(*this);
  platform::storage::FolderPicker picker;
  picker.SetViewMode(platform::storage::PickerViewMode::List);
  picker.SetSuggestedStartLocation(platform::storage::PickerLocationId::Downloads);
  picker.FileTypeFilter().push_back("*");
  auto picking = picker.PickSingleFolderAsync();
  auto folder = co_await picking;
  if (!folder) co_return;
  savedFolder = folder;
  SetSavedFolderPath(folder->Path());
  DefaultSettingsProvider::Instance().SetSavedFolder(folder);
  if (!IsNeedShowCompletedMessage()) SetIsCanOpenFileExplorer(true);
}

void UnpackingViewModel::OpenOutputFolderExecute() {
  auto opening = OpenOutputFolderAsync();
  platform::async::FireAndForget(opening);
}

Task<> UnpackingViewModel::OpenOutputFolderAsync() {
  auto keep = KeepAlive(this);
  BusyScope busy(*this);
  if (isCanOpenFileExplorer) {
    // Before any run has made a sub-folder, the output folder itself is opened.
    std::shared_ptr<platform::storage::IStorageItem> folder =
        isUnpackToSubFolder && savedSubFolder ? std::static_pointer_cast<platform::storage::IStorageItem>(savedSubFolder)
                                              : std::static_pointer_cast<platform::storage::IStorageItem>(savedFolder);
    if (folder) {
      auto launch = OpenFolderOrSayAsync(folder->Path(), toastProvider);
      platform::async::FireAndForget(launch);
    }
    co_return;
  }
  auto dialog = foundation::Factory::CommonFactory().GetInstance<INotificationDialog>();
  auto shown = dialog->ShowAsync(CommonResources::InformationLabel(), CommonResources::UnpackSystemRestrictionMessage(),
                                 CommonResources::GotItLabel());
  co_await shown;
  auto changing = ChangeSavedFolderAsync();
  co_await changing;
}

void UnpackingViewModel::StopExecute() {
  // Stops the reading of the archive too: its worker ends, and the page says the reading was stopped.
  if (readingStop) readingStop->Cancel();
  run.Cancel();
  SetIsUnpackingNow(false);
  SetIsNeedShowCompletedMessage(false);
  SetProgress(0.0);
  SetCurrentUnpackingFile("");
  RaiseGoUp();
}

// ---- leaving the page -------------------------------------------------------------------------------

void UnpackingViewModel::OnNavigating(const std::any&, NavigationProviderCancellableEventArgs& e) {
  UnsubscribeKeyDown();
  if (inputDialog) {
    inputDialog->PressCancelButton();
    e.IsCanceled = true;
    return;
  }
  HoldPageWhileRunGoes(e);
}

void UnpackingViewModel::CancelOpenDialog() {
  // A password question holds the engine: it is answered with a refusal.
  if (inputDialog) inputDialog->PressCancelButton();
}

void UnpackingViewModel::OnNavigated(const std::any&, const NavigationProviderEventArgs& e) {
  hasLeftPage = true;
  // A page that went shows nothing more of its archive: its reading ends with it.
  if (readingStop) readingStop->Cancel();
  ReleaseBridgeHandlers();
  ReleaseNavigationHandlers();
  UnsubscribeKeyDown();
  if (selectedFilesToken) selectedFiles->CollectionChanged().Remove(std::exchange(selectedFilesToken, 0));
  if (inputDialog) inputDialog->PressCancelButton();
  if (e.NavigationMode == NavigationMode::Back) {
    tarvolinProvider->ClearProvider();
    if (stopCommand->CanExecute({})) stopCommand->Execute({});
  }
}

}  // namespace tarvolin::workflow

// ---- extraction run ---------------------------------------------------------------------------------

namespace tarvolin::workflow {

void UnpackingViewModel::UnpackExecute() {
  auto run = UnpackAsync();
  platform::async::FireAndForget(run);
}

Task<> UnpackingViewModel::UnpackAsync() { return StartRun(); }

std::string UnpackingViewModel::BuildSubFolderName() const {
  auto info = foundation::Factory::CommonFactory().GetInstance<foundation::application::IApplicationInfo>();
  auto now = platform::async::Clock::Default()->UtcNow();
  return FormatText("{0} {1}", {info->ApplicationInternalName(), LocalDateText::Format(now, "dd.MMM.yyyy HH-mm-ss")});
}

Task<> UnpackingViewModel::RunAsync(Task<> previous) {
  auto keep = KeepAlive(this);
  // Nothing is unpacked from an archive not read yet (Start is not offered then).
  if (isReadingNow || isReadingStopped) co_return;
  RunningPages::Add(keep);
  SetBusyCount(BusyCount() + 1);
  SetIsUnpackingNow(true);
  RaiseGoUp();
  // However the run leaves, it ends here: its stop and progress go, the page leaves the unpacking
  // state unless the run keeps it (a success shows its message until the person closes it), and the
  // busy count comes down. A wrong password repeats the run once this one has ended.
  bool keepShown = false;
  bool askAgain = false;
  RunState::Scope end(run, [this, &keepShown, &askAgain] {
    if (!keepShown) SetIsUnpackingNow(false);
    RaiseGoUp();
    SetBusyCount(BusyCount() - 1);
    if (askAgain) {
      auto again = UnpackAsync();
      platform::async::FireAndForget(again);
    }
  });

  // A new run starts only once the one before it (a stopped one, or the run that asks again after a
  // wrong password) has returned, so two runs never share the bridge or the cancellation source.
  if (previous.IsValid() && !previous.IsCompleted()) {
    auto waiting = AwaitPrevious(previous);
    co_await waiting;
    if (!isUnpackingNow || hasLeftPage) {  // stopped, or the page went, while waiting
      keepShown = true;
      co_return;
    }
  }

  if (!savedFolder) {
    auto shown = MessageBoxProvider()->ShowAsync(PackingPageResources::ChooseOutputFolderText());
    platform::async::FireAndForget(shown);
    co_return;
  }

  // The run's own folder, recorded while the run goes: left empty, however the run ends (a kill
  // included, at the next start), it goes again; with anything in it, it stays.
  std::unique_ptr<platform::storage::InProgressFolder> runFolder;
  auto dropEmptyRunFolder = [this, &runFolder] {
    if (!runFolder) return;
    if (runFolder->RemoveIfEmpty() && savedSubFolder && savedSubFolder->Path() == runFolder->Path().string())
      savedSubFolder = nullptr;
    runFolder.reset();
  };
  try {
    auto checking = CheckLengthOfPathAndNeedContinue(isUnpackToSubFolder);
    bool goOn = co_await checking;
    if (!goOn) co_return;
    run.Begin();
    auto cts = run.Stop();
    savedSubFolder = nullptr;
    bool accessDenied = false;
    try {
      if (isUnpackToSubFolder) {
        // Recorded before it is made: a kill between its making and the run's taking charge of it
        // must not leave it behind either.
        std::string name = BuildSubFolderName();
        auto expected = platform::storage::InProgressFolder::Expect(std::filesystem::path(savedFolder->Path()) / name);
        auto creating = savedFolder->CreateFolderAsync(name, platform::storage::CreationCollisionOption::GenerateUniqueName);
        savedSubFolder = co_await creating;
        runFolder = platform::storage::InProgressFolder::Begin(savedSubFolder->Path(),
                                                               platform::storage::InProgressFolder::Kind::RunFolder);
      } else {
        // Nothing is made before the engine writes here: a folder made and removed at once tells whether
        // the folder takes anything at all, before the run starts.
        auto probing = savedFolder->CreateFolderAsync(".tarvolin-write-check",
                                                      platform::storage::CreationCollisionOption::GenerateUniqueName);
        auto probe = co_await probing;
        auto removing = probe->DeleteAsync(platform::storage::StorageDeleteOption::PermanentDelete);
        co_await removing;
      }
    } catch (const platform::UnauthorizedAccessException&) {
      accessDenied = true;
    }
    if (accessDenied) {
      toastProvider->ShowToast(UnpackingPageResources::AccessDeniedMessage());
      co_return;
    }
    auto subFolder = savedSubFolder;

    auto life = alive;
    SetProgress(0.0);
    SetCurrentUnpackingFile("");
    auto poster = ProgressPoster::Create([this, life](const ArchiveProgressCustom& report) {
      if (!*life || !isUnpackingNow) return;
      // By bytes written against the selection's size; by entries where the sizes are not known.
      SetProgress(report.BytesProgress.Denominator > 0 ? report.BytesProgress.Ratio : report.EntryProgress.Ratio);
      SetCurrentUnpackingFile(FormatText(UnpackingPageResources::CurrentUnpackingFilePattern(), {report.Entry.Name}));
    });
    run.AttachProgress(poster, AddBridgeHandler(tarvolinProvider->ArchiveProgress(),
                                                [poster](const std::any&, const ArchiveProgressEventArgs& e) {
                                                  poster->Report(e.ArchiveProgress);
                                                }));

    std::shared_ptr<StorageFolder> target = isUnpackToSubFolder && subFolder ? subFolder : nullptr;
    if (!target) {
      auto resolving = AsStorageFolder(savedFolder);
      target = co_await resolving;
    }
    run.EngineStarted();
    ResultInfo result;
    if (selectedFiles->Size() > 0) {
      auto extracting = tarvolinProvider->UnpackSelected(selectedFiles->Items(), target, cts);
      result = co_await extracting;
    } else {
      auto extracting = tarvolinProvider->UnpackAll(target, cts);
      result = co_await extracting;
    }
    run.EngineReturned();
    // What follows the engine's result decides for itself whether the page leaves the unpacking state.
    keepShown = true;
    bool emptyRunFolder = false;
    if (result.Status() != AsyncStatus::Error) {
      // A run that wrote nothing leaves no folder behind (an error's cleanup below removes it anyway).
      dropEmptyRunFolder();
      emptyRunFolder = isUnpackToSubFolder && subFolder && !savedSubFolder;
    }

    auto cleanup = [this, subFolder]() -> Task<> {
      if (isUnpackToSubFolder && subFolder) {
        auto deleting = subFolder->DeleteAsync(platform::storage::StorageDeleteOption::Default);
        co_await deleting;
        if (savedSubFolder == subFolder) savedSubFolder = nullptr;
      }
      isBadPasswordForArchive = false;
      SetIsUnpackingNow(false);
    };

    switch (result.Status()) {
      case AsyncStatus::Completed: {
        SetProgress(1.0);  // full only now: the reports stop short of it while the run goes
        auto succeeding = OnSuccessAsync(result);
        co_await succeeding;
        break;
      }
      case AsyncStatus::Canceled:
        // What the stopped run left is kept, and the person is told where, and how much where the run
        // had a folder of its own: the engine may have written more than it reported before the stop
        // reached it, so only the folder itself can tell.
        if (emptyRunFolder)
          toastProvider->ShowToast(UnpackingPageResources::UnpackingCanceledSuccesfullyText());
        else if (isUnpackToSubFolder && subFolder)
          toastProvider->ShowToast(FormatText(UnpackingPageResources::UnpackingStoppedPattern(),
                                              {std::to_string(FilesBelow(subFolder->Path())), subFolder->Path()}));
        else
          toastProvider->ShowToast(
              FormatText(UnpackingPageResources::UnpackingStoppedInFolderPattern(), {savedFolder->Path()}));
        break;
      case AsyncStatus::Error:
        switch (result.Error()) {
          case ErrorType::NotEnoughSpaceOnDisk: {
            // What came out, and where: the run's own folder goes (nothing half done is left under
            // its name); without one, what was written whole stays in the output folder.
            std::string text = PackingPageResources::NotEnoughFreeMemoryMessage() + "\n";
            if (isUnpackToSubFolder && subFolder)
              text += FormatText(UnpackingPageResources::DiskFullRemovedPattern(),
                                 {std::to_string(FilesBelow(subFolder->Path())), subFolder->Path()});
            else
              text += FormatText(UnpackingPageResources::DiskFullKeptPattern(), {savedFolder->Path()});
            auto shown = MessageBoxProvider()->ShowAsync(text, MainPageResources::WarningTitle());
            co_await shown;
            auto cleaning = cleanup();
            co_await cleaning;
            break;
          }
          case ErrorType::BadEnteredPassword:
            // Ask again only after a real question in this run; a wrong answer the engine remembered
            // from elsewhere, or a format whose encryption cannot be read, is an error, not a loop.
            if (run.PasswordAsked() && !hasLeftPage) {
              if (isUnpackToSubFolder && subFolder) {
                auto deleting = subFolder->DeleteAsync(platform::storage::StorageDeleteOption::Default);
                co_await deleting;
                if (savedSubFolder == subFolder) savedSubFolder = nullptr;
              }
              isBadPasswordForArchive = true;
              askAgain = true;
              co_return;
            } else {
              toastProvider->ShowToast(UnpackingPageResources::UnpackingErrorText());
              auto cleaning = cleanup();
              co_await cleaning;
            }
            break;
          case ErrorType::CancelEnteringPassword: {
            auto cleaning = cleanup();
            co_await cleaning;
            break;
          }
          default: {
            toastProvider->ShowToast(
                result.Error() == ErrorType::UnreadableEncryption ? MainPageResources::CantOpenEncryptedArchive()
                : result.Error() == ErrorType::EngineTimeLimit
                    ? FormatText(UnpackingPageResources::UnpackingTimeLimitPattern(), {EngineTimeLimitText()})
                : result.Error() == ErrorType::EngineMemoryLimit
                    ? FormatText(UnpackingPageResources::UnpackingMemoryLimitPattern(), {EngineMemoryLimitText()})
                    : UnpackingPageResources::UnpackingErrorText());
            auto cleaning = cleanup();
            co_await cleaning;
            break;
          }
        }
        break;
      default:
        break;
    }
    dropEmptyRunFolder();
  } catch (...) {
    // A run that fails leaves nothing of itself behind: flags, busy count, handlers, an empty folder.
    keepShown = false;
    dropEmptyRunFolder();
    throw;
  }
}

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

std::shared_ptr<File> UnpackingViewModel::GetDeepestChildFile(const std::shared_ptr<Directory>& folder,
                                                              std::shared_ptr<File> best) {
  if (!folder) return best;
  if (!folder->Directories().empty()) {
    for (const auto& child : folder->Directories()) best = GetDeepestChildFile(child, best);
    return best;
  }
  for (const auto& file : folder->Files())
    if (!best || file->Path().size() >= best->Path().size()) best = file;
  return best;
}

bool UnpackingViewModel::ExceedsLinuxPathLimits(const std::string& outputFolder, const std::string& subFolder,
                                                 const std::shared_ptr<Directory>& root) {
  std::string base = outputFolder;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (!subFolder.empty()) {
    if (subFolder.size() > MaxNameBytes) return true;
    base += "/" + subFolder;
  }
  // Every entry, not only the deepest: a long name may sit anywhere.
  auto exceeds = [&](const std::string& entryPath) {
    std::size_t start = 0;
    while (start <= entryPath.size()) {
      auto end = entryPath.find('/', start);
      if (end == std::string::npos) end = entryPath.size();
      if (end - start > MaxNameBytes) return true;
      start = end + 1;
    }
    return base.size() + 1 + entryPath.size() > MaxPathBytes;
  };
  std::vector<std::shared_ptr<Directory>> folders{root};
  while (!folders.empty()) {
    auto folder = folders.back();
    folders.pop_back();
    if (!folder) continue;
    if (folder != root && exceeds(folder->Path())) return true;
    for (const auto& file : folder->Files())
      if (file && exceeds(file->Path())) return true;
    for (const auto& child : folder->Directories()) folders.push_back(child);
  }
  return false;
}

Task<bool> UnpackingViewModel::CheckLengthOfPathAndNeedContinue(bool intoSubFolder) {
  auto keep = KeepAlive(this);
  if (!rootFolder || !savedFolder) co_return true;
  if (!ExceedsLinuxPathLimits(savedFolder->Path(), intoSubFolder ? BuildSubFolderName() : std::string(), rootFolder))
    co_return true;
  std::vector<std::shared_ptr<CustomButton>> buttons{std::make_shared<CustomButton>(),
                                                     std::make_shared<CustomButton>()};
  buttons[0]->Name = MainPageResources::YesText();
  buttons[1]->Name = MainPageResources::NoText();
  auto asking = MessageBoxProvider()->ShowAsync(UnpackingPageResources::LongPathMessage(),
                                                MainPageResources::WarningTitle(), buttons);
  auto chosen = co_await asking;
  co_return !(chosen && chosen->Name == MainPageResources::NoText());
}

void UnpackingViewModel::ArchiveProgress(const std::any&, const ArchiveProgressEventArgs& e) {
  if (auto poster = run.Poster()) poster->Report(e.ArchiveProgress);
}

void UnpackingViewModel::OnPassword(const std::any&, const PasswordEventArgs& e) {
  auto answer = std::make_shared<PasswordAnswer>(e);
  auto life = alive;
  PostToUi([this, life, answer] {
    if (!*life) return;
    auto asking = AnswerPasswordAsync(answer);
    platform::async::FireAndForget(asking);
  });
}

Task<> UnpackingViewModel::AnswerPasswordAsync(std::shared_ptr<PasswordAnswer> answer) {
  auto keep = KeepAlive(this);
  auto life = alive;
  run.SetPasswordAsked();
  SetIsNowPasswordEntering(true);
  std::string label;
  std::string text;
  std::shared_ptr<IInputDialog> dialog;
  try {
    dialog = foundation::Factory::CommonFactory().GetInstance<IInputDialog>();
    inputDialog = dialog;
    auto title = isBadPasswordForArchive ? UnpackingPageResources::WrongPasswordMessageTitle()
                                         : UnpackingPageResources::PasswordMessageTitle();
    auto message = isBadPasswordForArchive ? UnpackingPageResources::WrongPasswordMessageText()
                                           : UnpackingPageResources::PasswordMessageText();
    auto shown = dialog->ShowAsync(title, message, {UnpackingPageResources::OKLabel(), MainPageResources::CancelText()});
    label = co_await shown;
    text = dialog->InputText();
  } catch (...) {
    // A dialog that cannot be shown refuses: the engine must not wait for an answer nobody gives.
    label.clear();
  }
  answer->Set(label == UnpackingPageResources::OKLabel() ? text : std::string());
  if (!*life) co_return;
  SetIsNowPasswordEntering(false);
  if (inputDialog == dialog) inputDialog = nullptr;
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

// ---- bindings ---------------------------------------------------------------------------------------

namespace tarvolin::workflow {

void UnpackingViewModel::RegisterBindings() {
  static const bool registered = [] {
    using Accessors = platform::ui::PropertyAccessors;
    using VM = UnpackingViewModel;
    using Command = std::shared_ptr<platform::ICommand>;
    using Vector = std::shared_ptr<platform::ui::IBindableVector>;
    Accessors::Register<VM, std::string>("SavedFolderPath", [](VM& vm) { return vm.SavedFolderPath(); });
    Accessors::Register<VM, std::string>("CurrentDirectoryPath", [](VM& vm) { return vm.CurrentDirectoryPath(); });
    Accessors::Register<VM, std::string>("CurrentDirectorySnappedPath",
                                         [](VM& vm) { return vm.CurrentDirectorySnappedPath(); });
    Accessors::Register<VM, double>("Progress", [](VM& vm) { return vm.Progress(); });
    Accessors::Register<VM, std::string>("CurrentUnpackingFile", [](VM& vm) { return vm.CurrentUnpackingFile(); });
    Accessors::Register<VM, bool>("IsUnpackingNow", [](VM& vm) { return vm.IsUnpackingNow(); });
    Accessors::Register<VM, bool>("IsReadingNow", [](VM& vm) { return vm.IsReadingNow(); });
    Accessors::Register<VM, bool>("IsReadingStopped", [](VM& vm) { return vm.IsReadingStopped(); });
    Accessors::Register<VM, bool>("IsCanStart", [](VM& vm) { return vm.IsCanStart(); });
    Accessors::Register<VM, bool>("IsProgressShown", [](VM& vm) { return vm.IsProgressShown(); });
    Accessors::Register<VM, bool>("IsCanSelectAll", [](VM& vm) { return vm.IsCanSelectAll(); });
    Accessors::Register<VM, bool>("IsCanClearSelection", [](VM& vm) { return vm.IsCanClearSelection(); });
    Accessors::Register<VM, bool>(
        "IsSettingsVisible", [](VM& vm) { return vm.IsSettingsVisible(); },
        [](VM& vm, bool value) { vm.SetIsSettingsVisible(value); });
    Accessors::Register<VM, bool>("IsNowPasswordEntering", [](VM& vm) { return vm.IsNowPasswordEntering(); });
    Accessors::Register<VM, bool>(
        "IsUnpackToSubFolder", [](VM& vm) { return vm.IsUnpackToSubFolder(); },
        [](VM& vm, bool value) { vm.SetIsUnpackToSubFolder(value); });
    Accessors::Register<VM, bool>("IsCanOpenFileExplorer", [](VM& vm) { return vm.IsCanOpenFileExplorer(); });
    Accessors::Register<VM, bool>("IsCanGoUp", [](VM& vm) { return vm.IsCanGoUp(); });
    Accessors::Register<VM, Vector>("Files", [](VM& vm) -> Vector { return vm.Files(); });
    Accessors::Register<VM, Vector>("SelectedFiles", [](VM& vm) -> Vector { return vm.SelectedFiles(); });
    Accessors::Register<VM, platform::ui::ListViewSelectionMode>(
        "SelectionMode", [](VM& vm) { return vm.SelectionMode(); },
        [](VM& vm, platform::ui::ListViewSelectionMode mode) { vm.SetSelectionMode(mode); });
    const std::pair<const char*, std::shared_ptr<RelayCommand> (*)(VM&)> commands[] = {
        {"UnpackCommand", [](VM& vm) { return vm.UnpackCommand(); }},
        {"ChangeSavedFolderCommand", [](VM& vm) { return vm.ChangeSavedFolderCommand(); }},
        {"OpenOutputFolderCommand", [](VM& vm) { return vm.OpenOutputFolderCommand(); }},
        {"StopCommand", [](VM& vm) { return vm.StopCommand(); }},
        {"ReadAgainCommand", [](VM& vm) { return vm.ReadAgainCommand(); }},
                {"ClearSelectionCommand", [](VM& vm) { return vm.ClearSelectionCommand(); }},
        {"SelectAllCommand", [](VM& vm) { return vm.SelectAllCommand(); }},
        {"SelectCommand", [](VM& vm) { return vm.SelectCommand(); }},
        {"GoUpCommand", [](VM& vm) { return vm.GoUpCommand(); }},
        {"ShowSettingsWindowCommand", [](VM& vm) { return vm.ShowSettingsWindowCommand(); }},
        {"CloseSettingsWindowCommand", [](VM& vm) { return vm.CloseSettingsWindowCommand(); }},
        {"DeselectCommand", [](VM& vm) { return vm.DeselectCommand(); }},
    };
    for (const auto& [name, get] : commands)
      Accessors::Register<VM, Command>(name, [get = get](VM& vm) -> Command { return get(vm); });
    Accessors::Register<VM, Command>("ItemTappedCommand", [](VM& vm) -> Command { return vm.ItemTappedCommand(); });
    ViewModel::RegisterBindings<VM>();
    return true;
  }();
  (void)registered;
}

}  // namespace tarvolin::workflow
