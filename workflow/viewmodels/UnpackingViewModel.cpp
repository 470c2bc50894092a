// The unpacking page's view model (see UnpackingViewModel.h): its construction and bridge handlers,
// its properties, the keys, the output folder, the stop, leaving the page, and its bindings. Opening
// and browsing the archive, the extraction run and its completion are in the files beside it.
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
using platform::ui::ListViewSelectionMode;
using unpacking::PostToUi;

// ---- construction -----------------------------------------------------------------------------------

UnpackingViewModel::UnpackingViewModel()
    : tarvolinProvider(foundation::Factory::CommonFactory().GetInstance<ITarvolinProvider>()),
      toastProvider(foundation::Factory::CommonFactory().GetInstance<IToastProvider>()) {
  // Written to the field and not through SetIsUnpackToSubFolder: the setter would start
  // CheckDefaultFolder, which can show a dialog and a folder picker, while the object is still
  // being built.
  isUnpackToSubFolder = true;
  SetInitializeViewModelCommand(std::make_shared<RelayCommand>([this] { InitializeViewModelExecute(); }));
  // The second function is asked again only when RaiseCanExecuteChanged is raised, which
  // RaiseStartState does for this command and for readAgainCommand. A new condition in either
  // needs a matching call there.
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

  // The handler holds a bare `this`, so the token must be removed before the object goes.
  // OnNavigated and UnpackSubscriptionsRelease both do it, and whichever comes first leaves the
  // token at 0 for the other.
  selectedFilesToken = selectedFiles->CollectionChanged().Add(
      [this](const std::any&, const platform::ui::NotifyCollectionChangedEventArgs& e) { SelectedFilesChanged(e); });
  // The bridge raises the open failure on the thread that awaited the open (this one); the password
  // request on an engine thread, where nothing of this object is touched: it is only posted on.
  auto life = alive;
  // The handler keeps its own share of the flag, so it can read it even after this object is
  // destroyed; `this` is used only after that check.
  openErrorToken = AddBridgeHandler(tarvolinProvider->OpenArchiveErrorOccurred(), [this, life](const std::any&, const platform::EventArgs& e) {
    if (*life) OnOpenArchiveErrorOccured(e);
  });
  passwordToken = AddBridgeHandler(tarvolinProvider->ArchivePassword(), [this, life](const std::any&, const PasswordEventArgs& e) {
        // The answer is shared because it must outlive this handler: the posted function runs
        // later on the user-interface thread, and AnswerPasswordAsync takes it on from there.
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

// The flag goes down before anything is detached, so a password request already posted finds it
// false and leaves the object alone. The base destructor then repeats some of these releases,
// which is harmless because the tokens and functions are cleared as they are used.
UnpackingViewModel::~UnpackingViewModel() {
  *alive = false;
  run.ReleaseProgress();
  UnpackSubscriptionsRelease();
}

// Covers a page that is destroyed without having been navigated away from. After OnNavigated it
// finds the same subscriptions already released and does nothing.
void UnpackingViewModel::UnpackSubscriptionsRelease() {
  ReleaseBridgeHandlers();
  ReleaseNavigationHandlers();
  UnsubscribeKeyDown();
  if (selectedFilesToken) selectedFiles->CollectionChanged().Remove(std::exchange(selectedFilesToken, 0));
}

void UnpackingViewModel::ReleaseBridgeHandlers() {
  // The loop goes over the addresses of the members, so that each one is really set to null before
  // its old function is called. An empty one, such as the reading progress when no reading is
  // attached, is skipped.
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

// Raises the change on every call, even for the same text, unlike SetSavedFolderPath, which is
// silent when nothing changed.
void UnpackingViewModel::SetCurrentDirectoryPath(std::string value) {
  currentDirectoryPath = std::move(value);
  RaisePropertyChanged("CurrentDirectoryPath");
}

void UnpackingViewModel::SetCurrentDirectorySnappedPath(std::string value) {
  currentDirectorySnappedPath = std::move(value);
  RaisePropertyChanged("CurrentDirectorySnappedPath");
}

void UnpackingViewModel::SetProgress(double value) {
  // Progress is a fraction from 0.0 to 1.0, both ends included. A value outside is dropped, not
  // clamped: with 0.4 shown, a report of 1.02 leaves 0.4. NaN needs its own test because its
  // comparisons with 0.0, 1.0 and the old value are all false, so it would otherwise be stored.
  if (std::isnan(value) || value < 0.0 || value > 1.0 || value == progress) return;
  progress = value;
  RaisePropertyChanged("Progress");
}

void UnpackingViewModel::SetCurrentUnpackingFile(std::string value) {
  if (currentUnpackingFile == value) return;
  currentUnpackingFile = std::move(value);
  RaisePropertyChanged("CurrentUnpackingFile");
}

// IsCanGoUp depends on this flag too but is not raised here; code that changes the flag calls
// RaiseGoUp itself, as StopExecute does.
void UnpackingViewModel::SetIsUnpackingNow(bool value) {
  if (isUnpackingNow == value) return;
  isUnpackingNow = value;
  RaisePropertyChanged("IsUnpackingNow");
  RaiseStartState();
}

// A reading that was stopped blocks the start as well, since the archive was not read to its end.
// In that state only reading again is enabled; once the new reading goes, isReadingNow turns both
// commands off.
bool UnpackingViewModel::IsCanStart() const { return !isUnpackingNow && !isReadingNow && !isReadingStopped; }

bool UnpackingViewModel::IsProgressShown() const { return isUnpackingNow || isReadingNow; }

// IsCanStart and IsProgressShown are computed and have no setters to announce them, so the setters
// of the flags behind them come here. The flag must be stored before the call, because listeners
// read the new values at once.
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

// Clearing is offered as the counterpart of selecting all: outside the None mode exactly one of
// the two is on. In the None mode clearing is off, whatever isCanSelectAll says.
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

// The equality check matters here beyond saving a notification: without it, a binding that writes
// the same value back would start the folder check, and possibly its dialog, again.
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

// The archive's top folder has depth 0, so there is nothing above it; a folder at depth 1 can go
// up. Before a folder is shown the pointer is null and the answer is false.
bool UnpackingViewModel::IsCanGoUp() const {
  return currentDisplayingFolder && currentDisplayingFolder->Depth() > 0 && !isUnpackingNow;
}

void UnpackingViewModel::RaiseGoUp() {
  goUpCommand->RaiseCanExecuteChanged();
  RaisePropertyChanged("IsCanGoUp");
}

// ---- keyboard and output folder ---------------------------------------------------------------------

void UnpackingViewModel::OnCurrentWindowKeyDown(const platform::ui::KeyRoutedEventArgs& args) {
  // UnpackExecute is called directly, past the command's own condition, so IsCanStart is tested
  // here. The repeat count keeps a held Enter from starting runs one after another.
  if (args.Key == platform::ui::VirtualKey::Enter && args.KeyStatus.RepeatCount == 0 && IsCanStart())
    UnpackExecute();
}

Task<> UnpackingViewModel::CheckDefaultFolder() {
  auto keep = KeepAlive(this);
  // A folder the person picked can be opened. The downloads wrapper can be opened only when the
  // output goes to a sub-folder: wrapper with sub-folder on gives true and the check ends; wrapper
  // with it off gives false, and the person is told and asked for a folder.
  SetIsCanOpenFileExplorer(DownloadsFolderWrapper::IsWrapper(savedFolder) ? isUnpackToSubFolder : true);
  if (isCanOpenFileExplorer) co_return;
  auto dialog = foundation::Factory::CommonFactory().GetInstance<INotificationDialog>();
  auto shown = dialog->ShowAsync(CommonResources::OutputFolderLabel(), CommonResources::SelectOutputFolderText(),
                                 CommonResources::OkLabel());
  co_await shown;
  // Started only after the message is closed. If the person picks no folder, isCanOpenFileExplorer
  // stays false, and OpenOutputFolderAsync explains the restriction when the folder is asked for.
  auto changing = ChangeSavedFolderAsync();
  co_await changing;
}

void UnpackingViewModel::ChangeSavedFolderExecute() {
  auto changing = ChangeSavedFolderAsync();
  platform::async::FireAndForget(changing);
}

Task<> UnpackingViewModel::ChangeSavedFolderAsync() {
  auto keep = KeepAlive(this);
  // Declared after `keep`, so it is destroyed before it: the busy state is given back while the
  // object is still held, on every way out of the coroutine.
  BusyScope busy(*this);
  platform::storage::FolderPicker picker;
  picker.SetViewMode(platform::storage::PickerViewMode::List);
  picker.SetSuggestedStartLocation(platform::storage::PickerLocationId::Downloads);
  picker.FileTypeFilter().push_back("*");
  auto picking = picker.PickSingleFolderAsync();
  auto folder = co_await picking;
  // No folder means the picker was closed without a choice; the old folder, its shown path and the
  // stored setting all stay.
  if (!folder) co_return;
  // The folder, the path on the page and the stored setting change together with no wait between
  // them, so nothing on this thread sees them disagree.
  savedFolder = folder;
  SetSavedFolderPath(folder->Path());
  DefaultSettingsProvider::Instance().SetSavedFolder(folder);
  // While a finished run's message is shown the flag keeps its value, because
  // OpenOutputFolderAsync still uses it to decide between opening the folder and explaining why it
  // cannot.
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
    // With neither folder present the request ends quietly. The launch is not awaited, so the busy
    // state ends without waiting for it.
    if (folder) {
      auto launch = OpenFolderOrSayAsync(folder->Path(), toastProvider);
      platform::async::FireAndForget(launch);
    }
    co_return;
  }
  // Reached for the downloads wrapper without a sub-folder. The person is told of the restriction
  // and may pick another folder, but the new choice is not opened by this request.
  // ChangeSavedFolderAsync takes a BusyScope of its own, so two are open while the picker is
  // shown.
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
  // This only asks the run to stop: the engine may go on for a while, yet the page is reset at
  // once below. The run's task stays in CurrentRun(), and a run begun through StartRun meanwhile
  // is handed it as the one to wait for.
  run.Cancel();
  SetIsUnpackingNow(false);
  SetIsNeedShowCompletedMessage(false);
  SetProgress(0.0);
  SetCurrentUnpackingFile("");
  // Comes after SetIsUnpackingNow(false), since IsCanGoUp is false while that flag is set and
  // listeners would read the old answer.
  RaiseGoUp();
}

// ---- leaving the page -------------------------------------------------------------------------------

void UnpackingViewModel::OnNavigating(const std::any&, NavigationProviderCancellableEventArgs& e) {
  UnsubscribeKeyDown();
  // With a password dialog open, the navigation is spent on closing it: the dialog is cancelled,
  // the page stays, and no question about leaving is asked. The person has to navigate again to
  // leave.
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
  // The bridge handlers go before the dialog below is cancelled, so a password request raised
  // after the refusal no longer reaches this page.
  ReleaseBridgeHandlers();
  ReleaseNavigationHandlers();
  UnsubscribeKeyDown();
  if (selectedFilesToken) selectedFiles->CollectionChanged().Remove(std::exchange(selectedFilesToken, 0));
  if (inputDialog) inputDialog->PressCancelButton();
  // Only going back drops the archive from the provider and resets the page through the stop
  // command. Other navigations leave both as they are, although the subscriptions are gone by
  // then. The stop cancels the reading a second time, which changes nothing.
  if (e.NavigationMode == NavigationMode::Back) {
    tarvolinProvider->ClearProvider();
    if (stopCommand->CanExecute({})) stopCommand->Execute({});
  }
}

}  // namespace tarvolin::workflow

// ---- bindings ---------------------------------------------------------------------------------------

namespace tarvolin::workflow {

void UnpackingViewModel::RegisterBindings() {
  // A static local runs its initializer once, so the first page built registers for the class and
  // later ones skip it. The accessors take the view model as an argument and hold no instance.
  // Their names must match the texts given to RaisePropertyChanged; the compiler does not notice a
  // difference.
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
    // A second function makes a property writable from the page; those with one function can only
    // be read. Writing goes through the setter, so for IsUnpackToSubFolder it also starts the
    // folder check.
    Accessors::Register<VM, bool>(
        "IsSettingsVisible", [](VM& vm) { return vm.IsSettingsVisible(); },
        [](VM& vm, bool value) { vm.SetIsSettingsVisible(value); });
    Accessors::Register<VM, bool>("IsNowPasswordEntering", [](VM& vm) { return vm.IsNowPasswordEntering(); });
    Accessors::Register<VM, bool>(
        "IsUnpackToSubFolder", [](VM& vm) { return vm.IsUnpackToSubFolder(); },
        [](VM& vm, bool value) { vm.SetIsUnpackToSubFolder(value); });
    Accessors::Register<VM, bool>("IsCanOpenFileExplorer", [](VM& vm) { return vm.IsCanOpenFileExplorer(); });
    Accessors::Register<VM, bool>("IsCanGoUp", [](VM& vm) { return vm.IsCanGoUp(); });
    // The return type is spelled out so that the collection's pointer is converted to the bindable
    // interface under which it is registered.
    Accessors::Register<VM, Vector>("Files", [](VM& vm) -> Vector { return vm.Files(); });
    Accessors::Register<VM, Vector>("SelectedFiles", [](VM& vm) -> Vector { return vm.SelectedFiles(); });
    Accessors::Register<VM, platform::ui::ListViewSelectionMode>(
        "SelectionMode", [](VM& vm) { return vm.SelectionMode(); },
        [](VM& vm, platform::ui::ListViewSelectionMode mode) { vm.SetSelectionMode(mode); });
    // The lambdas capture nothing, so they convert to plain function pointers and fit one table. A
    // new command without a parameter needs only a row here.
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
    // `get = get` makes a copy of the pointer for the accessor, which outlives the table; before
    // C++20 a structured binding cannot be captured by its bare name.
    for (const auto& [name, get] : commands)
      Accessors::Register<VM, Command>(name, [get = get](VM& vm) -> Command { return get(vm); });
    // Registered apart from the table because its type is RelayCommandOf, which the table's
    // function type does not return.
    Accessors::Register<VM, Command>("ItemTappedCommand", [](VM& vm) -> Command { return vm.ItemTappedCommand(); });
    ViewModel::RegisterBindings<VM>();
    return true;
  }();
  (void)registered;
}

}  // namespace tarvolin::workflow
