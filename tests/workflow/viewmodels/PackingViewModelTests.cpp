/*
 * Runs PackingViewModel over real files in a scratch home, from the picked items through the
 * engine to the finished archive and its bookkeeping. A typical test shows the page, adds items
 * through the scripted picker, starts a run and then inspects the output folder, toasts, messages
 * and stored recent list. Tests that need a run caught in the middle use PackingLatch, which
 * blocks the engine inside a progress report until it is opened. There the order matters: create
 * the latch before the start, wait for Held(), act, open the latch, and then wait for the run.
 */
#include "workflow/viewmodels/PackingViewModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/appmodel/Package.h"
#include "platform/archive/ArchiveFactory.h"
#include "platform/archive/ArchivePasswordCallback.h"
#include "platform/archive/FileArchiveInput.h"
#include "platform/archive/detail/FileSystemSeam.h"
#include "platform/async/Task.h"
#include "platform/async/Tasks.h"
#include "platform/storage/FileSystemFaults.h"
#include "tests/workflow/viewmodels/ViewModelFixture.h"
#include "workflow/providers/DefaultSettingsProvider.h"
#include "workflow/providers/RecentProvider.h"
#include "workflow/resources/CommonResources.h"
#include "workflow/resources/MainPageResources.h"
#include "workflow/resources/PackingPageResources.h"
#include "workflow/resources/UnpackingPageResources.h"
#include "workflow/viewmodels/LocalDateText.h"
#include "workflow/viewmodels/RunningPages.h"
#include "workflow/viewmodels/TextFormat.h"

namespace tarvolin::testing {
namespace {

namespace fs = std::filesystem;
namespace engine = platform::archive;
using workflow::MainPageResources;
using workflow::NavigationSource;
using workflow::PackingPageResources;
using workflow::PackingViewModel;
using workflow::UnpackingPageResources;

/// The entries of an archive as the engine lists them, "/"-separated, folders ending in "/".
std::set<std::string> EntriesOf(const fs::path& archive, const std::string& password = {}) {
  // The callback is passed even when no password is expected; the default is then an empty one.
  auto callback = std::make_shared<engine::ArchivePasswordCallback>();
  callback->AddPasswordAsked([password] { return platform::async::Task<std::string>::FromResult(password); });
  auto op = engine::ArchiveFactory::OpenArchive({{engine::FileArchiveInput::Open(archive), archive.string()}}, callback);
  std::promise<platform::AsyncStatus> done;
  // The handler is attached before Start, so a quick completion cannot be missed.
  op->Completed.Add([&done](platform::AsyncStatus status) { done.set_value(status); });
  op->Start();
  std::set<std::string> names;
  // Blocks until the engine is done. An archive that cannot be opened gives an empty set, so a
  // caller has to look for entries it knows, or for a set that is not empty, to notice the
  // failure.
  if (done.get_future().get() != platform::AsyncStatus::Completed) return names;
  for (const auto& entry : op->GetResults()->Entries()) {
    std::string path(entry.Path);
    // Separators are made the same and trailing ones are cut before the folder slash is added.
    // "photos\nested\" as a folder thus becomes "photos/nested/", whichever form the engine used.
    std::replace(path.begin(), path.end(), '\\', '/');
    while (!path.empty() && path.back() == '/') path.pop_back();
    names.insert(path + (entry.IsDir ? "/" : ""));
  }
  return names;
}

/// Holds the engine inside each packing report until released (see the unpacking tests).
class PackingLatch {
 public:
  explicit PackingLatch(workflow::ITarvolinProvider& bridge) {
    // The handler runs where the engine reports its progress, and blocking there holds the engine
    // itself. It captures this object, so the destructor has to unsubscribe it.
    release_ = workflow::AddBridgeHandler(bridge.PackingProgressChanged(), [this](const std::any&, const workflow::ArchiveProgressEventArgs&) {
      std::unique_lock lock(mutex_);
      // Once open, the latch lets reports through without counting them.
      if (open_) return;
      ++reports_;
      // The waiter is taken out as it is completed, so later reports find none and cannot complete
      // it a second time.
      if (waiter_ && reports_ >= 1) std::exchange(waiter_, std::nullopt)->TrySetResult();
      // Waiting gives up the mutex, which is what lets Held() and Open() take it while the engine
      // is stopped here.
      changed_.wait(lock, [&] { return open_; });
    });
  }
  // Opening comes first: an engine still held in the handler has to get out of the wait before the
  // mutex and the condition are destroyed. A test that ends early through a failed assertion
  // therefore does not leave the run stuck.
  ~PackingLatch() {
    Open();
    release_();
  }
  platform::async::Task<> Held() {
    // The check and the storing of the waiter share the handler's mutex, so a report cannot slip
    // in between them. If a report has already come, the returned task is complete from the start.
    std::lock_guard lock(mutex_);
    platform::async::TaskCompletionSource<> source;
    if (reports_ > 0) source.TrySetResult();
    else waiter_ = source;
    return source.GetTask();
  }
  void Open() {
    std::lock_guard lock(mutex_);
    // There is no way to close the latch again; a test that wants to hold a second run creates
    // another one.
    open_ = true;
    changed_.notify_all();
  }

 private:
  workflow::BridgeUnsubscribe release_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int reports_ = 0;
  bool open_ = false;
  std::optional<platform::async::TaskCompletionSource<>> waiter_;
};

// Prepares the same small set of items for each test: a folder with a 5000-byte file and an empty
// nested folder, an empty file, and a file whose name is not ASCII. Together they cover the cases
// an archive format may drop or garble.
class PackingViewModelTests : public ViewModelFixture {
 protected:
  PackingViewModelTests() {
    home = TestHome();
    auto items = home / "items";
    folder = items / "photos";
    WriteFile(folder / "a.jpg", SampleData(5000, 1));
    fs::create_directories(folder / "nested" / "empty");
    zero = items / "zero.bin";
    WriteFile(zero, "");
    unicode = items / "Ünïcødé 日本.txt";
    WriteFile(unicode, "non-ascii\n");
    output = home / "out";
    fs::create_directories(output);
    // The page takes its output folder from this setting, so it has to be saved before a page is
    // shown. Tests that remove the folder make the page fall back to the download area.
    workflow::DefaultSettingsProvider::Instance().SetSavedFolder(
        platform::storage::StorageFolder::GetFolderFromPathAsync(output.string()).Get());
  }

