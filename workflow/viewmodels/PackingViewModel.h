// The view model of the packing page: the user gathers files and folders (picked here, dropped on the
// list, or handed over by the main page or a file activation), chooses one of twelve formats, a name,
// the output folder and optionally a password, and runs the packing with progress and stop; every
// outcome is reported (toast, completion message, clipboard, recent list, analytics or a message box).
// A failed or stopped run never leaves a half-written archive behind.
//
// Everything runs on the user-interface thread; only the bridge's progress handler runs on the
// engine's thread, and it only posts the newest report on. The bridge subscription of a run is held
// by a token and released when the run is reset or ends.
#pragma once

#include <any>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/Cancellation.h"
#include "platform/async/Task.h"
#include "platform/core/Event.h"
#include "platform/storage/IStorageFolder.h"
#include "platform/storage/StorageFile.h"
#include "platform/ui/InputEventArgs.h"
#include "platform/ui/NotifyCollectionChangedEventArgs.h"
#include "platform/ui/ObservableCollection.h"
#include "workflow/dialogs/IInputPasswordDialog.h"
#include "workflow/engine/ITarvolinProvider.h"
#include "workflow/navigation/IApplicationNavigationProvider.h"
#include "workflow/models/ConverterExtension.h"
#include "workflow/models/CreateArchiveSettings.h"
#include "workflow/models/FileEqualityComparer.h"
#include "workflow/models/IFile.h"
#include "workflow/providers/IToastProvider.h"
#include "workflow/viewmodels/BridgeEvents.h"
#include "workflow/viewmodels/ProgressPoster.h"
#include "workflow/viewmodels/RelayCommand.h"
#include "workflow/viewmodels/RunPageViewModel.h"

namespace tarvolin::workflow {

class FilesParameters;

class PackingViewModel : public RunPageViewModel {
 public:
  using ItemList = platform::ui::ObservableCollection<std::shared_ptr<IFile>>;

  PackingViewModel();
  ~PackingViewModel() override;

  // ---- leaving by the person's own back (Esc, the back arrow) ----
  /// The list holds items the person gathered and has not packed since: leaving would lose them.
  bool HoldsUnpackedList() const;
  /// Goes back, asking first while the list is unpacked (LeaveListQuestion); No keeps the page as it
  /// is. A run going asks its own question when the page is left. UI thread.
  platform::async::Task<> GoBackAskingFirstAsync();
  PackingViewModel(const PackingViewModel&) = delete;
  PackingViewModel& operator=(const PackingViewModel&) = delete;

  // ---- bindable state ----
  bool IsPasswordNeed() const { return isNeedAssPassword; }
  /// Turning it on shows and selects ZIP, the format that can carry a password; turning it off gives
  /// back the format chosen before (or while) it was on.
  void SetIsPasswordNeed(bool value);
  double CurrentProgress() const { return currentProgress; }
  /// Stores a value between 0 and 1 and announces it (also an unchanged one); others are ignored.
  void SetCurrentProgress(double value);
  bool IsSettingsVisible() const { return isSettingsVisible; }
  void SetIsSettingsVisible(bool value);
  bool IsCanManipulationWithItems() const { return isCanManipulationWithItems; }
  void SetIsCanManipulationWithItems(bool value);
  const std::string& CurrentPackingFile() const { return currentPackingFile; }
  void SetCurrentPackingFile(std::string value);
  bool IsPackingNow() const { return isPackingNow; }
  void SetIsPackingNow(bool value);
  const std::string& OutputFolderPath() const { return outputFolderPath; }
  void SetOutputFolderPath(std::string value);
  const ConverterExtension& SelectedFormat() const { return selectedFormat; }
  void SetSelectedFormat(ConverterExtension value);
  const std::string& ArchiveFileName() const { return archiveFileName; }
  /// A stored change also stops the automatic name for good.
  void SetArchiveFileName(std::string value);
  const std::shared_ptr<CreateArchiveSettings>& ArchiveSettings() const { return createArchiveSettings; }
  void SetArchiveSettings(std::shared_ptr<CreateArchiveSettings> value);
  bool IsCanSelectAll() const { return isCanSelectAll; }
  void SetIsCanSelectAll(bool value);
  /// Clear selection is offered once every item is selected: Ctrl+A stands for one button at a time,
  /// Select all before that.
  bool IsCanClearSelection() const { return isCanManipulationWithItems && !isCanSelectAll; }
  bool IsCanOpenFileExplorer() const { return isCanOpenFileExplorer; }
  void SetIsCanOpenFileExplorer(bool value);

