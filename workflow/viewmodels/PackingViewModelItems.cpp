// The packing page's view model: the items to pack (picked, dropped or handed over), the list that
// shows them in order, the archive's name, and selecting and removing items.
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

// ---- items ------------------------------------------------------------------------------------------

Task<> PackingViewModel::AddFilesAsync() {
  // The picker and the property reads suspend this coroutine, so keep holds the view model for the
  // whole call. It is declared before busy because locals die in reverse order: the busy scope
  // ends while the object it refers to still exists.
  auto keep = KeepAlive(this);
  BusyScope busy(*this);
  platform::storage::FileOpenPicker picker;
  picker.SetViewMode(platform::storage::PickerViewMode::List);
  picker.SetSuggestedStartLocation(platform::storage::PickerLocationId::Desktop);
  picker.FileTypeFilter().push_back("*");
  auto picking = picker.PickMultipleFilesAsync();
  auto picked = co_await picking;
  // An empty pick changes neither list and shows no toast; leaving here still ends the busy scope.
  if (picked.empty()) co_return;
  std::size_t duplicates = 0;
  for (const auto& file : picked) {
    if (!file) continue;
    std::uint64_t size = 0;
    // The size is read before the item is built, since File takes it in its constructor. Only a
    // file that is not found is tolerated, and it is still listed. Any other exception ends the
    // whole call, with the files already added staying in the list.
    try {
      auto reading = file->GetBasicPropertiesAsync();
      auto properties = co_await reading;
      size = properties.Size;
    } catch (const platform::FileNotFoundException&) {
      // No properties: the size stays 0.
    }
    auto item = std::make_shared<File>(file->Name(), file->Path(), size);
    // The test runs against the live list after the wait, not against a copy taken before it. It
    // therefore also sees files added earlier in this same loop, so one picked twice is listed
    // once and counted as a duplicate.
    bool listed = std::any_of(packingObjects->begin(), packingObjects->end(),
                              [&](const std::shared_ptr<IFile>& other) { return fileEqualityComparer(other, item); });
    if (listed) {
      ++duplicates;
      continue;
    }
    // Two lists are kept in step: the item is what the page shows, the storage file is what gets
    // compressed. An addition to one without the other would show something that is not packed, or
    // pack something that is not shown.
    packingObjects->Append(item);
    createArchiveSettings->ItemsForCompression().push_back(file);
  }
  // The wording depends on how much of the pick was already listed. One duplicate out of one gives
  // the single-file text, one out of three the text for some files, three out of three the text
  // for all. No duplicates means no toast.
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
  // The size is given as 0; the folder's contents are not measured here.
  auto item = std::make_shared<Directory>(folder->Name(), folder->Path(), 0);
  bool listed = std::any_of(packingObjects->begin(), packingObjects->end(),
                            [&](const std::shared_ptr<IFile>& other) { return fileEqualityComparer(other, item); });
  if (listed) {
    toastProvider->ShowToast(PackingPageResources::FolderHasAddedText());
    co_return;
  }
  // A folder goes to the top of the packing list but to the end of the compression list, so
  // positions in the two lists do not correspond. Match entries by path, as RemoveAsync does,
  // never by index.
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
  // The selection is read after the answer, so what is removed is what is selected at that moment.
  // The raw pointers in the set serve only for comparison, and the selection still owns the items
  // while they are used.
  for (const auto& item : selectedFiles->Items()) {
    gone.insert(item.get());
    gonePaths.insert(item->Path());
  }
  packingObjects->RemoveWhere([&gone](const std::shared_ptr<IFile>& item) { return gone.count(item.get()) != 0; });
  // The compression list holds storage items, not the page's own item objects, so pointers cannot
  // match here and the path decides. Null entries are left in place.
  auto& items = createArchiveSettings->ItemsForCompression();
  items.erase(std::remove_if(items.begin(), items.end(),
                             [&](const auto& storageItem) { return storageItem && gonePaths.count(storageItem->Path()); }),
              items.end());
  // The selection is emptied last. Until then it still counts the removed items: with four items
  // and two of them removed, two selected stand against two listed, which RaiseSelectionButton
  // would take for everything selected.
  selectedFiles->Clear();
}

void PackingViewModel::FollowInShownItems(const platform::ui::NotifyCollectionChangedEventArgs& change) {
  // The list shows the items sorted, folders first, by name in natural order; an added or removed
  // item moves only itself, so the rows the person is on stay where they are.
  using Action = platform::ui::NotifyCollectionChangedAction;
  // The cast succeeds only for a value stored exactly as a shared pointer to IFile. Anything else,
  // a pointer to a derived type included, yields null and is skipped.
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
    // The position is worked out anew for each item, because every insertion shifts the rows after
    // it. This relies on shownItems being sorted already.
    for (const auto& value : change.NewItems)
      if (auto item = itemOf(value)) shownItems->InsertAt(SortedPosition(shownItems->Items(), *item), item);
    return;
  }
  // Any other kind of change is not followed item by item: the shown list is rebuilt from the
  // packing list, which is copied first so that its own order is not disturbed.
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
  // Once isFileNameChanged is set, changes to the list no longer touch the archive name.
  if (!isFileNameChanged) SetArchiveFileName(DefaultSettingsProvider::Instance().GetArchiveFileName(&packingObjects->Items()));
}

// Rejects, then filters, then trims. For example " my:report?.zip " loses the colon and the
// question mark, then the outer spaces, and gives "myreport.zip"; "a/b", ".." and an empty name
// give an empty string.
std::string PackingViewModel::PrepareFileName(const std::string& fileName) {
  // A name holding a folder separator, or made of dots only, names no file of its own in the folder.
  if (fileName.find('/') != std::string::npos ||
      fileName.find_first_not_of(". \t") == std::string::npos)
    return {};
  std::string forbidden = "\"<>|";
  for (char c = 0; c < 32; ++c) forbidden.push_back(c);
  forbidden += ":*?\\/#";
  std::string name;
  // The filter works byte by byte. In UTF-8 the bytes of a multi-byte character are all 128 or
  // above, so none of them matches a forbidden character and no letter is cut apart.
  for (char c : fileName)
    if (forbidden.find(c) == std::string::npos) name.push_back(c);
  // The parameter is unsigned char because std::isspace is undefined for negative values, which
  // bytes above 127 can be in a plain char.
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
  // Only the counts are compared, which works while the selection holds listed items, each once.
  // With three items, two selected offers Select all and three selected offers Clear selection
  // instead. An empty list compares 0 with 0 and offers neither.
  SetIsCanSelectAll(selectedFiles->Size() != packingObjects->Size());
  // The button's command answers the same question: it is offered and enabled together.
  selectAllCommand->RaiseCanExecuteChanged();
  // The collection object stays the same while its contents change, so its property has to be
  // announced by hand.
  RaisePropertyChanged("SelectedFiles");
}

bool PackingViewModel::SelectAllCanExecute() const {
  return packingObjects && selectedFiles->Size() != packingObjects->Size();
}

void PackingViewModel::SelectAllExecute() {
  if (!packingObjects || !selectedFiles) return;
  // Clearing first keeps items that were already selected from appearing twice, which would upset
  // the count comparison.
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

}  // namespace tarvolin::workflow
