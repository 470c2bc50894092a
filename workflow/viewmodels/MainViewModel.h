// The main page: the list of recent operations (reloaded each time the page is shown), a one-time
// hint about that list, and the starts of the two workflows: the packing page (empty, or with a folder
// picked first) and the unpacking page with one archive or the volumes of a multi-part archive picked
// in the file picker. One picker at a time; a failing picker still gives the busy count and the
// picker guard back, and its failure goes to the application's unhandled-error handling.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/async/Task.h"
#include "platform/ui/ObservableCollection.h"
#include "workflow/models/Operation.h"
#include "workflow/viewmodels/ViewModel.h"

namespace tarvolin::workflow {

class MainViewModel : public ViewModel {
 public:
  using OperationCollection = platform::ui::ObservableCollection<std::shared_ptr<Operation>>;
  static constexpr const char* RecentHintKey = "RecentHintKey";

  MainViewModel();

  bool IsCompact() const { return isCompact_; }
  /// Announces "IsCompact" on every write.
  void SetIsCompact(bool value);
  bool IsNeedShowRecentHint() const { return isNeedShowRecentHint_; }
  void SetIsNeedShowRecentHint(bool value);
  /// The recent operations in the recent list's order; the same collection for the model's life.
  const std::shared_ptr<OperationCollection>& RecentOperation() const { return recentOperation_; }
  /// Set by a deleted entry; announced by the delete command, not by this setter.
  bool IsFileFindFailed() const { return isFileFindFailed_; }
  void SetIsFileFindFailed(bool value) { isFileFindFailed_ = value; }

  std::shared_ptr<platform::ICommand> PickFilesForPackingCommand() const { return pickFilesForPackingCommand_; }
  std::shared_ptr<platform::ICommand> PickFolderForPackingCommand() const { return pickFolderForPackingCommand_; }
  /// Parameter: true to start the picker in the download directory.
  std::shared_ptr<platform::ICommand> PickMultipartArchiveCommand() const { return pickMultipartArchiveCommand_; }
  std::shared_ptr<platform::ICommand> ClearRecentCommand() const { return clearRecentCommand_; }
  /// Parameter: the Operation to remove.
  std::shared_ptr<platform::ICommand> DeleteOperationCommand() const { return deleteOperationCommand_; }

  /// Each time the page is shown: clears the shared archive, reloads the list, reads the hint setting.
  void InitializeViewModelExecute();
  /// Empties the list at once and fills it from the recent list; completes on the UI thread.
  platform::async::Task<> InitializeRecentOperation();
  void PickFilesForPackingExecute();
  platform::async::Task<> PickFolderForPackingExecute();
  platform::async::Task<> PickMultipartArchiveExecute(bool fromDownloads);
  platform::async::Task<> ClearRecentExecute();
  /// Asks whether to clear the whole list ("Clear list" removes every entry at once) and clears it on "Yes".
  platform::async::Task<> AskAndClearRecentAsync();
  /// Announces the list and whether it can be cleared.
  void RecentOperationChanged();
  platform::async::Task<> DeleteOperationExecute(std::shared_ptr<Operation> operation);

 private:
  bool isChoosing_ = false;
  bool isCompact_ = false;
  bool isNeedShowRecentHint_ = false;
  std::shared_ptr<OperationCollection> recentOperation_;
  std::shared_ptr<platform::ICommand> pickFilesForPackingCommand_;
  std::shared_ptr<platform::ICommand> pickFolderForPackingCommand_;
  std::shared_ptr<platform::ICommand> pickMultipartArchiveCommand_;
  std::shared_ptr<platform::ICommand> clearRecentCommand_;
  std::shared_ptr<platform::ICommand> deleteOperationCommand_;
  bool isFileFindFailed_ = false;
  /// Counts the loads and clears of the list: only the latest one fills it.
  std::uint64_t listGeneration_ = 0;
};

}  // namespace tarvolin::workflow