  /// The twelve formats, in the order the format list shows them.
  const std::vector<ConverterExtension>& Formats() const { return formats; }
  const std::shared_ptr<ItemList>& PackingObjects() const { return packingObjects; }
  /// The packing items as the list shows them: folders first, then files, by name in natural order.
  const std::shared_ptr<ItemList>& ShownItems() const { return shownItems; }
  const std::shared_ptr<ItemList>& SelectedFiles() const { return selectedFiles; }

  /// The folder the archive is created in (null until known).
  const std::shared_ptr<platform::storage::IStorageFolder>& OutputFolder() const { return outputFolder; }
  void SetOutputFolder(std::shared_ptr<platform::storage::IStorageFolder> folder) { outputFolder = std::move(folder); }

  // ---- commands ----
  const std::shared_ptr<RelayCommand>& ClearSelectionCommand() const { return clearSelectionCommand; }
  const std::shared_ptr<RelayCommand>& SelectAllCommand() const { return selectAllCommand; }
  const std::shared_ptr<RelayCommand>& DeselectCommand() const { return deselectCommand; }
  const std::shared_ptr<RelayCommand>& OpenSettingsCommand() const { return openSettingsCommand; }
  const std::shared_ptr<RelayCommand>& StartArchivingCommand() const { return startArchivingCommand; }
  const std::shared_ptr<RelayCommand>& RemoveCommand() const { return removeCommand; }
  const std::shared_ptr<RelayCommand>& StopArchivingCommand() const { return stopArchivingCommand; }
  const std::shared_ptr<RelayCommand>& AddFolderCommand() const { return addFolderCommand; }
  const std::shared_ptr<RelayCommand>& AddFilesCommand() const { return addFilesCommand; }
  const std::shared_ptr<RelayCommand>& ChangeOutputFolderCommand() const { return changeOutputFolderCommand; }
  const std::shared_ptr<RelayCommand>& OpenOutputFolderCommand() const { return openOutputFolderCommand; }

  // ---- operations (public for the page and for tests) ----
  /// Shows the page: output folder, handed-over items, keyboard and navigation. UI thread.
  platform::async::Task<> InitializeViewModelAsync();
  /// One packing run; it waits for the run before it to return first. UI thread.
  platform::async::Task<> StartArchivingAsync();
  platform::async::Task<> AddFilesAsync();
  platform::async::Task<> AddFolderAsync();
  platform::async::Task<> RemoveAsync();
  platform::async::Task<> ChangeOutputFolderAsync();
  /// Returns the page to idle; a non-empty `message` is shown as a toast.
  void ResetAfterStartExecute(const std::string& message);
  /// The name without the characters a file name cannot hold (and "#"), trimmed; empty for a name
  /// holding "/" or made of dots only, which names no file of its own.
  static std::string PrepareFileName(const std::string& fileName);
  /// Bridge progress handler, public so that tests can raise it as the engine would. Engine thread.
  void OnPackingProgressChanged(const std::any& sender, const ArchiveProgressEventArgs& args);

