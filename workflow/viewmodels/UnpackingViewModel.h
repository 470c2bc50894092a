// The view model of the unpacking page. When the page is shown it opens the archive handed over by
// navigation (one file, or the volumes of a multi-part archive) through the engine bridge, shows its
// tree one folder at a time, lets the user walk into folders and back up, select entries, choose the
// output folder and whether to extract into a new dated sub-folder, and runs the extraction with
// progress, password questions and every outcome reported (toast, completion message, clipboard,
// recent list, analytics or a message box). It guards leaving the page while work is under way.
//
// Everything runs on the user-interface thread. The bridge calls the progress and password handlers
// on the engine's threads; they only post to the user-interface thread. The bridge subscriptions are
// held by tokens and released when the page is left and when the object goes, so a later page never
// sees this one's handlers.
#pragma once

#include <any>
#include <filesystem>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/Cancellation.h"
#include "platform/async/Task.h"
#include "platform/core/Event.h"
#include "platform/storage/IStorageFolder.h"
#include "platform/storage/StorageFile.h"
#include "platform/storage/StorageFolder.h"
#include "platform/ui/InputEventArgs.h"
#include "platform/ui/ListViewBase.h"
#include "platform/ui/NotifyCollectionChangedEventArgs.h"
#include "platform/ui/ObservableCollection.h"
#include "workflow/models/ResultInfo.h"
#include "workflow/engine/ITarvolinProvider.h"
#include "workflow/navigation/IApplicationNavigationProvider.h"
#include "workflow/models/Directory.h"
#include "workflow/models/File.h"
#include "workflow/models/IFile.h"
#include "workflow/providers/IToastProvider.h"
#include "workflow/dialogs/IInputDialog.h"
#include "workflow/viewmodels/BridgeEvents.h"
#include "workflow/viewmodels/ProgressPoster.h"
#include "workflow/viewmodels/RelayCommand.h"
#include "workflow/viewmodels/RunPageViewModel.h"
#include "workflow/viewmodels/TextFormat.h"
#include "workflow/navigation/FileInfo.h"

namespace tarvolin::workflow {

struct PasswordAnswer;
class FilesParameters;

class UnpackingViewModel : public RunPageViewModel {
 public:
  using FileList = platform::ui::ObservableCollection<std::shared_ptr<IFile>>;

  UnpackingViewModel();
  ~UnpackingViewModel() override;
  UnpackingViewModel(const UnpackingViewModel&) = delete;
  UnpackingViewModel& operator=(const UnpackingViewModel&) = delete;

  // ---- bindable state ----
  const std::string& SavedFolderPath() const { return savedFolderPath; }
  void SetSavedFolderPath(std::string value);
  const std::string& CurrentDirectoryPath() const { return currentDirectoryPath; }
  void SetCurrentDirectoryPath(std::string value);
  const std::string& CurrentDirectorySnappedPath() const { return currentDirectorySnappedPath; }
  void SetCurrentDirectorySnappedPath(std::string value);
  double Progress() const { return progress; }
  /// Stores and announces only a changed value between 0 and 1; anything else is ignored.
  void SetProgress(double value);
  /// The entry being unpacked, as the progress line under the bar says it.
  const std::string& CurrentUnpackingFile() const { return currentUnpackingFile; }
  void SetCurrentUnpackingFile(std::string value);
  bool IsUnpackingNow() const { return isUnpackingNow; }
  void SetIsUnpackingNow(bool value);
  /// The archive is being read (listed) to show its entries: Start waits for it, Stop ends it.
  bool IsReadingNow() const { return isReadingNow; }
  /// The reading was stopped before the archive was read: nothing can be unpacked until it is read again.
  bool IsReadingStopped() const { return isReadingStopped; }
  /// Start is offered: no run goes and the archive has been read (not being read, nor stopped).
  bool IsCanStart() const;
  /// The progress bar and its stop button show: a run goes, or the archive is being read.
  bool IsProgressShown() const;
  bool IsCanSelectAll() const { return isCanSelectAll; }
  void SetIsCanSelectAll(bool value);
  /// Clear selection is offered in selection mode once everything is selected: Ctrl+A stands for one
  /// button at a time, Select all before that.
  bool IsCanClearSelection() const;
  bool IsSettingsVisible() const { return isSettingsVisible; }
  void SetIsSettingsVisible(bool value);
  bool IsNowPasswordEntering() const { return isNowPasswordEntering; }
  void SetIsNowPasswordEntering(bool value);
  bool IsUnpackToSubFolder() const { return isUnpackToSubFolder; }
  /// A change also checks whether the output folder can still be opened (CheckDefaultFolder).
  void SetIsUnpackToSubFolder(bool value);
  bool IsCanOpenFileExplorer() const { return isCanOpenFileExplorer; }
  void SetIsCanOpenFileExplorer(bool value);
  /// Inside a folder below the root while no extraction runs.
  bool IsCanGoUp() const;

