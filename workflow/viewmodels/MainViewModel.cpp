/*
 * Runs the main page: it fills the shown list of recent operations from RecentProvider and opens
 * the pickers whose results start packing or unpacking. The constructor wires each command to a
 * method, and those that have to wait are coroutines started without being awaited. Two fields
 * keep overlapping calls apart: isChoosing_ turns away a second picker, and listGeneration_ makes
 * a slow load give up once a newer load or a clear has begun. Picked items travel to the next page
 * as access-list tokens inside FilesParameters.
 */
#include "workflow/viewmodels/MainViewModel.h"

#include "platform/async/Tasks.h"
#include "platform/core/Guid.h"
#include "platform/storage/ApplicationData.h"
#include "platform/storage/FileOpenPicker.h"
#include "platform/storage/FolderPicker.h"
#include "platform/storage/StorageApplicationPermissions.h"
#include "platform/storage/StorageFile.h"
#include "platform/storage/StorageFolder.h"
#include "workflow/navigation/FilesParameters.h"
#include "workflow/providers/RecentProvider.h"
#include "workflow/providers/ShareProvider.h"
#include "workflow/resources/MainPageResources.h"
#include "workflow/viewmodels/CommonViewModel.h"
#include "workflow/viewmodels/ViewModelLocator.h"

