#include "workflow/viewmodels/PackingViewModel.h"

#include <filesystem>

#include <algorithm>
#include <cctype>
#include <unordered_set>

#include "foundation/injection/Factory.h"
#include "foundation/threading/SynchronizationContextProvider.h"
#include "platform/archive/ArchiveFactory.h"
#include "platform/archive/ArchiveFormats.h"
#include "platform/async/Clock.h"
#include "platform/async/Tasks.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Utf8.h"
#include "platform/storage/FileOpenPicker.h"
#include "platform/storage/FolderPicker.h"
#include "platform/storage/StorageApplicationPermissions.h"
#include "platform/storage/StorageFolder.h"
#include "platform/system/Launcher.h"
#include "platform/ui/PropertyAccessors.h"
#include "platform/ui/UIElement.h"
#include "platform/ui/Window.h"
#include "workflow/dialogs/INotificationDialog.h"
#include "workflow/models/Directory.h"
#include "workflow/models/File.h"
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
#include "workflow/viewmodels/TextFormat.h"
#include "workflow/viewmodels/ViewModelLocator.h"
#include "workflow/navigation/FilesParameters.h"

namespace tarvolin::workflow {

using platform::AsyncStatus;
using platform::async::Task;
using platform::storage::StorageFile;
using platform::storage::StorageFolder;

namespace {

/// Whether the engine can protect an archive of this format with a password.
bool CanEncrypt(const std::string& extension) {
  try {
    return platform::archive::ArchiveFactory::CreateWriteOptions(extension).Find<platform::archive::OptionEnum>(
               "encrypting") != nullptr;
  } catch (const std::exception&) {
    return false;
  }
}

/// The formats the engine writes, as the format list shows them.
std::vector<ConverterExtension> WrittenFormats() {
  std::vector<ConverterExtension> formats;
  for (const auto* format : platform::archive::WrittenArchiveFormats())
    formats.push_back({std::string(format->Extension), std::string(format->Label)});
  return formats;
}

}  // namespace

// ---- construction -----------------------------------------------------------------------------------

PackingViewModel::PackingViewModel()
    : formats(WrittenFormats()),
      tarvolinProvider(foundation::Factory::CommonFactory().GetInstance<ITarvolinProvider>()),
      toastProvider(foundation::Factory::CommonFactory().GetInstance<IToastProvider>()) {
  selectedFormat = formats.front();
  SetInitializeViewModelCommand(std::make_shared<RelayCommand>([this] { InitializeViewModelExecute(); }));
  clearSelectionCommand =
      std::make_shared<RelayCommand>([this] { ClearSelectionExecute(); }, [this] { return ClearSelectionCanExecute(); });
  selectAllCommand =
      std::make_shared<RelayCommand>([this] { SelectAllExecute(); }, [this] { return SelectAllCanExecute(); });
  deselectCommand = std::make_shared<RelayCommand>([this] { DeselectExecute(); });
  openSettingsCommand = std::make_shared<RelayCommand>([this] { SetIsSettingsVisible(true); });
  startArchivingCommand = std::make_shared<RelayCommand>([this] { StartArchivingExecute(); },
                                                         [this] { return StartArchivingCanExecute(); });
  removeCommand = std::make_shared<RelayCommand>([this] {
    auto removing = RemoveAsync();
    platform::async::FireAndForget(removing);
  });
  stopArchivingCommand = std::make_shared<RelayCommand>([this] { StopArchivingExecute(); });
  addFolderCommand = std::make_shared<RelayCommand>([this] {
    auto adding = AddFolderAsync();
    platform::async::FireAndForget(adding);
  });
  addFilesCommand = std::make_shared<RelayCommand>([this] {
    auto adding = AddFilesAsync();
    platform::async::FireAndForget(adding);
  });
  changeOutputFolderCommand = std::make_shared<RelayCommand>([this] {
    auto changing = ChangeOutputFolderAsync();
    platform::async::FireAndForget(changing);
  });
  openOutputFolderCommand = std::make_shared<RelayCommand>([this] {
    auto opening = OpenOutputFolderAsync();
    platform::async::FireAndForget(opening);
  });
  packingObjectsToken = packingObjects->CollectionChanged().Add(
      [this](const std::any&, const platform::ui::NotifyCollectionChangedEventArgs& change) {
        FollowInShownItems(change);
        listPacked = false;
        OnPackingObjectsCollectionChanged();
      });
  selectedFilesToken = selectedFiles->CollectionChanged().Add(
      [this](const std::any&, const platform::ui::NotifyCollectionChangedEventArgs&) { SelectedFilesChanged(); });
  RegisterBindings();
}

PackingViewModel::~PackingViewModel() {
  *alive = false;
  run.ReleaseProgress();
  ReleaseNavigationHandlers();
  UnsubscribeKeyDown();
  if (packingObjectsToken) packingObjects->CollectionChanged().Remove(packingObjectsToken);
  if (selectedFilesToken) selectedFiles->CollectionChanged().Remove(selectedFilesToken);
}

// ---- properties -------------------------------------------------------------------------------------

void PackingViewModel::SetIsPasswordNeed(bool value) {
  if (isNeedAssPassword == value) return;
  // The format shown is the format written: ZIP while a password is on; turning it off gives back the
  // format the person had chosen.
  if (value) {
    chosenFormat = selectedFormat;
    isNeedAssPassword = true;
    auto zip = std::find_if(formats.begin(), formats.end(),
                            [](const ConverterExtension& f) { return CanEncrypt(f.Extension); });
    if (zip != formats.end()) SetSelectedFormat(*zip);
  } else {
    isNeedAssPassword = false;
    if (chosenFormat) SetSelectedFormat(*std::exchange(chosenFormat, std::nullopt));
  }
  RaisePropertyChanged("IsPasswordNeed");
}

void PackingViewModel::SetCurrentProgress(double value) {
  if (!(value >= 0.0 && value <= 1.0)) return;
  currentProgress = value;
  RaisePropertyChanged("CurrentProgress");
}

void PackingViewModel::SetIsSettingsVisible(bool value) {
  if (isSettingsVisible == value) return;
  isSettingsVisible = value;
  RaisePropertyChanged("IsSettingsVisible");
}

void PackingViewModel::SetIsCanManipulationWithItems(bool value) {
  if (isCanManipulationWithItems == value) return;
  isCanManipulationWithItems = value;
  RaisePropertyChanged("IsCanManipulationWithItems");
  RaisePropertyChanged("IsCanClearSelection");
}

void PackingViewModel::SetCurrentPackingFile(std::string value) {
  if (currentPackingFile == value) return;
  currentPackingFile = std::move(value);
  RaisePropertyChanged("CurrentPackingFile");
}

void PackingViewModel::SetIsPackingNow(bool value) {
  if (isPackingNow == value) return;
  isPackingNow = value;
  startArchivingCommand->RaiseCanExecuteChanged();
  RaisePropertyChanged("IsPackingNow");
}

void PackingViewModel::SetOutputFolderPath(std::string value) {
  if (outputFolderPath == value) return;
  outputFolderPath = std::move(value);
  RaisePropertyChanged("OutputFolderPath");
}

void PackingViewModel::SetSelectedFormat(ConverterExtension value) {
  if (isNeedAssPassword && !CanEncrypt(value.Extension)) {
    // Chosen while a password is on: remembered for when it goes off; the list keeps showing ZIP.
    chosenFormat = std::move(value);
    RaisePropertyChanged("SelectedFormat");
    return;
  }
  if (selectedFormat == value) return;
  selectedFormat = std::move(value);
  RaisePropertyChanged("SelectedFormat");
}

void PackingViewModel::SetArchiveFileName(std::string value) {
  if (archiveFileName == value) return;
  archiveFileName = std::move(value);
  isFileNameChanged = true;
  RaisePropertyChanged("ArchiveFileName");
}

void PackingViewModel::SetArchiveSettings(std::shared_ptr<CreateArchiveSettings> value) {
  if (createArchiveSettings == value) return;
  createArchiveSettings = std::move(value);
  RaisePropertyChanged("ArchiveSettings");
}

void PackingViewModel::SetIsCanSelectAll(bool value) {
  if (isCanSelectAll == value) return;
  isCanSelectAll = value;
  RaisePropertyChanged("IsCanSelectAll");
  RaisePropertyChanged("IsCanClearSelection");
}

void PackingViewModel::SetIsCanOpenFileExplorer(bool value) {
  if (isCanOpenFileExplorer == value) return;
  isCanOpenFileExplorer = value;
  RaisePropertyChanged("IsCanOpenFileExplorer");
}

// ---- initialisation ---------------------------------------------------------------------------------

void PackingViewModel::InitializeViewModelExecute() {
  auto init = InitializeViewModelAsync();
  platform::async::FireAndForget(init);
}

Task<> PackingViewModel::InitializeViewModelAsync() {
  auto keep = KeepAlive(this);
  ShareProvider::Instance().SetShareArchive(nullptr);
  SubscribeKeyDown();
  archiveFileName = PackingPageResources::UntitledLabel();
  // The page's own parameters, and whether it is left, are taken before the first wait: by the time the
  // saved folder is back another page may be current (a start that restores the history goes on to
  // the opened files' page at once), and a page that was left must not hand over, ask or react.
  auto navigation = NavigationProvider();
  auto parameters = navigation ? std::dynamic_pointer_cast<FilesParameters>(navigation->Parameters()) : nullptr;
  SubscribeNavigated();
  // The page shows busy from the start until the items it was given are in its list: files handed over
  // to the window may still be on their way into the access list, and adding many takes a while.
  std::optional<BusyScope> adding;
  if (parameters) adding.emplace(*this);
  auto gettingFolder = DefaultSettingsProvider::Instance().GetSavedFolder();
  outputFolder = co_await gettingFolder;
  if (hasLeftPage) co_return;
  SetOutputFolderPath(DefaultSettingsProvider::Instance().GetSavedFolderPath(outputFolder));
  SubscribeNavigating();
  auto handing = AddHandedOverItemsAsync(std::move(parameters));
  co_await handing;
  adding.reset();
  if (hasLeftPage) co_return;
  SetIsCanOpenFileExplorer(!DownloadsFolderWrapper::IsWrapper(outputFolder));
  if (!isCanOpenFileExplorer) {
    auto dialog = foundation::Factory::CommonFactory().GetInstance<INotificationDialog>();
    auto shown = dialog->ShowAsync(CommonResources::OutputFolderLabel(), CommonResources::SelectOutputFolderText(),
                                   CommonResources::OkLabel());
    co_await shown;
    auto changing = ChangeOutputFolderAsync();
    platform::async::FireAndForget(changing);
  }
}

Task<> PackingViewModel::AddHandedOverItemsAsync(std::shared_ptr<FilesParameters> parameters) {
  if (!parameters) co_return;
  if (parameters->Remembered().IsValid()) {
    auto remembering = parameters->Remembered();
    co_await remembering;
    if (hasLeftPage) co_return;
  }
  auto futureAccess = platform::storage::StorageApplicationPermissions::FutureAccessList();
  // Every token is taken before the first wait, so that leaving the page meanwhile releases them all;
  // once the page is left no item is added.
  std::vector<FileInfo> handedOver;
  for (const auto& info : parameters->Files()) {
    if (info.Token.empty() || !futureAccess->ContainsItem(info.Token)) continue;
    tokens.push_back(info.Token);
    handedOver.push_back(info);
  }
  for (const auto& info : handedOver) {
    if (hasLeftPage) co_return;
    try {
      if (info.Type == StorageType::Folder) {
        auto fetching = futureAccess->GetFolderAsync(info.Token);
        auto folder = co_await fetching;
        if (!folder) continue;
        auto item = std::make_shared<Directory>(folder->Name(), folder->Path(), 0);
        AddItem(item, folder, true);
      } else {
        auto fetching = futureAccess->GetFileAsync(info.Token);
        auto file = co_await fetching;
        if (!file) continue;
        auto reading = file->GetBasicPropertiesAsync();
        auto properties = co_await reading;
        auto item = std::make_shared<File>(file->Name(), file->Path(), properties.Size);
        AddItem(item, file, false);
      }
    } catch (const platform::FileNotFoundException&) {
      // An item that is gone since it was handed over is left out.
    } catch (const platform::ArgumentException&) {
      // A token that names the other kind of item is left out.
    }
  }
}

void PackingViewModel::AddItem(std::shared_ptr<IFile> item, std::shared_ptr<platform::storage::IStorageItem> storageItem,
                               bool atTop) {
  for (const auto& listed : *packingObjects)
    if (fileEqualityComparer(listed, item)) return;
  if (atTop) packingObjects->InsertAt(0, item);
  else packingObjects->Append(item);
  createArchiveSettings->ItemsForCompression().push_back(std::move(storageItem));
}

// ---- items ------------------------------------------------------------------------------------------

Task<> PackingViewModel::AddFilesAsync() {
  auto keep = KeepAlive(this);
  BusyScope busy(*this);
  platform::storage::FileOpenPicker picker;
  picker.SetViewMode(platform::storage::PickerViewMode::List);
  picker.SetSuggestedStartLocation(platform::storage::PickerLocationId::Desktop);
  picker.FileTypeFilter().push_back("*");
  auto picking = picker.PickMultipleFilesAsync();
  auto picked = co_await picking;
  if (picked.empty()) co_return;
  std::size_t duplicates = 0;
  for (const auto& file : picked) {
    if (!file) continue;
    std::uint64_t size = 0;
    try {
      auto reading = file->GetBasicPropertiesAsync();
      auto properties = co_await reading;
      size = properties.Size;
    } catch (const platform::FileNotFoundException&) {
      // No properties: the size stays 0.
    }
    auto item = std::make_shared<File>(file->Name(), file->Path(), size);
    bool listed = std::any_of(packingObjects->begin(), packingObjects->end(),
                              [&](const std::shared_ptr<IFile>& other) { return fileEqualityComparer(other, item); });
    if (listed) {
      ++duplicates;
      continue;
    }
    packingObjects->Append(item);
    createArchiveSettings->ItemsForCompression().push_back(file);
  }
  if (duplicates == 1)
    toastProvider->ShowToast(picked.size() == 1 ? PackingPageResources::FileHasAddedText()
                                                : PackingPageResources::SomeFilesHasAddedText());
  else if (duplicates > 1)
    toastProvider->ShowToast(duplicates == picked.size() ? PackingPageResources::FilesHasAddedText()
                                                         : PackingPageResources::SomeFilesHasAddedText());
}

Task<> PackingViewModel::AddFolderAsync() {
  auto keep = KeepAlive(this);
  BusyScope busy(*this);
  platform::storage::FolderPicker picker;
  picker.SetViewMode(platform::storage::PickerViewMode::List);
  picker.FileTypeFilter().push_back("*");
  picker.SetSuggestedStartLocation(platform::storage::PickerLocationId::Desktop);
  auto picking = picker.PickSingleFolderAsync();
  auto folder = co_await picking;
  if (!folder) co_return;
  auto item = std::make_shared<Directory>(folder->Name(), folder->Path(), 0);
  bool listed = std::any_of(packingObjects->begin(), packingObjects->end(),
                            [&](const std::shared_ptr<IFile>& other) { return fileEqualityComparer(other, item); });
  if (listed) {
    toastProvider->ShowToast(PackingPageResources::FolderHasAddedText());
    co_return;
  }
  packingObjects->InsertAt(0, item);
  createArchiveSettings->ItemsForCompression().push_back(folder);
}

Task<> PackingViewModel::RemoveAsync() {
  auto keep = KeepAlive(this);
  auto message = selectedFiles->Size() <= 1 ? PackingPageResources::RemoveItemText()
                                            : PackingPageResources::RemoveItemsText();
  auto asking = AskYesNoAsync(message);
  if (!co_await asking) co_return;
  // Removed as one change, looked up in sets: removing all of a long list is one pass over it.
  std::unordered_set<const IFile*> gone;
  std::unordered_set<std::string> gonePaths;
  for (const auto& item : selectedFiles->Items()) {
    gone.insert(item.get());
    gonePaths.insert(item->Path());
  }
  packingObjects->RemoveWhere([&gone](const std::shared_ptr<IFile>& item) { return gone.count(item.get()) != 0; });
  auto& items = createArchiveSettings->ItemsForCompression();
  items.erase(std::remove_if(items.begin(), items.end(),
                             [&](const auto& storageItem) { return storageItem && gonePaths.count(storageItem->Path()); }),
              items.end());
  selectedFiles->Clear();
}

void PackingViewModel::FollowInShownItems(const platform::ui::NotifyCollectionChangedEventArgs& change) {
  // The list shows the items sorted, folders first, by name in natural order; an added or removed
  // item moves only itself, so the rows the person is on stay where they are.
  using Action = platform::ui::NotifyCollectionChangedAction;
  auto itemOf = [](const std::any& value) {
    auto item = std::any_cast<std::shared_ptr<IFile>>(&value);
    return item ? *item : nullptr;
  };
  if (change.Action == Action::Add || change.Action == Action::Remove) {
    std::unordered_set<const IFile*> gone;
    for (const auto& value : change.OldItems)
      if (auto item = itemOf(value)) gone.insert(item.get());
    if (!gone.empty())
      shownItems->RemoveWhere([&gone](const std::shared_ptr<IFile>& item) { return gone.count(item.get()) != 0; });
    for (const auto& value : change.NewItems)
      if (auto item = itemOf(value)) shownItems->InsertAt(SortedPosition(shownItems->Items(), *item), item);
    return;
  }
  std::vector<std::shared_ptr<IFile>> sorted(packingObjects->begin(), packingObjects->end());
  SortFoldersFirst(sorted);
  shownItems->Clear();
  for (auto& item : sorted) shownItems->Append(std::move(item));
}

void PackingViewModel::OnPackingObjectsCollectionChanged() {
  CheckFileName();
  startArchivingCommand->RaiseCanExecuteChanged();
  // Items added or removed change whether there is anything left to select (Ctrl+A).
  RaiseSelectionButton();
}

void PackingViewModel::CheckFileName() {
  if (!isFileNameChanged) SetArchiveFileName(DefaultSettingsProvider::Instance().GetArchiveFileName(&packingObjects->Items()));
}

std::string PackingViewModel::PrepareFileName(const std::string& fileName) {
  // A name holding a folder separator, or made of dots only, names no file of its own in the folder.
  if (fileName.find('/') != std::string::npos ||
      fileName.find_first_not_of(". \t") == std::string::npos)
    return {};
  std::string forbidden = "\"<>|";
  for (char c = 0; c < 32; ++c) forbidden.push_back(c);
  forbidden += ":*?\\/#";
  std::string name;
  for (char c : fileName)
    if (forbidden.find(c) == std::string::npos) name.push_back(c);
  auto isBlank = [](unsigned char c) { return std::isspace(c) != 0; };
  auto first = std::find_if_not(name.begin(), name.end(), isBlank);
  auto last = std::find_if_not(name.rbegin(), name.rend(), isBlank).base();
  // A name of nothing but white space (a no-break or an ideographic space too) is no name.
  if (first >= last || platform::IsBlankText(std::string_view(&*first, static_cast<std::size_t>(last - first))))
    return std::string();
  return std::string(first, last);
}

// ---- selection --------------------------------------------------------------------------------------

void PackingViewModel::SelectedFilesChanged() {
  SetIsCanManipulationWithItems(selectedFiles->Size() != 0);
  clearSelectionCommand->RaiseCanExecuteChanged();
  RaiseSelectionButton();
}

void PackingViewModel::RaiseSelectionButton() {
  SetIsCanSelectAll(selectedFiles->Size() != packingObjects->Size());
  // The button's command answers the same question: it is offered and enabled together.
  selectAllCommand->RaiseCanExecuteChanged();
  RaisePropertyChanged("SelectedFiles");
}

bool PackingViewModel::SelectAllCanExecute() const {
  return packingObjects && selectedFiles->Size() != packingObjects->Size();
}

void PackingViewModel::SelectAllExecute() {
  if (!packingObjects || !selectedFiles) return;
  selectedFiles->Clear();
  // One change for the whole list: the list view and its selection follow it in one pass.
  selectedFiles->AppendRange(packingObjects->Items());
  selectAllCommand->RaiseCanExecuteChanged();
  clearSelectionCommand->RaiseCanExecuteChanged();
}

bool PackingViewModel::ClearSelectionCanExecute() const { return selectedFiles && selectedFiles->Size() > 0; }

void PackingViewModel::ClearSelectionExecute() {
  selectedFiles->Clear();
  selectAllCommand->RaiseCanExecuteChanged();
  clearSelectionCommand->RaiseCanExecuteChanged();
}

void PackingViewModel::DeselectExecute() { selectedFiles->Clear(); }

// ---- output folder ----------------------------------------------------------------------------------

Task<> PackingViewModel::ChangeOutputFolderAsync() {
  auto keep = KeepAlive(this);
  BusyScope busy(*this);
  platform::storage::FolderPicker picker;
  picker.SetViewMode(platform::storage::PickerViewMode::List);
  picker.FileTypeFilter().push_back("*");
  picker.SetSuggestedStartLocation(platform::storage::PickerLocationId::Downloads);
  auto picking = picker.PickSingleFolderAsync();
  auto folder = co_await picking;
  if (!folder) co_return;
  outputFolder = folder;
  SetOutputFolderPath(folder->Path());
  DefaultSettingsProvider::Instance().SetSavedFolder(folder);
  if (!IsNeedShowCompletedMessage()) SetIsCanOpenFileExplorer(true);
}

Task<> PackingViewModel::OpenOutputFolderAsync() {
  auto keep = KeepAlive(this);
  BusyScope busy(*this);
  if (isCanOpenFileExplorer) {
    if (outputFolder) {
      auto launch = OpenFolderOrSayAsync(outputFolder->Path(), toastProvider);
      platform::async::FireAndForget(launch);
    }
    co_return;
  }
  auto dialog = foundation::Factory::CommonFactory().GetInstance<INotificationDialog>();
  auto shown = dialog->ShowAsync(CommonResources::InformationLabel(), CommonResources::PackSystemRestrictionMessage(),
                                 CommonResources::GotItLabel());
  co_await shown;
  auto changing = ChangeOutputFolderAsync();
  platform::async::FireAndForget(changing);
}

// ---- keyboard and navigation ------------------------------------------------------------------------

void PackingViewModel::OnCurrentWindowKeyDown(const platform::ui::KeyRoutedEventArgs& args) {
  if (args.Key == platform::ui::VirtualKey::Enter && args.KeyStatus.RepeatCount == 0 && !isPackingNow &&
      packingObjects->Size() > 0)
    StartArchivingExecute();
}

void PackingViewModel::OnNavigating(const std::any&, NavigationProviderCancellableEventArgs& e) {
  UnsubscribeKeyDown();
  HoldPageWhileRunGoes(e);
}

bool PackingViewModel::HoldsUnpackedList() const { return packingObjects->Size() > 0 && !listPacked && !isPackingNow; }

Task<> PackingViewModel::GoBackAskingFirstAsync() {
  auto keep = KeepAlive(this);
  auto navigation = NavigationProvider();
  if (!navigation || askingToLeave) co_return;
  if (HoldsUnpackedList()) {
    askingToLeave = true;
    auto asking = leaveQuestion.AskAsync(MessageBoxProvider(), PackingPageResources::LeaveListQuestion());
    bool yes = false;
    try {
      yes = co_await asking;
    } catch (...) {
      askingToLeave = false;
      throw;
    }
    askingToLeave = false;
    if (!yes || hasLeftPage) co_return;
  }
  if (navigation->CanGoBack()) navigation->GoBack();
}

void PackingViewModel::CancelOpenDialog() {
  if (inputDialog) inputDialog->PressCancelButton();
}

void PackingViewModel::OnNavigated(const std::any&, const NavigationProviderEventArgs& e) {
  hasLeftPage = true;
  ReleaseNavigationHandlers();
  UnsubscribeKeyDown();
  if (packingObjectsToken) packingObjects->CollectionChanged().Remove(std::exchange(packingObjectsToken, 0));
  if (e.NavigationMode != NavigationMode::Back) return;
  auto futureAccess = platform::storage::StorageApplicationPermissions::FutureAccessList();
  for (const auto& token : tokens)
    if (futureAccess->ContainsItem(token)) futureAccess->Remove(token);
  tokens.clear();
  if (stopArchivingCommand->CanExecute({})) stopArchivingCommand->Execute({});
}

// ---- the run ----------------------------------------------------------------------------------------

bool PackingViewModel::StartArchivingCanExecute() const { return !isPackingNow && packingObjects->Size() > 0; }

void PackingViewModel::StartArchivingExecute() {
  auto run = StartArchivingAsync();
  platform::async::FireAndForget(run);
}

Task<> PackingViewModel::StartArchivingAsync() { return StartRun(); }

Task<> PackingViewModel::RunAsync(Task<> previous) {
  auto keep = KeepAlive(this);
  RunningPages::Add(keep);
  BusyScope busy(*this);
  auto fail = [this](const std::string& message) {
    auto shown = MessageBoxProvider()->ShowAsync(message);
    platform::async::FireAndForget(shown);
  };
  bool noFolder = !outputFolder;
  if (packingObjects->Size() == 0) {
    fail(PackingPageResources::NoPackItemsText());
    co_return;
  }
  if (archiveFileName.empty() && noFolder) {
    fail(PackingPageResources::ChooseOutputFolderAndFileText());
    co_return;
  }
  if (noFolder) {
    fail(PackingPageResources::ChooseOutputFolderText());
    co_return;
  }
  if (archiveFileName.empty()) {
    fail(PackingPageResources::InputArchiveNameText());
    co_return;
  }

  SetIsPackingNow(true);
  startArchivingCommand->RaiseCanExecuteChanged();
  // A new run starts only once the one before it has returned: a stopped run still finishing owns
  // the bridge and its archive file until then.
  if (previous.IsValid() && !previous.IsCompleted()) {
    auto waiting = AwaitPrevious(previous);
    co_await waiting;
    if (!isPackingNow) co_return;  // stopped while waiting
  }

  // However the run leaves, its stop and its progress go with it.
  RunState::Scope end(run, nullptr);
  std::exception_ptr failure;
  bool accessDenied = false;
  try {
    auto dialog = foundation::Factory::CommonFactory().GetInstance<IInputPasswordDialog>();
    inputDialog = dialog;
    std::string answer = UnpackingPageResources::OKLabel();
    if (isNeedAssPassword) {
      auto shown = dialog->ShowAsync(PackingPageResources::EnterPasswordText(), "", UnpackingPageResources::OKLabel(),
                                     MainPageResources::CancelText());
      answer = co_await shown;
    }
    if (answer != UnpackingPageResources::OKLabel()) {
      ResetAfterStartExecute("");
      co_return;
    }
    std::string password = isNeedAssPassword ? dialog->InputText() : std::string();
    auto name = PrepareFileName(archiveFileName);
    if (name.empty()) {
      ResetAfterStartExecute("");
      toastProvider->ShowToast(PackingPageResources::CorrectNameText());
      co_return;
    }
    // A password is never dropped silently: a format that cannot carry one gives way to ZIP, as
    // turning the password on does, before anything is written.
    if (!password.empty() && !CanEncrypt(selectedFormat.Extension)) {
      auto zip = std::find_if(formats.begin(), formats.end(),
                              [](const ConverterExtension& f) { return CanEncrypt(f.Extension); });
      if (zip != formats.end()) SetSelectedFormat(*zip);
    }
    auto format = selectedFormat;
    run.Begin();
    auto cts = run.Stop();
    // Nothing is made under the archive's name before it is whole: the engine writes it unseen and gives
    // it this name, or the next free one, when it is complete.
    createArchiveSettings->SetSaveTarget(outputFolder, name + format.Extension);
    createArchiveSettings->SetExtensions(format.Extension);
    // The run works on its own copy: the list may change on the page while the engine reads it.
    CreateArchiveSettings settings = *createArchiveSettings;

    auto life = alive;
    auto poster = ProgressPoster::Create([this, life](const ArchiveProgressCustom& report) {
      if (!*life) return;
      // By bytes read against the items' size; by entries where the size is not known.
      SetCurrentProgress(report.BytesProgress.Denominator > 0 ? report.BytesProgress.Ratio : report.EntryProgress.Ratio);
      SetCurrentPackingFile(FormatText(PackingPageResources::CurrentPackingFilePattern(),
                                       {report.Entry.Name, std::to_string(report.EntryProgress.Numerator),
                                        std::to_string(report.EntryProgress.Denominator)}));
    });
    run.AttachProgress(poster, AddBridgeHandler(tarvolinProvider->PackingProgressChanged(),
                                                [poster](const std::any&, const ArchiveProgressEventArgs& e) {
                                                  poster->Report(e.ArchiveProgress);
                                                }));

    run.EngineStarted();
    auto archiving = tarvolinProvider->Archiving(settings, cts, password);
    auto result = co_await archiving;
    // No more reports come from this run; its handler goes whatever happens next.
    run.EngineReturned();

    // Once the engine has reported the archive complete it stays, whatever the bookkeeping after it
    // meets. A failed or stopped run has left nothing to remove: its file never had a name.
    switch (result.Status()) {
      case AsyncStatus::Completed: {
        auto completing = OnCompletedAsync(result.ArchivePath());
        co_await completing;
        break;
      }
      case AsyncStatus::Error: {
        if (result.Error() == ErrorType::NotEnoughSpaceOnDisk) {
          auto shown = MessageBoxProvider()->ShowAsync(PackingPageResources::NotEnoughFreeMemoryMessage(),
                                                       MainPageResources::WarningTitle());
          co_await shown;
          ResetAfterStartExecute("");
        } else {
          ResetAfterStartExecute(PackingPageResources::ArchivingErrorText());
        }
        break;
      }
      case AsyncStatus::Canceled:
        toastProvider->ShowToast(PackingPageResources::ArchivingCanceledSuccesfullyText());
        if (isPackingNow) ResetAfterStartExecute("");
        break;
      default:
        ResetAfterStartExecute("");
        break;
    }
  } catch (const platform::UnauthorizedAccessException&) {
    accessDenied = true;
    failure = std::current_exception();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;

  if (accessDenied) {
    ResetAfterStartExecute(PackingPageResources::AccessDeniedMessage());
    co_return;
  }
  // A run that could not be carried out says so; the failure itself goes to the error log.
  ResetAfterStartExecute(PackingPageResources::ArchivingErrorText());
  std::rethrow_exception(failure);
}

Task<> PackingViewModel::OnCompletedAsync(std::string archivePath) {
  UnsubscribeKeyDown();
  if (isCanOpenFileExplorer)
    toastProvider->ShowConvertingToast(PackingPageResources::ArchivingCompletedSuccesfullyText(), outputFolder);
  else
    toastProvider->ShowConvertingToast(PackingPageResources::ArchivingCompletedSuccesfullyText());
  SetContentToClipboard(outputFolder->Path());
  GoogleAnalyticsProvider::Instance().SendTarvolinEvent("Event packed");
  // The run joins the recent list before its message shows: the message is where a person goes back
  // to the start page from, and the list there must already hold it. None of this bookkeeping touches
  // the archive: a failure is logged (and a recent list that could not be written is said), and the
  // run stays a success.
  auto operation = std::make_shared<Operation>();
  operation->SetName(std::filesystem::path(archivePath).filename().string());
  operation->SetPath(outputFolder->Path());
  operation->SetType(OperationType::Pack);
  operation->SetDate(LocalDateText::Format(platform::async::Clock::Default()->UtcNow(), "dd MMM yyyy"));
  try {
    auto getting = StorageFile::GetFileFromPathAsync(archivePath);
    auto file = co_await getting;
    operation->SetFileToken(platform::storage::StorageApplicationPermissions::FutureAccessList()->Add(file));
    auto reading = file->GetBasicPropertiesAsync();
    auto properties = co_await reading;
    operation->SetSize(std::to_string(properties.Size));
  } catch (...) {
    platform::async::ReportUnhandledError(std::current_exception());
  }
  // The message waits for the live list only: writing the list may wait for another instance's lock,
  // and finishes in the background (a list that could not be written is said then).
  auto addition = RecentProvider::Instance().AddRecentOperation(operation);
  auto listing = addition.Listed;
  co_await listing;
  ShowMessageAfterCompletedPacking(std::filesystem::path(archivePath).filename().string());
  auto saving = RecentProvider::SayWhenNotSavedAsync(addition.Saved, toastProvider,
                                                     PackingPageResources::RecentListNotSavedText());
  platform::async::FireAndForget(saving);
}

void PackingViewModel::StopArchivingExecute() {
  run.Cancel();
  ResetAfterStartExecute("");
}

void PackingViewModel::ResetAfterStartExecute(const std::string& message) {
  if (!message.empty()) toastProvider->ShowToast(message);
  SetCurrentProgress(0.0);
  SetCurrentPackingFile("");
  run.ReleaseProgress();
  SetIsPackingNow(false);
  if (IsNeedShowCompletedMessage()) SetIsNeedShowCompletedMessage(false);
  startArchivingCommand->RaiseCanExecuteChanged();
}

void PackingViewModel::OnPackingProgressChanged(const std::any&, const ArchiveProgressEventArgs& args) {
  if (auto poster = run.Poster()) poster->Report(args.ArchiveProgress);
}

void PackingViewModel::ShowMessageAfterCompletedPacking(const std::string& fileName) {
  // The download area is named by its real place (a path ending in a separator), so a person can find
  // the archive: a relative name with backslashes leads nowhere here. The archive's own file is named
  // too: its name may carry a number the folder's other files made it take.
  std::string folderText = DownloadsFolderWrapper::IsWrapper(outputFolder) ? outputFolder->Path() : outputFolderPath;
  if (!fileName.empty())
    folderText = (std::filesystem::path(folderText) / fileName).string();
  auto common = ViewModelLocator::Common();
  if (common && common->IsMobileDevice()) folderText = "\n" + folderText;
  SetCompletedMessageTitle(FormatText(PackingPageResources::CompletedMessageTitlePattern(), {folderText}));
  SetCompletedMessageText(isCanOpenFileExplorer ? OpenFolderPrompt()
                                                : PackingPageResources::CompletedMessageText());
  SetIsNeedShowCompletedMessage(true);
  listPacked = true;
  if (common) common->SetIsAppBarVisible(false);
}

// ---- bindings ---------------------------------------------------------------------------------------

void PackingViewModel::RegisterBindings() {
  static const bool registered = [] {
    using Accessors = platform::ui::PropertyAccessors;
    using VM = PackingViewModel;
    using Command = std::shared_ptr<platform::ICommand>;
    using Vector = std::shared_ptr<platform::ui::IBindableVector>;
    Accessors::Register<VM, bool>(
        "IsPasswordNeed", [](VM& vm) { return vm.IsPasswordNeed(); },
        [](VM& vm, bool value) { vm.SetIsPasswordNeed(value); });
    Accessors::Register<VM, double>("CurrentProgress", [](VM& vm) { return vm.CurrentProgress(); });
    Accessors::Register<VM, bool>(
        "IsSettingsVisible", [](VM& vm) { return vm.IsSettingsVisible(); },
        [](VM& vm, bool value) { vm.SetIsSettingsVisible(value); });
    Accessors::Register<VM, bool>("IsCanManipulationWithItems", [](VM& vm) { return vm.IsCanManipulationWithItems(); });
    Accessors::Register<VM, bool>("IsCanClearSelection", [](VM& vm) { return vm.IsCanClearSelection(); });
    Accessors::Register<VM, std::string>("CurrentPackingFile", [](VM& vm) { return vm.CurrentPackingFile(); });
    Accessors::Register<VM, bool>("IsPackingNow", [](VM& vm) { return vm.IsPackingNow(); });
    Accessors::Register<VM, std::string>("OutputFolderPath", [](VM& vm) { return vm.OutputFolderPath(); });
    Accessors::Register<VM, ConverterExtension>(
        "SelectedFormat", [](VM& vm) { return vm.SelectedFormat(); },
        [](VM& vm, ConverterExtension value) { vm.SetSelectedFormat(std::move(value)); });
    Accessors::Register<VM, std::string>(
        "ArchiveFileName", [](VM& vm) { return vm.ArchiveFileName(); },
        [](VM& vm, std::string value) { vm.SetArchiveFileName(std::move(value)); });
    Accessors::Register<VM, std::shared_ptr<CreateArchiveSettings>>(
        "ArchiveSettings", [](VM& vm) { return vm.ArchiveSettings(); },
        [](VM& vm, std::shared_ptr<CreateArchiveSettings> value) { vm.SetArchiveSettings(std::move(value)); });
    Accessors::Register<VM, bool>("IsCanSelectAll", [](VM& vm) { return vm.IsCanSelectAll(); });
    Accessors::Register<VM, bool>("IsCanOpenFileExplorer", [](VM& vm) { return vm.IsCanOpenFileExplorer(); });
    Accessors::Register<VM, std::vector<ConverterExtension>>("Formats", [](VM& vm) { return vm.Formats(); });
    Accessors::Register<VM, std::shared_ptr<ItemList>>("PackingObjects", [](VM& vm) { return vm.PackingObjects(); });
    Accessors::Register<VM, Vector>("SelectedFiles", [](VM& vm) -> Vector { return vm.SelectedFiles(); });
    const std::pair<const char*, std::shared_ptr<RelayCommand> (*)(VM&)> commands[] = {
        {"ClearSelectionCommand", [](VM& vm) { return vm.ClearSelectionCommand(); }},
        {"SelectAllCommand", [](VM& vm) { return vm.SelectAllCommand(); }},
        {"DeselectCommand", [](VM& vm) { return vm.DeselectCommand(); }},
        {"OpenSettingsCommand", [](VM& vm) { return vm.OpenSettingsCommand(); }},
        {"StartArchivingCommand", [](VM& vm) { return vm.StartArchivingCommand(); }},
        {"RemoveCommand", [](VM& vm) { return vm.RemoveCommand(); }},
        {"StopArchivingCommand", [](VM& vm) { return vm.StopArchivingCommand(); }},
        {"AddFolderCommand", [](VM& vm) { return vm.AddFolderCommand(); }},
        {"AddFilesCommand", [](VM& vm) { return vm.AddFilesCommand(); }},
        {"ChangeOutputFolderCommand", [](VM& vm) { return vm.ChangeOutputFolderCommand(); }},
        {"OpenOutputFolderCommand", [](VM& vm) { return vm.OpenOutputFolderCommand(); }},
    };
    for (const auto& [name, get] : commands)
      Accessors::Register<VM, Command>(name, [get = get](VM& vm) -> Command { return get(vm); });
    ViewModel::RegisterBindings<VM>();
    return true;
  }();
  (void)registered;
}

}  // namespace tarvolin::workflow