  /// The page shown (with the items handed over, if any) and its view model initialised.
  std::shared_ptr<PackingViewModel> Show(std::vector<fs::path> handedOver = {}) {
    // Navigation comes before the view model, because initialising reads the items that were
    // handed over with the page.
    NavigateTo(NavigationSource::PackingPage, std::move(handedOver));
    auto vm = std::make_shared<PackingViewModel>();
    Wait(vm->InitializeViewModelAsync());
    Pump();
    return vm;
  }
  /// The three sample items added through the pickers: the folder, then the two files.
  std::shared_ptr<PackingViewModel> ShowWithSampleItems() {
    auto vm = Show();
    // The files are picked before the folder, so a list with the folder at its head shows that the
    // view model ordered it. The first item added is thus zero.bin, which gives the archive its
    // automatic name.
    picker->Answer({zero, unicode});
    Wait(vm->AddFilesAsync());
    picker->Answer({folder});
    Wait(vm->AddFolderAsync());
    return vm;
  }
  std::vector<std::string> Names(const PackingViewModel& vm) const {
    std::vector<std::string> names;
    for (const auto& item : *vm.PackingObjects()) names.push_back(item->Name());
    return names;
  }
  std::vector<std::string> OutputFiles() const {
    std::vector<std::string> names;
    // A directory is listed in no fixed order, so the names are sorted before tests compare them.
    for (const auto& e : fs::directory_iterator(output)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::shared_ptr<workflow::Operation>> Recent() { return StoredRecent(); }
  static workflow::ConverterExtension Format(const PackingViewModel& vm, const std::string& extension) {
    for (const auto& f : vm.Formats())
      if (f.Extension == extension) return f;
    // A missing format ends the test with an exception instead of passing a default on to the view
    // model.
    throw std::logic_error("no format " + extension);
  }

  fs::path home;
  fs::path folder;
  fs::path zero;
  fs::path unicode;
  fs::path output;
};

TEST_F(PackingViewModelTests, ANewPageOffersTheTwelveFormatsWithZipChosenAndCannotStart) {
  auto vm = Show();
  const std::vector<std::pair<std::string, std::string>> expected{
      {".zip", "ZIP (.zip)"},     {".gz", "Tar-Gzip (.gz)"}, {".bz2", "Tar-Bzip2 (.bz2)"}, {".7z", "7zip (.7z)"},
      {".xz", "XZ (.xz)"},        {".iso", "ISO (.iso)"},    {".lzma", "LZMA (.lzma)"},    {".cpio", "CPIO (.cpio)"},
      {".ar", "AR (.ar)"},        {".lzip", "LZIP (.lzip)"}, {".lzop", "LZOP (.lzop)"},    {".lz4", "LZ4 (.lz4)"}};
  // The sizes are asserted first, because the loop indexes both lists.
  ASSERT_EQ(vm->Formats().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(vm->Formats()[i].Extension, expected[i].first);
    EXPECT_EQ(vm->Formats()[i].DisplayName, expected[i].second);
  }
  EXPECT_EQ(vm->SelectedFormat().Extension, ".zip");
  EXPECT_FALSE(vm->IsPasswordNeed());
  // Zip is chosen and the output folder is set; what is still missing for a start is an item.
  EXPECT_FALSE(vm->StartArchivingCommand()->CanExecute({}));
  EXPECT_EQ(vm->ArchiveFileName(), PackingPageResources::UntitledLabel());
  EXPECT_EQ(vm->OutputFolderPath(), output.string());
  EXPECT_TRUE(vm->IsCanOpenFileExplorer());
}

TEST_F(PackingViewModelTests, PickedItemsGoFoldersFirstFilesLastAndDuplicatesAreToldApart) {
  auto vm = ShowWithSampleItems();
  EXPECT_EQ(Names(*vm), (std::vector<std::string>{"photos", "zero.bin", "Ünïcødé 日本.txt"}));
  EXPECT_EQ(vm->ArchiveSettings()->ItemsForCompression().size(), 3u);
  EXPECT_EQ(vm->ArchiveFileName(), "zero");  // the automatic name comes from the first item once
  EXPECT_TRUE(vm->StartArchivingCommand()->CanExecute({}));

  struct Case {
    std::vector<fs::path> picked;
    std::string toast;
  };
  auto other = home / "items" / "other.txt";
  WriteFile(other, "o");
  // One known file, several known files, and a mix of new and known files have different texts. In
  // the mix, other.txt is still added while zero.bin is turned down.
  const Case cases[] = {
      {{zero}, PackingPageResources::FileHasAddedText()},
      {{zero, unicode}, PackingPageResources::FilesHasAddedText()},
      {{other, zero}, PackingPageResources::SomeFilesHasAddedText()},
  };
  for (const auto& c : cases) {
    picker->Answer(c.picked);
    Wait(vm->AddFilesAsync());
    EXPECT_EQ(ToastTexts().back(), c.toast);
  }
  picker->Answer({folder});
  Wait(vm->AddFolderAsync());
  EXPECT_EQ(ToastTexts().back(), PackingPageResources::FolderHasAddedText());
  EXPECT_EQ(Names(*vm), (std::vector<std::string>{"photos", "zero.bin", "Ünïcødé 日本.txt", "other.txt"}));
  EXPECT_EQ(vm->ArchiveFileName(), "zero");
  EXPECT_EQ(vm->BusyCount(), 0);
}

TEST_F(PackingViewModelTests, APageLeftWhileItsInitializationWaitsTakesNoItemsAndHoldsNoNavigationBack) {
  // The restored page of a start that goes on to another page before this one's first wait is over:
  // it takes neither its own items nor the next page's, and the navigations after it go through
  // without its leave-page question.
  NavigateTo(NavigationSource::PackingPage, {zero});
  // With the saved folder gone the page falls back to the download area, which takes a while to find.
  fs::remove_all(output);
  auto next = std::make_shared<workflow::FilesParameters>(std::vector<workflow::FileInfo>{InfoOf(unicode)});
  auto restored = std::make_shared<PackingViewModel>();
  // The call returns at the first wait, and the navigation below happens while the initialisation
  // is still pending.
  auto initializing = restored->InitializeViewModelAsync();
  navigation->Navigate(NavigationSource::PackingPage, next);
  Wait(initializing);
  Pump();
  // Neither zero.bin, which was meant for this page, nor the item of the next page has been taken.
  EXPECT_TRUE(Names(*restored).empty());
  navigation->Navigate(NavigationSource::MainPage);
  Pump();
  EXPECT_EQ(navigation->CurrentSource(), NavigationSource::MainPage);
  EXPECT_TRUE(user.Shown("message").empty());
}

TEST_F(PackingViewModelTests, AnArchiveInTheDownloadAreaIsNamedByItsRealPlace) {
  fs::remove_all(output);  // no output folder chosen: the archive goes to the download area
  picker->Answer({});      // the offer to choose one is declined
  auto vm = Show({zero});
  Wait(vm->StartArchivingAsync());
  // The archive lies in a folder named after the application inside the downloads, and the
  // completion message names that full path.
  auto area = home / "Downloads" / platform::appmodel::Package::Current()->DisplayName();
  EXPECT_TRUE(fs::exists(area / "zero.zip"));
  EXPECT_EQ(vm->CompletedMessageTitle(),
            workflow::FormatText(PackingPageResources::CompletedMessageTitlePattern(), {(area / "zero.zip").string()}));
}

TEST_F(PackingViewModelTests, ItemsHandedOverByNavigationLandOnTheListAndTheirTokensGoOnBack) {
  // zero.bin is handed over twice: the list takes it once, but both of its tokens have to be
  // released later.
  auto vm = Show({zero, folder, zero, unicode});
  EXPECT_EQ(Names(*vm), (std::vector<std::string>{"photos", "zero.bin", "Ünïcødé 日本.txt"}));
  EXPECT_EQ(vm->ArchiveSettings()->ItemsForCompression().size(), 3u);
  auto list = platform::storage::StorageApplicationPermissions::FutureAccessList();
  auto before = list->Entries().size();
  EXPECT_EQ(before, 5u);  // the output folder's and the four handed over (zero.bin twice)
  navigation->GoBack();
  Pump();
  EXPECT_EQ(navigation->CurrentSource(), NavigationSource::MainPage);
  EXPECT_TRUE(user.Shown("message").empty()) << "nothing was running: nothing to ask";
  // The output folder's own token stays; the handed-over items' tokens are released.
  EXPECT_EQ(list->Entries().size(), 1u);
}

TEST_F(PackingViewModelTests, LeavingWhileHandedOverItemsAreFetchedStopsAndReleasesEveryToken) {
  NavigateTo(NavigationSource::PackingPage, {zero, folder, unicode});
  auto list = platform::storage::StorageApplicationPermissions::FutureAccessList();
  ASSERT_EQ(list->Entries().size(), 4u);  // the output folder's and the three handed over
  auto vm = std::make_shared<PackingViewModel>();
  // The page is left as soon as the first item has landed, while the others are still to be fetched.
  auto added = vm->PackingObjects()->CollectionChanged().Add([&](const std::any&, const auto&) {
    // The condition keeps the handler from going back again if the collection changes once more
    // after the page has been left.
    if (navigation->CurrentSource() == NavigationSource::PackingPage) navigation->GoBack();
  });
  Wait(vm->InitializeViewModelAsync());
  Pump();
  // The handler refers to the fixture, so it is taken off the collection when its work is done.
  vm->PackingObjects()->CollectionChanged().Remove(added);
  EXPECT_EQ(navigation->CurrentSource(), NavigationSource::MainPage);
  // The item that had landed stays on the list of the page that was left; the folder and the
  // second file are not fetched any more.
  EXPECT_EQ(Names(*vm), std::vector<std::string>{"zero.bin"});
  EXPECT_EQ(list->Entries().size(), 1u);  // only the output folder's own token is left
}

TEST_F(PackingViewModelTests, RemovingAsksWithTheRightTextAndOnlyYesRemoves) {
  auto vm = ShowWithSampleItems();
  vm->SelectedFiles()->Append(vm->PackingObjects()->Items()[1]);
  EXPECT_TRUE(vm->IsCanManipulationWithItems());
  // The answer is queued before the call, so the question is answered as soon as it is shown.
  user.Script({MainPageResources::NoText(), {}});
  Wait(vm->RemoveAsync());
  EXPECT_EQ(user.Shown("message").back().Text, PackingPageResources::RemoveItemText());
  EXPECT_EQ(user.Shown("message").back().Title, "Tarvolin");  // the display name, never an internal one
  EXPECT_EQ(Names(*vm).size(), 3u);

  // The selection survived the "No", so two items are selected now and the question changes to its
  // plural text.
  vm->SelectedFiles()->Append(vm->PackingObjects()->Items()[0]);
  user.Script({MainPageResources::YesText(), {}});
  Wait(vm->RemoveAsync());
  EXPECT_EQ(user.Shown("message").back().Text, PackingPageResources::RemoveItemsText());
  EXPECT_EQ(Names(*vm), std::vector<std::string>{"Ünïcødé 日本.txt"});
  // The list on the page and the items handed to the engine are separate, and a removal has to
  // reach both: an item left in the second would still be packed.
  ASSERT_EQ(vm->ArchiveSettings()->ItemsForCompression().size(), 1u);
  EXPECT_EQ(vm->ArchiveSettings()->ItemsForCompression()[0]->Path(), unicode.string());
  EXPECT_EQ(vm->SelectedFiles()->Size(), 0u);
  EXPECT_FALSE(vm->IsCanManipulationWithItems());
}

TEST_F(PackingViewModelTests, SelectAllIsOfferedWhileAnyItemIsUnselectedAsItemsComeAndGo) {
  auto vm = Show();
  // The button is shown by IsCanSelectAll and enabled by its command: both tell the same, and the
  // command says when its answer changed.
  int announced = 0;
  // The enabled state of a button is refreshed through this event, so checking CanExecute alone
  // would not show that the button follows.
  vm->SelectAllCommand()->CanExecuteChanged().Add([&](const std::any&, const platform::EventArgs&) { ++announced; });
  auto offered = [&](bool expected, const char* why) {
    EXPECT_EQ(vm->IsCanSelectAll(), expected) << why;
    EXPECT_EQ(vm->SelectAllCommand()->CanExecute({}), expected) << why;
    // Ctrl+A stands for one button at a time: Clear selection only once everything is selected.
    EXPECT_EQ(vm->IsCanClearSelection(), !expected && vm->SelectedFiles()->Size() > 0) << why;
  };
  offered(false, "nothing to select");
  picker->Answer({zero, unicode});
  Wait(vm->AddFilesAsync());
  offered(true, "items came, none selected");
  vm->SelectAllCommand()->Execute({});
  EXPECT_EQ(vm->SelectedFiles()->Size(), 2u);
  offered(false, "all selected");
  int before = announced;
  // The selection is changed directly, as a list view does it, and not through a command. The view
  // model has to watch the collection to notice.
  vm->SelectedFiles()->RemoveAt(0);
  offered(true, "one left unselected");
  EXPECT_GT(announced, before) << "the command said its answer changed";
  vm->SelectedFiles()->Clear();
  vm->SelectedFiles()->Append(vm->PackingObjects()->Items()[0]);
  offered(true, "one of two selected");
  // The second item completes the selection, which withdraws the offer just as the command did.
  vm->SelectedFiles()->Append(vm->PackingObjects()->Items()[1]);
  offered(false, "both selected, one at a time");
  picker->Answer({folder});
  Wait(vm->AddFolderAsync());
  offered(true, "a new item is not selected");
}

TEST_F(PackingViewModelTests, SelectingAllAndRemovingThemAreEachOneChangeOfEachList) {
  auto vm = Show();
  std::vector<fs::path> picked;
  // With 40 items a list that is updated item by item would report 40 changes instead of one.
  for (int i = 0; i < 40; ++i) {
    picked.push_back(home / "many" / ("file " + std::to_string(i) + ".txt"));
    WriteFile(picked.back(), "x");
  }
  picker->Answer(picked);
  Wait(vm->AddFilesAsync());
  // However long the list, the list view, its selection and the page follow each command in one step.
  std::map<std::string, int> changes;
  auto count = [&](platform::ui::INotifyCollectionChanged& list, std::string name) {
    list.CollectionChanged().Add(
        [&changes, name](const std::any&, const platform::ui::NotifyCollectionChangedEventArgs& e) {
          // A Reset is left out of the count because it stands for the whole list changing at
          // once.
          if (e.Action != platform::ui::NotifyCollectionChangedAction::Reset) ++changes[name];
        });
  };
  count(*vm->SelectedFiles(), "selected");
  count(*vm->PackingObjects(), "items");
  count(*vm->ShownItems(), "shown");
  vm->SelectAllCommand()->Execute({});
  EXPECT_EQ(vm->SelectedFiles()->Size(), 40u);
  user.Script({MainPageResources::YesText(), {}});
  Wait(vm->RemoveAsync());
  EXPECT_EQ(vm->PackingObjects()->Size(), 0u);
  EXPECT_EQ(vm->ShownItems()->Size(), 0u);
  EXPECT_TRUE(vm->ArchiveSettings()->ItemsForCompression().empty());
  // The selection is filled by the command and emptied by the removal, yet counts one change, so
  // one of the two has to arrive as a Reset.
  EXPECT_EQ(changes, (std::map<std::string, int>{{"items", 1}, {"selected", 1}, {"shown", 1}}));
}

TEST_F(PackingViewModelTests, TheListShowsTheItemsFoldersFirstInNaturalNameOrderAndFollowsChanges) {
  auto vm = Show();
  std::vector<fs::path> picked;
  for (const char* name : {"f10.txt", "B.txt", "f2.txt", "a.txt"}) {
    picked.push_back(home / "natural" / name);
    WriteFile(picked.back(), "x");
  }
  picker->Answer(picked);
  Wait(vm->AddFilesAsync());
  picker->Answer({folder});
  Wait(vm->AddFolderAsync());
  auto shown = [&] {
    std::vector<std::string> names;
    for (const auto& item : *vm->ShownItems()) names.push_back(item->Name());
    return names;
  };
  // Natural order compares the numbers in names by value, so f2 comes before f10, and it ignores
  // case, so a.txt comes before B.txt.
  EXPECT_EQ(shown(), (std::vector<std::string>{"photos", "a.txt", "B.txt", "f2.txt", "f10.txt"}));
  // The folder stands first in both lists. Removing it from the packing items has to take it out
  // of the shown list too.
  vm->PackingObjects()->Remove(vm->PackingObjects()->Items()[0]);
  EXPECT_EQ(shown().size(), 4u);
  EXPECT_EQ(vm->PackingObjects()->Size(), 4u);  // the packing items themselves keep their own order
}

TEST_F(PackingViewModelTests, APasswordShowsZipAndTurningItOffGivesBackThePersonsFormat) {
  auto vm = Show();
  // The format is changed away from zip first; otherwise returning to the person's choice could
  // not be told from staying on zip.
  vm->SetSelectedFormat(Format(*vm, ".7z"));
  vm->SetIsPasswordNeed(true);
  EXPECT_EQ(vm->SelectedFormat().Extension, ".zip");
  vm->SetIsPasswordNeed(false);
  EXPECT_EQ(vm->SelectedFormat().Extension, ".7z");

  // A format chosen while the password is on is what comes back; until then ZIP stays shown.
  vm->SetIsPasswordNeed(true);
  // The choice is remembered but not shown: the getter goes on answering zip, as the line below
  // checks.
  vm->SetSelectedFormat(Format(*vm, ".xz"));
  EXPECT_EQ(vm->SelectedFormat().Extension, ".zip");
  vm->SetIsPasswordNeed(false);
  EXPECT_EQ(vm->SelectedFormat().Extension, ".xz");
}

TEST_F(PackingViewModelTests, FileNamesAreCleanedOfForbiddenCharactersAndBlanks) {
  // Forbidden characters and outer blanks are dropped, so "  my:arch#ive?  " loses ":", "#" and
  // "?" and becomes "myarchive". A name with nothing left becomes empty, which the start treats as
  // a name to be corrected.
  const std::pair<std::string, std::string> cases[] = {
      {"  my:arch#ive?  ", "myarchive"},
      {" :*?\"<>|/\\# ", ""},
      {"photos", "photos"},
      {"tab\tinside", "tabinside"},
      {"Ünïcødé 日本", "Ünïcødé 日本"},
      // A separator or dots alone name no file of its own: refused, not turned into a hidden name.
      {"../escape/x", ""},
      {"a/b", ""},
      {"..", ""},
      {" ... ", ""},
      {"v1.2", "v1.2"},
  };
  for (const auto& [name, cleaned] : cases) EXPECT_EQ(PackingViewModel::PrepareFileName(name), cleaned) << name;
}

TEST_F(PackingViewModelTests, TheStartChecksTellWhatIsMissing) {
  struct Case {
    bool items;
    bool folderSet;
    std::string name;
    std::string message;
  };
  // Each row lacks something else. When both the folder and the name are missing, one message asks
  // for the two together instead of two messages in a row.
  const Case cases[] = {
      {false, true, "x", PackingPageResources::NoPackItemsText()},
      {true, false, "", PackingPageResources::ChooseOutputFolderAndFileText()},
      {true, false, "x", PackingPageResources::ChooseOutputFolderText()},
      {true, true, "", PackingPageResources::InputArchiveNameText()},
  };
  for (const auto& c : cases) {
    auto vm = c.items ? ShowWithSampleItems() : Show();
    vm->SetArchiveFileName(c.name);
    // The fixture has saved an output folder, so a page without one is made by clearing it after
    // the page is shown.
    if (!c.folderSet) vm->SetOutputFolder(nullptr);
    Wait(vm->StartArchivingAsync());
    EXPECT_EQ(user.Shown("message").back().Text, c.message);
    EXPECT_FALSE(vm->IsPackingNow());
    EXPECT_EQ(vm->BusyCount(), 0);
    // Leaving the page lets the next case start from a new page and a new view model.
    navigation->GoBack();
    Pump();
  }
  EXPECT_TRUE(OutputFiles().empty());
}

TEST_F(PackingViewModelTests, PacksTheSampleItemsIntoEachOfTheTwelveFormatsThatOpenAgain) {
  auto vm = ShowWithSampleItems();
  const std::set<std::string> full{"photos/", "photos/a.jpg", "photos/nested/", "photos/nested/empty/",
                                   "zero.bin", "Ünïcødé 日本.txt"};
  // One view model serves the twelve runs, which also shows that a finished run leaves it ready
  // for another.
  for (const auto& format : vm->Formats()) {
    vm->SetSelectedFormat(format);
    vm->SetArchiveFileName("pack");
    Wait(vm->StartArchivingAsync());
    auto file = output / ("pack" + format.Extension);
    ASSERT_TRUE(fs::exists(file)) << format.Extension;
    // The archive is read back by the engine. If it could not be opened, the set would be empty
    // and the expected entries would be reported as missing.
    auto entries = EntriesOf(file);
    // Formats without folders of their own (ar) keep the files only.
    for (const auto& name : full)
      if (format.Extension != ".ar" || name.back() != '/') {
        // In ar archives the entries carry the bare file name, so "photos/a.jpg" is looked for as
        // "a.jpg".
        auto flat = format.Extension == ".ar" ? fs::path(name).filename().string() : name;
        EXPECT_TRUE(entries.count(flat)) << format.Extension << ": " << flat;
      }
    EXPECT_TRUE(vm->IsNeedShowCompletedMessage()) << format.Extension;
    // The message of one run has to be closed before the next start, because the page counts as
    // packing while it shows.
    vm->StopArchivingCommand()->Execute({});  // closes the completion message
    EXPECT_FALSE(vm->IsPackingNow());
  }
  EXPECT_EQ(Recent().size(), 12u);
  EXPECT_EQ(vm->BusyCount(), 0);
}

TEST_F(PackingViewModelTests, ASuccessReachesTheToastClipboardCompletionMessageAndRecentList) {
  auto vm = ShowWithSampleItems();
  // The wanted name is already taken, so the run has to find a free one: " photos " is trimmed to
  // "photos", and since photos.7z exists the result is "photos (2).7z".
  WriteFile(output / "photos.7z", "an older archive");
  vm->SetSelectedFormat(Format(*vm, ".7z"));
  vm->SetArchiveFileName(" photos ");
  Wait(vm->StartArchivingAsync());

  EXPECT_EQ(OutputFiles(), (std::vector<std::string>{"photos (2).7z", "photos.7z"}));
  EXPECT_EQ(ReadFile(output / "photos.7z"), "an older archive");  // never overwritten
  ASSERT_EQ(toasts.Toasts().size(), 1u);
  EXPECT_EQ(toasts.Toasts()[0]->Text(0), PackingPageResources::ArchivingCompletedSuccesfullyText());
  EXPECT_EQ(toasts.Toasts()[0]->Text(1), workflow::CommonResources::ClickToOpenFolderLabel());
  // The clipboard receives the folder and not the archive's own path. The recent entry below has
  // the same folder as its path and keeps the file name apart.
  EXPECT_EQ(ClipboardTexts(), std::vector<std::string>{output.string()});
  EXPECT_EQ(vm->CompletedMessageTitle(), workflow::FormatText(PackingPageResources::CompletedMessageTitlePattern(),
                                                             {(output / "photos (2).7z").string()}));
  EXPECT_EQ(vm->CompletedMessageText(), workflow::CommonResources::EnterToOpenFolderLabel());
  EXPECT_TRUE(vm->IsPackingNow());  // the completion message holds the page until stop or back

  auto recent = Recent();
  ASSERT_EQ(recent.size(), 1u);
  EXPECT_EQ(recent[0]->Name(), "photos (2).7z");
  EXPECT_EQ(recent[0]->Path(), output.string());
  EXPECT_EQ(recent[0]->Type(), workflow::OperationType::Pack);
  // The date comes from the test's clock, so the text cannot differ when the test runs across
  // midnight.
  EXPECT_EQ(recent[0]->Date(), workflow::LocalDateText::Format(ui.clock->UtcNow(), "dd MMM yyyy"));
  auto list = platform::storage::StorageApplicationPermissions::FutureAccessList();
  // The stored token has to lead to the new archive, not to the older one that kept the plain
  // name.
  EXPECT_EQ(list->GetFileAsync(recent[0]->FileToken()).Get()->Path(), (output / "photos (2).7z").string());

  // Leaving while the completion message shows asks nothing.
  navigation->GoBack();
  Pump();
  EXPECT_EQ(navigation->CurrentSource(), NavigationSource::MainPage);
  EXPECT_TRUE(user.Shown("message").empty());
  EXPECT_FALSE(vm->IsPackingNow());
}

TEST_F(PackingViewModelTests, APasswordPacksAnEncryptedZipThatOpensWithThatPassword) {
  auto vm = ShowWithSampleItems();
  vm->SetIsPasswordNeed(true);
  vm->SetSelectedFormat(Format(*vm, ".gz"));  // another format chosen after the password
  vm->SetArchiveFileName("locked");
  // The label and the password answer the password question, which is asked once the run has
  // begun.
  user.Script({UnpackingPageResources::OKLabel(), "s3cret"});
  Wait(vm->StartArchivingAsync());
  auto asked = user.Shown("new-password");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Title, PackingPageResources::EnterPasswordText());
  EXPECT_EQ(vm->SelectedFormat().Extension, ".zip");
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{"locked.zip"});
  auto archive = output / "locked.zip";
  // An outside tool checks the encryption: unzip -t reads the entries without extracting them and
  // exits with 0 if they are sound. The wrong password has to fail, or the archive would not be
  // protected by the right one.
  EXPECT_EQ(std::system(("unzip -P s3cret -tqq '" + archive.string() + "' >/dev/null 2>&1").c_str()), 0);
  EXPECT_NE(std::system(("unzip -P wrong -tqq '" + archive.string() + "' >/dev/null 2>&1").c_str()), 0);
}

TEST_F(PackingViewModelTests, CancellingThePasswordOrACleanedEmptyNameReturnsToIdleWithoutAFile) {
  auto vm = ShowWithSampleItems();
  vm->SetIsPasswordNeed(true);
  user.Script({MainPageResources::CancelText(), {}});
  Wait(vm->StartArchivingAsync());
  EXPECT_FALSE(vm->IsPackingNow());
  vm->SetIsPasswordNeed(false);
  vm->SetArchiveFileName(" ?* ");
  Wait(vm->StartArchivingAsync());
  EXPECT_FALSE(vm->IsPackingNow());
  // One toast for two attempts: cancelling the password question says nothing, while the name " ?*
  // ", which is cleaned to nothing, asks for a correct one.
  EXPECT_EQ(ToastTexts(), std::vector<std::string>{PackingPageResources::CorrectNameText()});
  EXPECT_TRUE(OutputFiles().empty());
  EXPECT_EQ(vm->BusyCount(), 0);
}

TEST_F(PackingViewModelTests, StopMidRunIsIdleAtOnceRemovesThePartialFileAndAnotherRunCompletes) {
  auto vm = ShowWithSampleItems();
  vm->SetArchiveFileName("stopped");
  {
    // The latch is subscribed before the start, so it catches the first report of the run.
    PackingLatch latch(*bridge);
    vm->StartArchivingCommand()->Execute({});
    // From here on the run is known to be inside the engine, so the stop meets work in progress
    // and not a run that has yet to begin.
    Wait(latch.Held());
    EXPECT_TRUE(vm->IsPackingNow());
    vm->StopArchivingCommand()->Execute({});
    // The engine is still held at this point, so the page becomes idle without waiting for it to
    // return.
    EXPECT_FALSE(vm->IsPackingNow());
    EXPECT_EQ(vm->CurrentProgress(), 0.0);
    EXPECT_TRUE(vm->StartArchivingCommand()->CanExecute({}));
    // The engine can notice the stop only after it is let go. The run is awaited next, because the
    // partial file is not known to be removed before it has ended.
    latch.Open();
    Wait(vm->CurrentRun());
  }
  EXPECT_EQ(ToastTexts(), std::vector<std::string>{PackingPageResources::ArchivingCanceledSuccesfullyText()});
  EXPECT_TRUE(OutputFiles().empty());
  // The same name is free again, so the second run yields "stopped.zip" without a number.
  Wait(vm->StartArchivingAsync());
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{"stopped.zip"});
  EXPECT_EQ(vm->BusyCount(), 0);
}

TEST_F(PackingViewModelTests, LeavingMidRunAsksOnceThenStopsTheRunAndMakesEveryRefusedNavigation) {
  struct Case {
    const char* name;
    std::function<void()> leave;
    // The stack is compared from the bottom up, with the current page last. The second case makes
    // two navigations while the question is open, and both have to be made in their order after
    // "Yes".
    std::vector<NavigationSource> stack;
  };
  const Case cases[] = {
      {"back", [&] { navigation->GoBack(); }, {NavigationSource::MainPage}},
      // A file opened from the file manager goes to the main page, then to the file's own page.
      {"a file opened from outside",
       [&] {
         navigation->Navigate(NavigationSource::MainPage);
         navigation->Navigate(NavigationSource::UnpackingPage);
       },
       {NavigationSource::MainPage, NavigationSource::PackingPage, NavigationSource::MainPage,
        NavigationSource::UnpackingPage}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto vm = ShowWithSampleItems();
    // Messages pile up over the cases, so the new question is found by comparing with this count.
    auto asked = user.Shown("message").size();
    PackingLatch latch(*bridge);
    vm->StartArchivingCommand()->Execute({});
    Wait(latch.Held());
    c.leave();
    Pump();
    // Asked once; the page stays until the answer comes.
    ASSERT_EQ(user.PendingCount(), 1u);
    ASSERT_EQ(user.Shown("message").size(), asked + 1);
    EXPECT_EQ(user.Shown("message").back().Text, MainPageResources::CancelOperationMessage());
    EXPECT_EQ(navigation->CurrentSource(), NavigationSource::PackingPage);
    EXPECT_TRUE(vm->IsPackingNow());
    user.Answer({MainPageResources::YesText(), {}});
    Pump();
    std::vector<NavigationSource> stack;
    for (const auto& entry : navigation->NavigationStack()) stack.push_back(*entry->Source);
    // The navigations are complete and the page is idle although the engine is still held: leaving
    // does not wait for the run to return.
    EXPECT_EQ(stack, c.stack);
    EXPECT_FALSE(vm->IsPackingNow());
    latch.Open();
    Wait(vm->CurrentRun());
    EXPECT_TRUE(OutputFiles().empty());
  }
}

TEST_F(PackingViewModelTests, GoingBackFromAnUnpackedListAsksFirstAndNoKeepsTheList) {
  // An empty page goes back at once.
  auto empty = Show();
  Wait(empty->GoBackAskingFirstAsync());
  EXPECT_TRUE(user.Shown("message").empty());
  EXPECT_EQ(navigation->CurrentSource(), NavigationSource::MainPage);

  auto vm = ShowWithSampleItems();
  ASSERT_TRUE(vm->HoldsUnpackedList());
  // The task is kept and not awaited, because it cannot end before the question is answered.
  auto leaving = vm->GoBackAskingFirstAsync();
  Pump();
  ASSERT_EQ(user.PendingCount(), 1u);
  EXPECT_EQ(user.Shown("message").back().Text, PackingPageResources::LeaveListQuestion());
  EXPECT_EQ(navigation->CurrentSource(), NavigationSource::PackingPage) << "the page waits for the answer";
  user.Answer({MainPageResources::NoText(), {}});
  Wait(leaving);
  EXPECT_EQ(navigation->CurrentSource(), NavigationSource::PackingPage);
  EXPECT_EQ(Names(*vm).size(), 3u) << "No keeps the list as it was";

  leaving = vm->GoBackAskingFirstAsync();
  Pump();
  user.Answer({MainPageResources::YesText(), {}});
  Wait(leaving);
  // The same list goes once the answer is "Yes"; "No" had not changed what the next attempt asks.
  EXPECT_EQ(navigation->CurrentSource(), NavigationSource::MainPage);

  // A list just packed goes without a question; a change after the run makes it unpacked again.
  vm = ShowWithSampleItems();
  vm->SetArchiveFileName("packed");
  Wait(vm->StartArchivingAsync());
  vm->StopArchivingCommand()->Execute({});  // closes the completion message
  // The items are still on the list, but the finished run has marked them as packed. What counts
  // is a change since then, not whether the list is empty.
  EXPECT_FALSE(vm->HoldsUnpackedList());
  auto added = home / "items" / "added.txt";
  WriteFile(added, "added");
  picker->Answer({added});
  Wait(vm->AddFilesAsync());
  EXPECT_TRUE(vm->HoldsUnpackedList());
}

TEST_F(PackingViewModelTests, AFullDiskShowsTheMessageAndLeavesNoArchiveBehind) {
  auto vm = ShowWithSampleItems();
  vm->SetArchiveFileName("big");
  // The write function is replaced by one that fails the way a full disk does, with -1 and ENOSPC,
  // so the engine takes its real error path.
  platform::archive::detail::SetWriteForTesting([](int, const void*, std::size_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  });
  Wait(vm->StartArchivingAsync());
  // The real write is put back before anything is checked, so that a failing check cannot leave it
  // replaced.
  platform::archive::detail::SetWriteForTesting({});
  auto asked = user.Shown("message");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Text, PackingPageResources::NotEnoughFreeMemoryMessage());
  EXPECT_EQ(asked[0].Title, MainPageResources::WarningTitle());
  EXPECT_TRUE(fs::is_empty(output));  // neither the archive file nor a temporary one
  EXPECT_TRUE(ToastTexts().empty());
  // A full disk is told in a message instead of a toast, and a run that left no archive is not
  // listed.
  EXPECT_TRUE(Recent().empty());
}

TEST_F(PackingViewModelTests, ArchiveIsKeptWhenTheBookkeepingAfterItFailsWhichIsLoggedAndSaid) {
  using platform::storage::FileOperation;
  using platform::storage::FileSystemFaults;
  struct Case {
    const char* name;
    platform::storage::FaultInjector fault;
    bool listed;  // the run is in the recent list all the same
  };
  // Both faults strike after the archive is complete. The first lets the list be read but not
  // written, so the entry is lost and a second toast says so; the second hides the size, which
  // costs no more than that detail.
  const Case cases[] = {
      {"the recent list cannot be written",
       [](FileOperation operation, const std::string& path) {
         if (path.find("RecentsOperations") != std::string::npos &&
             (operation == FileOperation::Create || operation == FileOperation::Write || operation == FileOperation::Rename))
           throw FileSystemFaults::DiskFull(path);
       },
       false},
      {"the archive's size cannot be read",
       [](FileOperation operation, const std::string& path) {
         if (operation == FileOperation::Query && path.find("kept") != std::string::npos)
           throw FileSystemFaults::AccessDenied(path);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(output);
    fs::create_directories(output);
    // The stored list of the previous case is removed, so an entry found afterwards belongs to
    // this run.
    fs::remove(home / "LocalState" / "RecentsOperations");
    std::vector<std::string> reported;
    platform::async::SetUnhandledErrorHandler(
        [&](std::exception_ptr error) { reported.push_back(platform::MessageOf(error)); });
    auto vm = ShowWithSampleItems();
    vm->SetArchiveFileName("kept");
    // Toasts from earlier cases stay in the record, so the comparison below starts from this
    // position.
    auto toasted = ToastTexts().size();
    {
      platform::storage::ScopedFaultInjector injected(c.fault);
      // The write is tried again after pauses: time passes for them once the archive is there (the
      // retries wait on the pool, where no pumping of this thread reaches them).
      std::atomic<bool> ended{false};
      std::thread passing([&] {
        while (!ended)
          if (fs::exists(output / "kept.zip")) ui.clock->Advance(std::chrono::milliseconds(100));
          else std::this_thread::yield();
      });
      // Its destructor stops and joins the thread on every way out of the block, including an
      // exception; destroying a thread that is still joinable would end the process. It is
      // declared after the injector, so the thread is joined while the fault is still in place.
      struct Join {
        std::atomic<bool>& ended;
        std::thread& thread;
        ~Join() {
          ended = true;
          thread.join();
        }
      } join{ended, passing};
      Wait(vm->StartArchivingAsync());
      // The recent list is written in the background after the message: the fault stays until that
      // write has ended, or a late write would miss it.
      ui.dispatcher->RunUntil(workflow::RecentProvider::Instance().WhenWrittenAsync());
    }
    Pump();
    platform::async::SetUnhandledErrorHandler(nullptr);
    EXPECT_EQ(OutputFiles(), std::vector<std::string>{"kept.zip"});
    EXPECT_FALSE(EntriesOf(output / "kept.zip").empty());
    EXPECT_TRUE(vm->IsNeedShowCompletedMessage());
    auto texts = ToastTexts();
    std::vector<std::string> expected{PackingPageResources::ArchivingCompletedSuccesfullyText()};
    if (!c.listed) expected.push_back(PackingPageResources::RecentListNotSavedText());
    EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<std::ptrdiff_t>(toasted), texts.end()), expected);
    // In both cases the failure is reported to the error handler, even where the toasts mention
    // nothing.
    EXPECT_FALSE(reported.empty());
    auto recent = Recent();
    if (c.listed) {
      ASSERT_FALSE(recent.empty());
      EXPECT_EQ(recent.front()->Name(), "kept.zip");
    } else {
      EXPECT_TRUE(recent.empty());
    }
    EXPECT_EQ(vm->BusyCount(), 0);
    vm->StopArchivingCommand()->Execute({});
  }
}

TEST_F(PackingViewModelTests, AnEngineErrorOrANameTooLongSaysSoAndReturnsThePageToIdle) {
  struct Case {
    const char* name;
    std::function<void(PackingViewModel&)> prepare;
  };
  // A file that has vanished fails while it is read, and a name of 256 bytes fails where the file
  // is created, as 255 bytes is the usual limit for one name. Both end in the same toast.
  const Case cases[] = {
      {"an item deleted before the start", [&](PackingViewModel&) { fs::remove(zero); }},
      {"a name of more than 255 bytes", [](PackingViewModel& vm) { vm.SetArchiveFileName(std::string(256, 'n')); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto toasted = ToastTexts().size();
    // The first case deletes this file, so it is written again before the items are picked.
    WriteFile(zero, "");
    auto vm = ShowWithSampleItems();
    vm->SetArchiveFileName("failing");
    // The preparation runs after the items and the name are set, so the deleted file is already on
    // the list and the long name replaces "failing".
    c.prepare(*vm);
    Wait(vm->StartArchivingAsync());
    auto texts = ToastTexts();
    EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<std::ptrdiff_t>(toasted), texts.end()),
              std::vector<std::string>{PackingPageResources::ArchivingErrorText()});
    EXPECT_TRUE(OutputFiles().empty());
    EXPECT_FALSE(vm->IsPackingNow());
    EXPECT_TRUE(vm->StartArchivingCommand()->CanExecute({}));
    EXPECT_EQ(vm->BusyCount(), 0);
    // Nothing runs: leaving asks nothing.
    auto asked = user.Shown("message").size();
    navigation->GoBack();
    Pump();
    EXPECT_EQ(user.Shown("message").size(), asked);
    EXPECT_EQ(navigation->CurrentSource(), NavigationSource::MainPage);
  }
}

TEST_F(PackingViewModelTests, ClosingMidRunAsksTheLeaveQuestionAndAnExitStopsTheRunLeavingNothing) {
  auto vm = ShowWithSampleItems();
  vm->SetArchiveFileName("closing");
  PackingLatch latch(*bridge);
  vm->StartArchivingCommand()->Execute({});
  Wait(latch.Held());

  // Closing asks what leaving the page asks; No keeps the run going.
  auto closing = workflow::RunningPages::ConfirmCloseAsync();
  Pump();
  ASSERT_EQ(user.PendingCount(), 1u);
  EXPECT_EQ(user.Shown("message").back().Text, MainPageResources::CancelOperationMessage());
  user.Answer({MainPageResources::NoText(), {}});
  // False means that the window must stay open.
  EXPECT_FALSE(Wait(closing));
  EXPECT_TRUE(vm->IsPackingNow());

  // The session ends the process: the run stops as the Stop command stops it and has returned.
  auto ending = workflow::RunningPages::StopAllAsync();
  Pump();
  EXPECT_FALSE(vm->IsPackingNow());
  latch.Open();
  Wait(ending);
  EXPECT_TRUE(vm->CurrentRun().IsCompleted());
  EXPECT_EQ(ToastTexts(), std::vector<std::string>{PackingPageResources::ArchivingCanceledSuccesfullyText()});
  EXPECT_TRUE(OutputFiles().empty());

  // Yes stops the run too; with nothing running, closing asks nothing.
  PackingLatch again(*bridge);
  vm->StartArchivingCommand()->Execute({});
  Wait(again.Held());
  closing = workflow::RunningPages::ConfirmCloseAsync();
  Pump();
  user.Answer({MainPageResources::YesText(), {}});
  EXPECT_TRUE(Wait(closing));
  EXPECT_FALSE(vm->IsPackingNow());
  again.Open();
  Wait(vm->CurrentRun());
  EXPECT_TRUE(OutputFiles().empty());
  auto asked = user.Shown("message").size();
  EXPECT_TRUE(Wait(workflow::RunningPages::ConfirmCloseAsync()));
  // The count is unchanged, so closing was allowed without a question once the run had ended.
  EXPECT_EQ(user.Shown("message").size(), asked);
}

// Leaving the page and closing the application stop a run through the page's stop command, and only
// when it can execute, as on the unpacking page. Packing's stop can always execute: a run is stopped
// whatever it waits for, its password question included, and a finished run's message is closed.
TEST_F(PackingViewModelTests, TheStopIsAlwaysOfferedSoAnExitWhileThePasswordIsAskedEndsTheRunAsTheStopButtonDoes) {
  auto vm = ShowWithSampleItems();
  EXPECT_TRUE(vm->StopArchivingCommand()->CanExecute({}));
  vm->SetIsPasswordNeed(true);
  vm->SetArchiveFileName("asked");
  // No latch is needed here: the open password question holds the run before the engine starts.
  vm->StartArchivingCommand()->Execute({});
  while (user.PendingCount() == 0) Pump();  // the password question is open
  EXPECT_TRUE(vm->IsPackingNow());
  EXPECT_TRUE(vm->StopArchivingCommand()->CanExecute({}));
  // No answer is given to the question. The stop has to end the waiting for it too, or this call
  // would not return.
  Wait(workflow::RunningPages::StopAllAsync());
  EXPECT_FALSE(vm->IsPackingNow());
  EXPECT_TRUE(vm->CurrentRun().IsCompleted());
  EXPECT_TRUE(OutputFiles().empty());
  EXPECT_EQ(vm->BusyCount(), 0);

  vm->SetIsPasswordNeed(false);
  // With the password off, the same page runs to completion, so the stopped question has left
  // nothing behind that blocks a start.
  Wait(vm->StartArchivingAsync());
  ASSERT_TRUE(vm->IsNeedShowCompletedMessage());
  EXPECT_TRUE(vm->StopArchivingCommand()->CanExecute({}));
  vm->StopArchivingCommand()->Execute({});
  EXPECT_FALSE(vm->IsNeedShowCompletedMessage());
  EXPECT_FALSE(vm->IsPackingNow());
}

/// A packing item the engine cannot reach: it has no path on this machine.
class UnreachableItem : public platform::storage::IStorageItem {
 public:
  std::string Name() const override { return "remote"; }
  // The empty path is what makes the run fail; the other members are here because the interface
  // requires them.
  std::string Path() const override { return ""; }
  bool IsOfType(platform::storage::StorageItemTypes) const override { return false; }
  platform::async::Task<> RenameAsync(std::string, platform::storage::NameCollisionOption) override { co_return; }
  platform::async::Task<> DeleteAsync(platform::storage::StorageDeleteOption) override { co_return; }
  platform::async::Task<platform::storage::BasicProperties> GetBasicPropertiesAsync() override {
    co_return platform::storage::BasicProperties{};
  }
};

TEST_F(PackingViewModelTests, AFailureAfterTheFileWasCreatedRemovesItShowsTheErrorAndIsStillReported) {
  std::vector<std::string> reported;
  platform::async::SetUnhandledErrorHandler(
      [&](std::exception_ptr error) { reported.push_back(platform::MessageOf(error)); });
  auto vm = ShowWithSampleItems();
  // The item is pushed straight into the engine's list, past the picker and the shown list,
  // because a picked file would come with a path.
  vm->ArchiveSettings()->ItemsForCompression().push_back(std::make_shared<UnreachableItem>());
  vm->SetArchiveFileName("broken");
  // The command is used instead of the awaitable method, so the error has no caller to go to and
  // must reach the handler set above.
  vm->StartArchivingCommand()->Execute({});
  ASSERT_TRUE(vm->CurrentRun().IsValid());
  WaitEnded(vm->CurrentRun());
  platform::async::SetUnhandledErrorHandler(nullptr);
  EXPECT_TRUE(OutputFiles().empty());
  EXPECT_EQ(ToastTexts(), std::vector<std::string>{PackingPageResources::ArchivingErrorText()});
  // Exactly one report: the error toast does not swallow the failure, and the failure is not
  // reported twice.
  EXPECT_EQ(reported.size(), 1u);
  EXPECT_FALSE(vm->IsPackingNow());
  EXPECT_EQ(vm->BusyCount(), 0);
}

TEST_F(PackingViewModelTests, ProgressShowsTheEntryAndItsPlaceAndIgnoresRatiosAboveOne) {
  auto vm = ShowWithSampleItems();
  vm->SetArchiveFileName("p");
  // The held engine cannot send reports of its own, so the values set by hand below are not
  // overwritten.
  PackingLatch latch(*bridge);
  vm->StartArchivingCommand()->Execute({});
  Wait(latch.Held());
  workflow::ArchiveProgressEventArgs args;
  args.ArchiveProgress.Entry.Name = "a.jpg";
  // The numbers are the total, the current place and the ratio: entry 3 of 10 gives 0.3, and the
  // text names them in the order file, place, total.
  args.ArchiveProgress.EntryProgress = {10, 3, 0.3};
  vm->OnPackingProgressChanged({}, args);
  Pump();
  EXPECT_EQ(vm->CurrentProgress(), 0.3);
  EXPECT_EQ(vm->CurrentPackingFile(),
            workflow::FormatText(PackingPageResources::CurrentPackingFilePattern(), {"a.jpg", "3", "10"}));
  // Place 12 of 10 gives 1.2, which is no valid progress; the shown value stays at 0.3.
  args.ArchiveProgress.EntryProgress = {10, 12, 1.2};
  vm->OnPackingProgressChanged({}, args);
  Pump();
  EXPECT_EQ(vm->CurrentProgress(), 0.3);
  latch.Open();
  Wait(vm->CurrentRun());
}

TEST_F(PackingViewModelTests, EnterStartsPackingOnlyWithItemsAndWhenIdle) {
  auto vm = Show();
  platform::ui::KeyRoutedEventArgs enter(nullptr, platform::ui::VirtualKey::Enter);
  // The key is raised on the window's content and not on a button, so the page itself has to
  // listen for it. Without items it neither starts a run nor complains.
  ui.window->Content()->RaiseKeyDown(enter);
  Pump();
  EXPECT_TRUE(user.Shown("message").empty());
  EXPECT_FALSE(vm->CurrentRun().IsValid());
  picker->Answer({zero});
  Wait(vm->AddFilesAsync());
  ui.window->Content()->RaiseKeyDown(enter);
  Pump();
  // The task is valid once a run has been started, so this shows that the key did start one before
  // it is awaited.
  ASSERT_TRUE(vm->CurrentRun().IsValid());
  Wait(vm->CurrentRun());
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{"zero.zip"});
}

}  // namespace
}  // namespace tarvolin::testing