 protected:
  bool IsRunShown() const override { return isPackingNow; }
  /// Always executable: the stop of a run, also while the password is asked, and of a finished
  /// run's message. Leaving the page and closing the application go through it as its button does.
  RelayCommand& StopRunCommand() const override { return *stopArchivingCommand; }
  void CancelOpenDialog() override;
  platform::async::Task<> RunAsync(platform::async::Task<> previous) override;
  void OnCurrentWindowKeyDown(const platform::ui::KeyRoutedEventArgs& args) override;
  void OnNavigating(const std::any& sender, NavigationProviderCancellableEventArgs& e) override;
  void OnNavigated(const std::any& sender, const NavigationProviderEventArgs& e) override;

 private:
  void InitializeViewModelExecute();
  void StartArchivingExecute();
  bool StartArchivingCanExecute() const;
  void StopArchivingExecute();
  bool ClearSelectionCanExecute() const;
  void ClearSelectionExecute();
  bool SelectAllCanExecute() const;
  void SelectAllExecute();
  void DeselectExecute();
  void RaiseSelectionButton();
  void CheckFileName();
  void SelectedFilesChanged();
  void OnPackingObjectsCollectionChanged();
  void FollowInShownItems(const platform::ui::NotifyCollectionChangedEventArgs& change);
  platform::async::Task<> OpenOutputFolderAsync();
  platform::async::Task<> AddHandedOverItemsAsync(std::shared_ptr<FilesParameters> parameters);
  platform::async::Task<> OnCompletedAsync(std::string archivePath);
  /// `fileName`: the created archive's file, named in the message after its folder.
  void ShowMessageAfterCompletedPacking(const std::string& fileName);
  void AddItem(std::shared_ptr<IFile> item, std::shared_ptr<platform::storage::IStorageItem> storageItem, bool atTop);
  void RegisterBindings();

  FileEqualityComparer fileEqualityComparer;
  std::shared_ptr<CreateArchiveSettings> createArchiveSettings = std::make_shared<CreateArchiveSettings>();
  std::vector<ConverterExtension> formats;
  bool isSettingsVisible = false;
  std::shared_ptr<ITarvolinProvider> tarvolinProvider;
  std::shared_ptr<IToastProvider> toastProvider;
  ConverterExtension selectedFormat;
  std::string outputFolderPath;
  std::string archiveFileName;
  std::shared_ptr<platform::storage::IStorageFolder> outputFolder;
  double currentProgress = 0.0;
  bool isPackingNow = false;
  std::string currentPackingFile;
  std::vector<std::string> tokens;
  bool isCanManipulationWithItems = false;
  std::shared_ptr<IInputPasswordDialog> inputDialog;
  bool isNeedAssPassword = false;
  // The format the person chose, kept while a password shows ZIP in its place.
  std::optional<ConverterExtension> chosenFormat;
  bool isCanSelectAll = false;
  bool isFileNameChanged = false;
  bool isCanOpenFileExplorer = false;
  bool listPacked = false;  // the list has not changed since a run packed it
  bool askingToLeave = false;

  std::shared_ptr<RelayCommand> clearSelectionCommand;
  std::shared_ptr<RelayCommand> selectAllCommand;
  std::shared_ptr<RelayCommand> deselectCommand;
  std::shared_ptr<RelayCommand> openSettingsCommand;
  std::shared_ptr<RelayCommand> startArchivingCommand;
  std::shared_ptr<RelayCommand> removeCommand;
  std::shared_ptr<RelayCommand> stopArchivingCommand;
  std::shared_ptr<RelayCommand> addFolderCommand;
  std::shared_ptr<RelayCommand> addFilesCommand;
  std::shared_ptr<RelayCommand> changeOutputFolderCommand;
  std::shared_ptr<RelayCommand> openOutputFolderCommand;

  std::shared_ptr<ItemList> packingObjects = std::make_shared<ItemList>();
  std::shared_ptr<ItemList> shownItems = std::make_shared<ItemList>();
  std::shared_ptr<ItemList> selectedFiles = std::make_shared<ItemList>();

  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  platform::EventToken packingObjectsToken = 0;
  platform::EventToken selectedFilesToken = 0;
};

}  // namespace tarvolin::workflow