  const std::shared_ptr<FileList>& Files() const { return files; }
  const std::shared_ptr<FileList>& SelectedFiles() const { return selectedFiles; }
  platform::ui::ListViewSelectionMode SelectionMode() const { return selectionMode; }
  void SetSelectionMode(platform::ui::ListViewSelectionMode mode) { selectionMode = mode; }

  // ---- commands ----
  const std::shared_ptr<RelayCommand>& UnpackCommand() const { return unpackCommand; }
  const std::shared_ptr<RelayCommand>& ChangeSavedFolderCommand() const { return changeSavedFolderCommand; }
  const std::shared_ptr<RelayCommand>& OpenOutputFolderCommand() const { return openOutputFolderCommand; }
  /// Stops a run, or the reading of the archive.
  const std::shared_ptr<RelayCommand>& StopCommand() const { return stopCommand; }
  /// Reads the archive again after its reading was stopped.
  const std::shared_ptr<RelayCommand>& ReadAgainCommand() const { return readAgainCommand; }
  /// Its parameter is the tapped item (std::shared_ptr<IFile>).
  const std::shared_ptr<RelayCommandOf<std::shared_ptr<IFile>>>& ItemTappedCommand() const { return itemTappedCommand; }
  const std::shared_ptr<RelayCommand>& ClearSelectionCommand() const { return clearSelectionCommand; }
  const std::shared_ptr<RelayCommand>& SelectAllCommand() const { return selectAllCommand; }
  const std::shared_ptr<RelayCommand>& SelectCommand() const { return selectCommand; }
  const std::shared_ptr<RelayCommand>& GoUpCommand() const { return goUpCommand; }
  const std::shared_ptr<RelayCommand>& ShowSettingsWindowCommand() const { return showSettingsWindowCommand; }
  const std::shared_ptr<RelayCommand>& CloseSettingsWindowCommand() const { return closeSettingsWindowCommand; }
  const std::shared_ptr<RelayCommand>& DeselectCommand() const { return deselectCommand; }

  // ---- operations (public for the page and for tests) ----
  /// Opens the handed-over archive and shows its root; returns once done. UI thread.
  platform::async::Task<> InitializeViewModelAsync();
  /// One extraction run (see the class comment); a run waits for the previous one to return first.
  platform::async::Task<> UnpackAsync();
  /// Reads the archive again after its reading was stopped; returns once read (or stopped again).
  platform::async::Task<> ReadAgainAsync();
  /// Lets the user pick the output folder and remembers it; cancelling changes nothing. UI thread.
  platform::async::Task<> ChangeSavedFolderAsync();
  /// Opens the output folder (the run's sub-folder when there is one) in the file manager. UI thread.
  platform::async::Task<> OpenOutputFolderAsync();
  /// Extracted paths longer than the system allows ask the user whether to go on.
  platform::async::Task<bool> CheckLengthOfPathAndNeedContinue(bool isUnpackToSubFolder);
  /// What Linux refuses: a name over 255 bytes, a path over 4,095 bytes.
  static constexpr std::size_t MaxNameBytes = 255;
  static constexpr std::size_t MaxPathBytes = 4095;
  /// True when an entry of `root`, unpacked into `outputFolder` (and its `subFolder`, when not empty),
  /// would have a name or a path longer than Linux allows.
  static bool ExceedsLinuxPathLimits(const std::string& outputFolder, const std::string& subFolder,
                                     const std::shared_ptr<Directory>& root);
  /// The file with the longest path in the deepest folders below `folder` (see the algorithm).
  static std::shared_ptr<File> GetDeepestChildFile(const std::shared_ptr<Directory>& folder,
                                                   std::shared_ptr<File> best);
  /// The path of the shown folder: long form starting with the archive's name, or the short form.
  std::string GetDisplayedFolderPath(bool startWithRoot) const;