namespace tarvolin::workflow {

namespace storage = platform::storage;
using platform::async::Task;

namespace {

/// Sets a flag for its lifetime.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  // A copy would clear the flag at its own end while the first scope still counts on it.
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

void RegisterMainBindings() {
  using platform::ui::PropertyAccessors;
  using Command = std::shared_ptr<platform::ICommand>;
  ViewModel::RegisterBindings<MainViewModel>();
  PropertyAccessors::Register<MainViewModel, bool>(
      "IsCompact", [](MainViewModel& m) { return m.IsCompact(); }, [](MainViewModel& m, bool v) { m.SetIsCompact(v); });
  PropertyAccessors::Register<MainViewModel, bool>(
      "IsNeedShowRecentHint", [](MainViewModel& m) { return m.IsNeedShowRecentHint(); },
      [](MainViewModel& m, bool v) { m.SetIsNeedShowRecentHint(v); });
  PropertyAccessors::Register<MainViewModel, bool>(
      "IsFileFindFailed", [](MainViewModel& m) { return m.IsFileFindFailed(); },
      [](MainViewModel& m, bool v) { m.SetIsFileFindFailed(v); });
  // No setter: the collection is filled and emptied in place and is not swapped for another.
  PropertyAccessors::Register<MainViewModel, std::shared_ptr<platform::ui::IBindableVector>>(
      "RecentOperation", [](MainViewModel& m) -> std::shared_ptr<platform::ui::IBindableVector> {
        return m.RecentOperation();
      });
  PropertyAccessors::Register<MainViewModel, Command>("PickFilesForPackingCommand",
                                                      [](MainViewModel& m) { return m.PickFilesForPackingCommand(); });
  PropertyAccessors::Register<MainViewModel, Command>("PickFolderForPackingCommand",
                                                      [](MainViewModel& m) { return m.PickFolderForPackingCommand(); });
  PropertyAccessors::Register<MainViewModel, Command>(
      "PickMultipartArchiveCommand", [](MainViewModel& m) { return m.PickMultipartArchiveCommand(); });
  PropertyAccessors::Register<MainViewModel, Command>("ClearRecentCommand",
                                                      [](MainViewModel& m) { return m.ClearRecentCommand(); });
  PropertyAccessors::Register<MainViewModel, Command>("DeleteOperationCommand",
                                                      [](MainViewModel& m) { return m.DeleteOperationCommand(); });
}

}  // namespace

MainViewModel::MainViewModel() : recentOperation_(std::make_shared<OperationCollection>()) {
  // A function-local static is initialised once per process, so a second model does not register
  // the bindings again.
  static const bool registered = (RegisterMainBindings(), true);
  (void)registered;
  SetInitializeViewModelCommand(std::make_shared<RelayCommand>([this] { InitializeViewModelExecute(); }));
  pickFilesForPackingCommand_ = std::make_shared<RelayCommand>([this] { PickFilesForPackingExecute(); });
  pickFolderForPackingCommand_ = std::make_shared<RelayCommand>([this] {
    auto picking = PickFolderForPackingExecute();
    platform::async::FireAndForget(picking);
  });
  pickMultipartArchiveCommand_ = std::make_shared<RelayCommandOf<bool>>([this](bool fromDownloads) {
    auto picking = PickMultipartArchiveExecute(fromDownloads);
    platform::async::FireAndForget(picking);
  });
  // The predicate looks at the size when the command is asked, so a change of the list has to be
  // followed by RecentOperationChanged before a bound button learns of it.
  clearRecentCommand_ = std::make_shared<RelayCommand>(
      [this] {
        auto clearing = AskAndClearRecentAsync();
        platform::async::FireAndForget(clearing);
      },
      [this] { return recentOperation_->Size() > 0; });
  deleteOperationCommand_ = std::make_shared<RelayCommandOf<std::shared_ptr<Operation>>>(
      [this](std::shared_ptr<Operation> operation) {
        auto deleting = DeleteOperationExecute(std::move(operation));
        platform::async::FireAndForget(deleting);
      },
      [](const std::shared_ptr<Operation>& operation) { return operation != nullptr; });
}

void MainViewModel::RecentOperationChanged() {
  RaisePropertyChanged("RecentOperation");
  // The unchecked cast holds because the constructor stores a plain RelayCommand here; another
  // command type there would break it.
  std::static_pointer_cast<RelayCommand>(clearRecentCommand_)->RaiseCanExecuteChanged();
}

Task<> MainViewModel::AskAndClearRecentAsync() {
  auto self = KeepAlive(this);
  auto asking = AskYesNoAsync(MainPageResources::ClearRecentQuestion());
  if (!co_await asking) co_return;
  auto clearing = ClearRecentExecute();
  co_await clearing;
}

void MainViewModel::SetIsCompact(bool value) {
  isCompact_ = value;
  RaisePropertyChanged("IsCompact");
}

void MainViewModel::SetIsNeedShowRecentHint(bool value) {
  // An equal value is dropped without an announcement, unlike in SetIsCompact.
  if (value == isNeedShowRecentHint_) return;
  isNeedShowRecentHint_ = value;
  RaisePropertyChanged("IsNeedShowRecentHint");
}

void MainViewModel::InitializeViewModelExecute() {
  ShareProvider::Instance().SetShareArchive(nullptr);
  auto loading = InitializeRecentOperation();
  platform::async::FireAndForget(loading);
  auto settings = storage::ApplicationData::Current()->LocalSettings();
  // What counts is whether the key exists, not its value.
  SetIsNeedShowRecentHint(!settings->Values().HasKey(RecentHintKey));
}

Task<> MainViewModel::InitializeRecentOperation() {
  auto self = KeepAlive(this);
  // Two quick calls take, say, 1 and 2. When the first resumes it finds listGeneration_ at 2 and
  // stops, so the operations are not appended twice.
  auto generation = ++listGeneration_;
  recentOperation_->Clear();
  // Announced while the list is empty, which keeps the clear command off until the load is in.
  RecentOperationChanged();
  auto loading = RecentProvider::Instance().GetRecentsOperationAsync();
  auto operations = co_await loading;
  // A later load or a clear started meanwhile: that one decides what the list shows.
  if (generation != listGeneration_) co_return;
  for (const auto& operation : *operations) recentOperation_->Append(operation);
  // An empty list does not turn the compact layout on; ClearRecentExecute turns it off again on a
  // mobile device.
  if (ViewModelLocator::Common()->IsMobileDevice() && recentOperation_->Size() > 0) SetIsCompact(true);
  RecentOperationChanged();
}

void MainViewModel::PickFilesForPackingExecute() {
  BusyScope busy(*this);
  // Ignored while a picker is open, since its result may itself navigate away.
  if (!isChoosing_) NavigationProvider()->Navigate(NavigationSource::PackingPage);
}

Task<> MainViewModel::PickFolderForPackingExecute() {
  // The order of the three scopes matters: they end in reverse, so the picker flag and the busy
  // count are given back while the model is still held.
  auto self = KeepAlive(this);
  BusyScope busy(*this);
  if (isChoosing_) co_return;
  FlagScope choosing(isChoosing_);
  storage::FolderPicker picker;
  picker.SetSuggestedStartLocation(storage::PickerLocationId::Desktop);
  picker.SetViewMode(storage::PickerViewMode::List);
  picker.FileTypeFilter().push_back("*");
  auto picking = picker.PickSingleFolderAsync();
  auto folder = co_await picking;
  if (!folder) co_return;
  FileInfo item;
  // The folder crosses to the packing page as a token, not as an object; that page looks it up in
  // the same access list.
  item.Token = storage::StorageApplicationPermissions::FutureAccessList()->Add(folder);
  item.Type = FileInfo::ParseFileType(folder);
  NavigationProvider()->Navigate(NavigationSource::PackingPage,
                                 std::make_shared<FilesParameters>(std::vector<FileInfo>{item}));
}

Task<> MainViewModel::PickMultipartArchiveExecute(bool fromDownloads) {
  auto self = KeepAlive(this);
  BusyScope busy(*this);
  if (isChoosing_) co_return;
  FlagScope choosing(isChoosing_);
  storage::FileOpenPicker picker;
  picker.SetSuggestedStartLocation(storage::PickerLocationId::Desktop);
  picker.SetViewMode(storage::PickerViewMode::List);
  if (fromDownloads) {
    // A fresh identifier each time, so the picker never reopens where it was last left.
    picker.SetSettingsIdentifier(platform::Guid::NewGuid().ToString());
    // Replaces the Desktop location set above.
    picker.SetSuggestedStartLocation(storage::PickerLocationId::Downloads);
  }
  picker.FileTypeFilter().push_back("*");
  auto picking = picker.PickMultipleFilesAsync();
  auto files = co_await picking;
  std::vector<FileInfo> items;
  auto accessList = storage::StorageApplicationPermissions::FutureAccessList();
  // The order of the picked files is kept, and a null entry gets no token.
  for (const auto& file : files) {
    if (!file) continue;
    items.push_back({accessList->Add(file), FileInfo::ParseFileType(file)});
  }
  // Covers an empty result as well as one made up of null entries; without it the unpacking page
  // would open with nothing to unpack.
  if (items.empty()) co_return;
  NavigationProvider()->Navigate(NavigationSource::UnpackingPage, std::make_shared<FilesParameters>(std::move(items)));
}

Task<> MainViewModel::ClearRecentExecute() {
  auto self = KeepAlive(this);
  // Outdates a load that is still waiting, which would otherwise refill the list just emptied.
  ++listGeneration_;
  // Emptied before the stored list is, so the page reacts at once.
  recentOperation_->Clear();
  RecentOperationChanged();
  auto clearing = RecentProvider::Instance().ClearRecentsOperationsAsync();
  co_await clearing;
  if (ViewModelLocator::Common()->IsMobileDevice()) SetIsCompact(false);
}

Task<> MainViewModel::DeleteOperationExecute(std::shared_ptr<Operation> operation) {
  auto self = KeepAlive(this);
  // The command's predicate already turns null away; this covers a direct call.
  if (!operation) co_return;
  recentOperation_->Remove(operation);
  auto deleting = RecentProvider::Instance().DeleteElement(operation);
  co_await deleting;
  isFileFindFailed_ = true;
  RaisePropertyChanged("IsFileFindFailed");
  // Needed when the last entry goes: the size is 0 by now, and the clear command has to be turned
  // off.
  RecentOperationChanged();
}

}  // namespace tarvolin::workflow
