// The packing page's view model (see PackingViewModel.h): its construction, properties and formats,
// the page's start with the items handed over, the output folder, the keys, leaving the page, and its
// bindings. The items and their selection, and the packing run, are in the files beside it.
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
#include "workflow/viewmodels/PackingViewModelParts.h"

namespace tarvolin::workflow {

using platform::async::Task;
using platform::storage::StorageFolder;
using packing::CanEncrypt;

namespace {

/// The formats the engine writes, as the format list shows them.
std::vector<ConverterExtension> WrittenFormats() {
  // The result follows the engine's own order, which decides both the order on the page and the
  // format preselected by the constructor.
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
  // Needs at least one written format: front() of an empty vector is undefined.
  selectedFormat = formats.front();
  SetInitializeViewModelCommand(std::make_shared<RelayCommand>([this] { InitializeViewModelExecute(); }));
  // Commands built with a second function can be switched off. A bound control asks that function
  // again after RaiseCanExecuteChanged, as SetIsPackingNow does for the start command.
  clearSelectionCommand =
      std::make_shared<RelayCommand>([this] { ClearSelectionExecute(); }, [this] { return ClearSelectionCanExecute(); });
  selectAllCommand =
      std::make_shared<RelayCommand>([this] { SelectAllExecute(); }, [this] { return SelectAllCanExecute(); });
  deselectCommand = std::make_shared<RelayCommand>([this] { DeselectExecute(); });
  openSettingsCommand = std::make_shared<RelayCommand>([this] { SetIsSettingsVisible(true); });
  startArchivingCommand = std::make_shared<RelayCommand>([this] { StartArchivingExecute(); },
                                                         [this] { return StartArchivingCanExecute(); });
  // The command itself returns at once; the removal goes on as a coroutine that nobody awaits. The
  // add, change and open commands below work the same way.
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
  // Any change of the list, a removal too, clears listPacked, so a list that was packed and then
  // edited counts as unpacked again in HoldsUnpackedList. The token is kept because the handler
  // captures a bare this and has to be removed before the model goes.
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

// Undoes what the model hooked up. The collections are handed out as shared pointers and may
// outlive the model, so a handler left on them would call into a destroyed object.
PackingViewModel::~PackingViewModel() {
  *alive = false;
  run.ReleaseProgress();
  ReleaseNavigationHandlers();
  UnsubscribeKeyDown();
  // The token is already 0 when OnNavigated removed this handler, and the removal is then skipped.
  if (packingObjectsToken) packingObjects->CollectionChanged().Remove(packingObjectsToken);
  if (selectedFilesToken) selectedFiles->CollectionChanged().Remove(selectedFilesToken);
}

// ---- properties -------------------------------------------------------------------------------------

void PackingViewModel::SetIsPasswordNeed(bool value) {
  // More than a saving: a second true would store the encrypting format in chosenFormat and lose
  // the one the person had picked.
  if (isNeedAssPassword == value) return;
  // The format shown is the format written: ZIP while a password is on; turning it off gives back the
  // format the person had chosen.
  if (value) {
    // Say A is selected and cannot encrypt. Turning the password on stores A and shows ZIP;
    // picking B, which cannot encrypt either, replaces A in chosenFormat while ZIP stays; turning
    // the password off selects B.
    chosenFormat = selectedFormat;
    isNeedAssPassword = true;
    auto zip = std::find_if(formats.begin(), formats.end(),
                            [](const ConverterExtension& f) { return CanEncrypt(f.Extension); });
    if (zip != formats.end()) SetSelectedFormat(*zip);
  } else {
    // Has to be cleared before SetSelectedFormat, which would otherwise turn the restored format
    // away and put it back into chosenFormat.
    isNeedAssPassword = false;
    // The exchange leaves chosenFormat empty, so the next password starts from whatever is
    // selected then.
    if (chosenFormat) SetSelectedFormat(*std::exchange(chosenFormat, std::nullopt));
  }
  // Announced last, so a listener that reads SelectedFormat in response sees the settled format.
  RaisePropertyChanged("IsPasswordNeed");
}

void PackingViewModel::SetCurrentProgress(double value) {
  // Written as a negated range so that NaN is turned away too, since its comparisons are false.
  // 0.0 and 1.0 pass; 1.2 is ignored and the previous progress stays.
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
  // IsCanClearSelection has no setter of its own, so it is announced here and in
  // SetIsCanSelectAll. A new input to it needs the same announcement.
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
  // Raised after the flag is stored, so a predicate that reads it sees the new state.
  startArchivingCommand->RaiseCanExecuteChanged();
  RaisePropertyChanged("IsPackingNow");
}

void PackingViewModel::SetOutputFolderPath(std::string value) {
  if (outputFolderPath == value) return;
  outputFolderPath = std::move(value);
  RaisePropertyChanged("OutputFolderPath");
}

void PackingViewModel::SetSelectedFormat(ConverterExtension value) {
  // Keeps the rule that the selected format can encrypt for as long as a password is wanted.
  if (isNeedAssPassword && !CanEncrypt(value.Extension)) {
    // Chosen while a password is on: remembered for when it goes off; the list keeps showing ZIP.
    chosenFormat = std::move(value);
    // Announced although selectedFormat is unchanged: the bound list has already moved to the
    // refused entry and has to read the old value back.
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
  // Marks the name as set from outside. InitializeViewModelAsync writes the field directly, so the
  // untitled label does not set this mark.
  isFileNameChanged = true;
  RaisePropertyChanged("ArchiveFileName");
}

void PackingViewModel::SetArchiveSettings(std::shared_ptr<CreateArchiveSettings> value) {
  // Compares pointers: the same settings object with altered contents counts as no change and is
  // not announced.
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

// Starts the page in a fixed order: shared archive dropped, handlers attached, output folder read,
// handed-over items added, and the person asked for a folder if there is no usable one. After the
// waits for the folder and the items it checks hasLeftPage, which OnNavigated sets, and stops
// there if the page is gone.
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
  // Attached before the first wait; otherwise a page left during that wait would not set
  // hasLeftPage, and the checks below would let the start go on.
  SubscribeNavigated();
  // The page shows busy from the start until the items it was given are in its list: files handed over
  // to the window may still be on their way into the access list, and adding many takes a while.
  std::optional<BusyScope> adding;
  // Held in an optional so that it can end before the method does. An early co_return releases it
  // through the destructor.
  if (parameters) adding.emplace(*this);
  auto gettingFolder = DefaultSettingsProvider::Instance().GetSavedFolder();
  outputFolder = co_await gettingFolder;
  if (hasLeftPage) co_return;
  SetOutputFolderPath(DefaultSettingsProvider::Instance().GetSavedFolderPath(outputFolder));
  SubscribeNavigating();
  auto handing = AddHandedOverItemsAsync(std::move(parameters));
  co_await handing;
  // Released by hand: the dialog below may stay open for long, and the page must not show busy
  // behind it on account of the items.
  adding.reset();
  if (hasLeftPage) co_return;
  // A downloads wrapper stands in for a folder the person has not picked. It cannot be opened from
  // the page, so the person is told and then shown the folder picker.
  SetIsCanOpenFileExplorer(!DownloadsFolderWrapper::IsWrapper(outputFolder));
  if (!isCanOpenFileExplorer) {
    auto dialog = foundation::Factory::CommonFactory().GetInstance<INotificationDialog>();
    auto shown = dialog->ShowAsync(CommonResources::OutputFolderLabel(), CommonResources::SelectOutputFolderText(),
                                   CommonResources::OkLabel());
    co_await shown;
    // Not awaited: the start is over here, and the picker holds its own busy scope.
    auto changing = ChangeOutputFolderAsync();
    platform::async::FireAndForget(changing);
  }
}

// Turns the tokens from the previous page back into storage items and lists them. Folders go to
// the top one by one and files to the end, so A, c, B, d with folders A and B is shown as B, A, c,
// d. The parameters are taken by value, which keeps them alive across the waits.
Task<> PackingViewModel::AddHandedOverItemsAsync(std::shared_ptr<FilesParameters> parameters) {
  if (!parameters) co_return;
  // An invalid task means there is nothing to wait for. A valid one is awaited first, because the
  // tokens are looked up in the access list right after it.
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
    // A token that is empty or no longer in the list is passed over without a message.
    if (info.Token.empty() || !futureAccess->ContainsItem(info.Token)) continue;
    // Remembered in the model so that OnNavigated can give the access back; this includes tokens
    // whose item later turns out to be gone.
    tokens.push_back(info.Token);
    handedOver.push_back(info);
  }
  for (const auto& info : handedOver) {
    if (hasLeftPage) co_return;
    // The try sits inside the loop, so one of the two expected failures costs a single item. Any
    // other exception ends the loop and goes to the caller.
    try {
      if (info.Type == StorageType::Folder) {
        auto fetching = futureAccess->GetFolderAsync(info.Token);
        auto folder = co_await fetching;
        if (!folder) continue;
        // A folder is listed with 0 where a file gets its size, so no folder is measured here.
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

// Adds an item to the shown list and its storage item to the settings, or to neither when an equal
// one is already listed. The search is linear: adding 1000 distinct items makes 0 + 1 + ... + 999
// = 499,500 comparisons.
void PackingViewModel::AddItem(std::shared_ptr<IFile> item, std::shared_ptr<platform::storage::IStorageItem> storageItem,
                               bool atTop) {
  for (const auto& listed : *packingObjects)
    if (fileEqualityComparer(listed, item)) return;
  if (atTop) packingObjects->InsertAt(0, item);
  else packingObjects->Append(item);
  // Appended even when the shown item went to the top. The two lists therefore hold matching items
  // in different orders and must not be paired by index.
  createArchiveSettings->ItemsForCompression().push_back(std::move(storageItem));
}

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
  // A picker closed without a choice gives no folder, and the earlier output folder stays in
  // force.
  if (!folder) co_return;
  outputFolder = folder;
  SetOutputFolderPath(folder->Path());
  DefaultSettingsProvider::Instance().SetSavedFolder(folder);
  // While the completed message is wanted the flag is left as it is; otherwise a picked folder can
  // be opened.
  if (!IsNeedShowCompletedMessage()) SetIsCanOpenFileExplorer(true);
}

// Opens the output folder if the page may do so. If not, it explains the restriction and leads on
// to the folder picker, so the same button serves both cases.
Task<> PackingViewModel::OpenOutputFolderAsync() {
  auto keep = KeepAlive(this);
  BusyScope busy(*this);
  if (isCanOpenFileExplorer) {
    if (outputFolder) {
      // Not awaited, so the busy state ends without waiting for the launch.
      auto launch = OpenFolderOrSayAsync(outputFolder->Path(), toastProvider);
      platform::async::FireAndForget(launch);
    }
    // Also reached when there is no output folder: nothing is opened and no dialog follows.
    co_return;
  }
  auto dialog = foundation::Factory::CommonFactory().GetInstance<INotificationDialog>();
  auto shown = dialog->ShowAsync(CommonResources::InformationLabel(), CommonResources::PackSystemRestrictionMessage(),
                                 CommonResources::GotItLabel());
  // Waits until the explanation is closed, so the picker does not open on top of it.
  co_await shown;
  auto changing = ChangeOutputFolderAsync();
  platform::async::FireAndForget(changing);
}

// ---- keyboard and navigation ------------------------------------------------------------------------

void PackingViewModel::OnCurrentWindowKeyDown(const platform::ui::KeyRoutedEventArgs& args) {
  // Calls the method directly and so passes by the command's own predicate, which is why a running
  // job and an empty list are ruled out here. A RepeatCount of 0 lets the first press through;
  // holding Enter down does not start again.
  if (args.Key == platform::ui::VirtualKey::Enter && args.KeyStatus.RepeatCount == 0 && !isPackingNow &&
      packingObjects->Size() > 0)
    StartArchivingExecute();
}

void PackingViewModel::OnNavigating(const std::any&, NavigationProviderCancellableEventArgs& e) {
  UnsubscribeKeyDown();
  HoldPageWhileRunGoes(e);
}

// True while leaving would lose a list that was put together but not packed. With three items and
// listPacked set it is false; adding a fourth clears listPacked through the collection handler and
// makes it true. A running job gives false, since OnNavigating deals with that case.
bool PackingViewModel::HoldsUnpackedList() const { return packingObjects->Size() > 0 && !listPacked && !isPackingNow; }

// Goes back, after a question if an unpacked list would be lost. It calls AskAsync without Refuse,
// because no navigation has begun yet and there is nothing to replay; a Yes leads straight to
// GoBack.
Task<> PackingViewModel::GoBackAskingFirstAsync() {
  auto keep = KeepAlive(this);
  auto navigation = NavigationProvider();
  // A second request while the question is open is dropped, so two boxes cannot stack up and one
  // Yes cannot go back twice.
  if (!navigation || askingToLeave) co_return;
  if (HoldsUnpackedList()) {
    askingToLeave = true;
    auto asking = leaveQuestion.AskAsync(MessageBoxProvider(), PackingPageResources::LeaveListQuestion());
    bool yes = false;
    try {
      yes = co_await asking;
    } catch (...) {
      // Reset before rethrowing; a flag left set would make later calls return at the check above.
      askingToLeave = false;
      throw;
    }
    askingToLeave = false;
    // The page may have been left another way while the box was open. Going back then would take
    // the person away from the page that followed.
    if (!yes || hasLeftPage) co_return;
  }
  if (navigation->CanGoBack()) navigation->GoBack();
}

void PackingViewModel::CancelOpenDialog() {
  // Does nothing when no dialog is open.
  if (inputDialog) inputDialog->PressCancelButton();
}

// Runs once the page has been left. Whatever the direction, it marks the page as left and detaches
// its handlers; going back also gives up the access tokens and stops the run.
void PackingViewModel::OnNavigated(const std::any&, const NavigationProviderEventArgs& e) {
  // Set first, because the waiting coroutines of this model look at it when they resume.
  hasLeftPage = true;
  ReleaseNavigationHandlers();
  UnsubscribeKeyDown();
  // The exchange sets the token to 0, which keeps the destructor from removing the handler a
  // second time.
  if (packingObjectsToken) packingObjects->CollectionChanged().Remove(std::exchange(packingObjectsToken, 0));
  // Navigation in another mode ends here, with the tokens kept and the run untouched.
  if (e.NavigationMode != NavigationMode::Back) return;
  auto futureAccess = platform::storage::StorageApplicationPermissions::FutureAccessList();
  for (const auto& token : tokens)
    if (futureAccess->ContainsItem(token)) futureAccess->Remove(token);
  tokens.clear();
  if (stopArchivingCommand->CanExecute({})) stopArchivingCommand->Execute({});
}

// ---- bindings ---------------------------------------------------------------------------------------

void PackingViewModel::RegisterBindings() {
  // The initialiser of a static runs once per process, so later models find the bindings in place.
  static const bool registered = [] {
    using Accessors = platform::ui::PropertyAccessors;
    using VM = PackingViewModel;
    using Command = std::shared_ptr<platform::ICommand>;
    using Vector = std::shared_ptr<platform::ui::IBindableVector>;
    Accessors::Register<VM, bool>(
        "IsPasswordNeed", [](VM& vm) { return vm.IsPasswordNeed(); },
        [](VM& vm, bool value) { vm.SetIsPasswordNeed(value); });
    // Without a setter the page can read the value but not write it; progress comes from the model
    // alone.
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
    // Lambdas without captures convert to plain function pointers, so the commands fit in one
    // table and share a single registration below.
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
    // The pointer is copied into the accessor, which lives on after this table is gone. The
    // declared return type turns the RelayCommand into the interface the bindings are registered
    // with.
    for (const auto& [name, get] : commands)
      Accessors::Register<VM, Command>(name, [get = get](VM& vm) -> Command { return get(vm); });
    // Adds the bindings shared by the view models, here under this type.
    ViewModel::RegisterBindings<VM>();
    return true;
  }();
  (void)registered;
}

}  // namespace tarvolin::workflow