  /// Bridge handlers, public so that tests can raise them as the engine would. Engine threads.
  void ArchiveProgress(const std::any& sender, const ArchiveProgressEventArgs& e);
  void OnPassword(const std::any& sender, const PasswordEventArgs& e);

  /// The sub-folder the last run created (null when none).
  const std::shared_ptr<platform::storage::StorageFolder>& SavedSubFolder() const { return savedSubFolder; }
  /// The root of the open archive (null when none is open).
  const std::shared_ptr<Directory>& RootFolder() const { return rootFolder; }

 protected:
  bool IsRunShown() const override { return isUnpackingNow; }
  RelayCommand& StopRunCommand() const override { return *stopCommand; }
  void CancelOpenDialog() override;
  platform::async::Task<> RunAsync(platform::async::Task<> previous) override;
  void OnCurrentWindowKeyDown(const platform::ui::KeyRoutedEventArgs& args) override;
  void OnNavigating(const std::any& sender, NavigationProviderCancellableEventArgs& e) override;
  void OnNavigated(const std::any& sender, const NavigationProviderEventArgs& e) override;

 private:
  void InitializeViewModelExecute();
  void UnpackExecute();
  void ChangeSavedFolderExecute();
  void OpenOutputFolderExecute();
  void StopExecute();
  void ItemTappedExecute(const std::shared_ptr<IFile>& item);
  bool ClearSelectionCanExecute() const;
  void ClearSelectionExecute();
  bool SelectAllCanExecute() const;
  void SelectAllExecute();
  void SelectExecute();
  void GoUpExecute();
  void DeselectExecute();
  void RaiseSelectionButton();
  void ShowFolder(const std::shared_ptr<Directory>& folder);
  void SetFiles(const std::vector<std::shared_ptr<IFile>>& items);
  /// Shows the folder's entries in the list, folders first, by name in natural order.
  void ShowEntriesOf(const Directory& folder);
  void SelectedFilesChanged(const platform::ui::NotifyCollectionChangedEventArgs& e);
  platform::async::Task<> CheckDefaultFolder();
  platform::async::Task<> AnswerPasswordAsync(std::shared_ptr<PasswordAnswer> answer);
  /// `result`'s skipped, renamed and damaged entries are told in the completion message.
  platform::async::Task<> OnSuccessAsync(ResultInfo result);
  void ShowMessageAfterCompletedUnpacking(const std::string& subFolderName, const ResultInfo& result);
  std::string BuildSubFolderName() const;
  /// Opens the parts of a multi-part archive (full paths, in volume order) as one archive.
  platform::async::Task<> OpenVolumesAsync(std::vector<std::filesystem::path> parts, std::string archiveName);
  /// Reads the parts of the multi-part archive (volumeFiles) into rootFolder.
  platform::async::Task<> ReadVolumesAsync();
  /// Reads the one archive file (asking again after a wrong password) into rootFolder.
  platform::async::Task<> ReadOneArchiveAsync();
  /// The reading of the archive begins: its stop, and its progress shown by bytes read.
  void BeginReading();
  /// The reading has ended; when it was stopped the page says so.
  void EndReading();
  /// Shows the root of the archive just read.
  void ShowRoot();
  static std::string MissingPartsText(const std::vector<std::string>& missing);
  /// Tells that the archive `name` could not be remembered (see FilesParameters::Unremembered) and can
  /// still be unpacked.
  void SayNotRemembered(const FilesParameters& parameters, const std::string& name);
  /// Tells why the archive is not opened and leaves the page.
  void RefuseOpening(const std::string& message);
  void OnOpenArchiveErrorOccured(const platform::EventArgs& e);
  void GoBackFromPage();
  void ReleaseBridgeHandlers();
  void RaiseGoUp();
  void RaiseStartState();
  void SetIsReadingNow(bool value);
  void SetIsReadingStopped(bool value);
  void UnpackSubscriptionsRelease();
  void RegisterBindings();

  std::shared_ptr<ITarvolinProvider> tarvolinProvider;
  std::shared_ptr<IToastProvider> toastProvider;
  std::shared_ptr<platform::storage::StorageFile> unpackingFile;
  std::shared_ptr<platform::storage::IStorageFolder> savedFolder;
  std::shared_ptr<platform::storage::StorageFolder> savedSubFolder;
  std::optional<FileInfo> archiveToken;
  std::string savedFolderPath;
  std::string currentDirectoryPath;
  std::string currentDirectorySnappedPath;
  double progress = 0.0;
  std::string currentUnpackingFile;
  bool isUnpackingNow = false;
  std::shared_ptr<Directory> currentDisplayingFolder;
  std::shared_ptr<Directory> rootFolder;
  bool isCanSelectAll = false;
  bool isReadingNow = false;
  bool isReadingStopped = false;
  // The stop of the reading while it goes, and its progress.
  std::shared_ptr<platform::async::CancellationTokenSource> readingStop;
  std::shared_ptr<ProgressPoster> readingPoster;
  BridgeUnsubscribe readingProgressToken;
  bool isSettingsVisible = false;
  bool isBadPasswordForArchive = false;
  bool isNowPasswordEntering = false;
  std::shared_ptr<IInputDialog> inputDialog;
  bool isUnpackToSubFolder = true;
  bool isUnpackMultiPartArchive = false;
  bool isCanOpenFileExplorer = false;
  std::string savedSubFolderName;
  // The parts of the open multi-part archive and the archive's own name ("vol.7z" for "vol.7z.001").
  std::vector<std::shared_ptr<platform::storage::StorageFile>> volumeFiles;
  std::string multiPartArchiveName;

  std::shared_ptr<RelayCommand> unpackCommand;
  std::shared_ptr<RelayCommand> changeSavedFolderCommand;
  std::shared_ptr<RelayCommand> openOutputFolderCommand;
  std::shared_ptr<RelayCommand> stopCommand;
  std::shared_ptr<RelayCommand> readAgainCommand;
  std::shared_ptr<RelayCommandOf<std::shared_ptr<IFile>>> itemTappedCommand;
  std::shared_ptr<RelayCommand> clearSelectionCommand;
  std::shared_ptr<RelayCommand> selectAllCommand;
  std::shared_ptr<RelayCommand> selectCommand;
  std::shared_ptr<RelayCommand> goUpCommand;
  std::shared_ptr<RelayCommand> showSettingsWindowCommand;
  std::shared_ptr<RelayCommand> closeSettingsWindowCommand;
  std::shared_ptr<RelayCommand> deselectCommand;

  std::shared_ptr<FileList> files = std::make_shared<FileList>();
  platform::ui::ListViewSelectionMode selectionMode = platform::ui::ListViewSelectionMode::None;
  std::shared_ptr<FileList> selectedFiles = std::make_shared<FileList>();

  // Liveness of this object for work posted from other threads; cleared by the destructor.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  BridgeUnsubscribe passwordToken;
  BridgeUnsubscribe openErrorToken;
  platform::EventToken selectedFilesToken = 0;
};

}  // namespace tarvolin::workflow
