/*
 * Drives the unpacking page's view model from opening an archive to its last message, with real
 * archives made by command-line tools in the test's own folder. The usual path is Open, which
 * navigates and initialises the page, then UnpackAsync, then a look at the files on disk, the
 * toasts, the recorded dialogs and the recent list. Tests that act in the middle of a run put an
 * EngineLatch on the bridge's progress event, which holds the engine in its own report while the
 * test pumps the UI thread. Settings, fault hooks and the scripted user are shared state, so hooks
 * are cleared again and answers are scripted before the step that needs them.
 */
#include "workflow/viewmodels/UnpackingViewModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <map>
#include <mutex>

#include "foundation/application/IApplicationInfo.h"
#include "foundation/extensions/ByteSize.h"
#include "platform/archive/VolumeSet.h"
#include "platform/archive/EngineWorker.h"
#include "platform/archive/detail/FileSystemSeam.h"
#include "platform/storage/AppDataPaths.h"
#include "platform/storage/FileSystemFaults.h"
#include "platform/storage/InProgressFolder.h"
#include "platform/storage/SharedFile.h"
#include "platform/ui/InputEventArgs.h"
#include "tests/platform/storage/StorageTestSupport.h"
#include "tests/support/system/RecordingLauncher.h"
#include "tests/workflow/viewmodels/ViewModelFixture.h"
#include "workflow/providers/DefaultSettingsProvider.h"
#include "workflow/providers/RecentProvider.h"
#include "workflow/resources/CommonResources.h"
#include "workflow/resources/MainPageResources.h"
#include "workflow/resources/PackingPageResources.h"
#include "workflow/resources/UnpackingPageResources.h"
#include "workflow/viewmodels/LocalDateText.h"

namespace tarvolin::testing {
namespace {

namespace fs = std::filesystem;
using platform::ui::ListViewSelectionMode;
using workflow::Directory;
using workflow::IFile;
using workflow::MainPageResources;
using workflow::NavigationSource;
using workflow::PackingPageResources;
using workflow::UnpackingPageResources;
using workflow::UnpackingViewModel;

/// relative path -> content ("<dir>" for folders) of everything below `root`.

int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

/// The answer a password request got (it must have one).
std::string AnswerOf(const workflow::PasswordEventArgs& args) {
  // EXPECT_TRUE records a failure but does not stop, and Get follows at once, so call this only
  // when the request should be settled already.
  auto answer = args.PasswordTaskSource.GetTask();
  EXPECT_TRUE(answer.IsCompleted());
  return answer.Get();
}

/// Raises a password request on the bridge as the engine would.
void RaisePassword(workflow::ITarvolinProvider& bridge, const workflow::PasswordEventArgs& args) {
  bridge.ArchivePassword().Invoke(std::any{}, args);
}

/// Holds the engine inside each progress report until the test releases the reports held so far, so
/// a test can act mid-run. Waiting is on the engine's own reports, never on time.
class EngineLatch {
 public:
  // The packing flag picks which of the bridge's two progress events is held; the unpacking tests
  // leave it false. Reading an archive raises a third event, which goes through the other
  // constructor.
  explicit EngineLatch(workflow::ITarvolinProvider& bridge, bool packing = false)
      : EngineLatch(packing ? bridge.PackingProgressChanged() : bridge.ArchiveProgress()) {}
  /// Holds the engine in the reports of `progress` (the bridge's reading progress, for one).
  explicit EngineLatch(workflow::ArchiveProgressEvent& progress) {
    // Runs on the thread that raises the event and blocks it there. The UI thread must stay free
    // to pump and to call Release, so the event must not be raised on the thread that runs the
    // test.
    auto hold = [this](const std::any&, const workflow::ArchiveProgressEventArgs&) {
      std::unique_lock lock(mutex_);
      if (open_) return;
      // Noted before the wait, so that a Release frees just the reports held at that moment.
      // Example: the first report notes 0 and sleeps, Release makes the number 1 and the first
      // report leaves, and the second report notes 1 and sleeps until the number is 2.
      auto generation = generation_;
      ++reports_;
      // Waiters are told before this report goes to sleep, because the test calls Release only
      // after it has learned that the report is held. The iterator is taken from erase, as the
      // erased one is no longer valid.
      for (auto it = waiters_.begin(); it != waiters_.end();) {
        if (reports_ >= it->first) {
          it->second.TrySetResult();
          it = waiters_.erase(it);
        } else {
          ++it;
        }
      }
      // The wait gives up mutex_ while it sleeps, which is what lets Held, Release and Open take
      // it from the test's thread. The predicate is tested again at each wake-up, so a spurious
      // one changes nothing.
      changed_.wait(lock, [&] { return open_ || generation_ != generation; });
    };
    // The handler captures this, so the latch has to take it off the event before its own members
    // go; release_ is kept for that.
    release_ = workflow::AddBridgeHandler(progress, hold);
  }
  ~EngineLatch() {
    // Opening comes first so that no report is left asleep in the handler. Tests use this too:
    // they end the latch's scope and then wait for a reading or a run that could not finish while
    // held.
    Open();
    release_();
  }
  /// Completes once the engine has been held `count` times in all (the test pumps meanwhile).
  platform::async::Task<> Held(int count = 1) {
    // The count is compared and the waiter stored under one lock, so a report cannot arrive
    // between the two and leave the waiter forgotten. The count runs over the latch's whole life:
    // after Held() and a Release, the next report is Held(2), not Held() again, which would be
    // complete at once.
    std::lock_guard lock(mutex_);
    platform::async::TaskCompletionSource<> source;
    if (reports_ >= count) source.TrySetResult();
    else waiters_.emplace_back(count, source);
    return source.GetTask();
  }
  /// Lets the reports held now go on; later ones are held again.
  void Release() {
    std::lock_guard lock(mutex_);
    // A Release that finds no report held is not saved up: the next report notes the new number
    // and is held as usual.
    ++generation_;
    changed_.notify_all();
  }
  /// Holds nothing any more.
  void Open() {
    std::lock_guard lock(mutex_);
    // Never set back to false. Use it when a run must go to its end through a number of reports
    // the test does not know; Release lets it go only as far as the next report.
    open_ = true;
    changed_.notify_all();
  }

 private:
  workflow::BridgeUnsubscribe release_;
  std::mutex mutex_;
  std::condition_variable changed_;
  // The number of reports held so far. It only grows, and reports that pass after Open are not
  // counted.
  int reports_ = 0;
  int generation_ = 0;
  // Each waiter is a count to reach and the task source to complete then. Like the two counters
  // and open_, it is touched only with mutex_ held once the handler is on the event.
  std::vector<std::pair<int, platform::async::TaskCompletionSource<>>> waiters_;
  bool open_ = false;
};

class UnpackingViewModelTests : public ViewModelFixture {
 protected:
  UnpackingViewModelTests() {
    home = TestHome();
    tree = home / "tree";
    // The sample tree is small but holds the cases that tend to go wrong: a file two folders deep,
    // a folder with nothing in it, a file of zero bytes and a name that is not ASCII. Tests
    // compare against these exact contents, so a change here changes their expected lists.
    WriteFile(tree / "docs" / "readme.txt", "read me\n");
    WriteFile(tree / "docs" / "deep" / "inner.txt", "inner\n");
    fs::create_directories(tree / "docs" / "empty");
    WriteFile(tree / "zero.bin", "");
    WriteFile(tree / "Ünïcødé 日本.txt", "non-ascii\n");
    output = home / "out";
    fs::create_directories(output);
    // The page takes its output folder from this setting. The provider is a single shared
    // instance, so the fixture sets it for each test instead of relying on what an earlier one
    // left there.
    workflow::DefaultSettingsProvider::Instance().SetSavedFolder(
        platform::storage::StorageFolder::GetFolderFromPathAsync(output.string()).Get());
  }

  /// A zip of the sample tree made by the zip tool, with a password when one is given.
  fs::path Zip(const std::string& name, const std::string& password = {}) {
    auto path = home / name;
    // Changing into the tree first makes the stored names relative, such as docs/readme.txt. The
    // paths and the password stand in single quotes for the shell, so they must not contain one.
    // Calling it again with the same name updates the archive that is already there.
    std::string command = "cd '" + tree.string() + "' && zip -r " + (password.empty() ? "" : "-P '" + password + "' ") +
                          "'" + path.string() + "' docs zero.bin 'Ünïcødé 日本.txt'";
    EXPECT_EQ(Shell(command), 0) << command;
    return path;
  }

  /// A 7z of part of the sample tree made by the 7-Zip tool with AES encryption, of the names too when
  /// `names` is set; the engine can read neither.
  fs::path Encrypted7z(const std::string& name, bool names) {
    auto path = home / name;
    // The -mhe switch encrypts the archive's headers, where the names are. With it off the archive
    // can be listed and the trouble starts at unpacking; with it on the opening itself fails. The
    // two tests that use this depend on that difference.
    std::string command = "cd '" + tree.string() + "' && 7zz a -p's3cret' -mhe=" + (names ? "on" : "off") + " '" +
                          path.string() + "' docs zero.bin";
    EXPECT_EQ(Shell(command), 0) << command;
    return path;
  }

  /// Opens the page on `items` and waits until the view model has opened them.
  std::shared_ptr<UnpackingViewModel> Open(std::vector<fs::path> items, bool autoUnpack = false) {
    // The navigation has to come first, since the view model reads its archive paths from the
    // page's parameters while it initialises. The Pump at the end runs what is still queued on the
    // UI thread. A refused archive still gives a view model back, with a null RootFolder, and with
    // autoUnpack the run may still be going on when this returns.
    NavigateTo(NavigationSource::UnpackingPage, std::move(items), autoUnpack);
    auto vm = std::make_shared<UnpackingViewModel>();
    Wait(vm->InitializeViewModelAsync());
    Pump();
    return vm;
  }

  static std::vector<std::string> Names(const UnpackingViewModel::FileList& list) {
    // The list's own order is kept, so this serves for checks of sorting as well as of contents.
    std::vector<std::string> names;
    for (const auto& item : list) names.push_back(item->Name());
    return names;
  }
  static std::shared_ptr<IFile> Find(const UnpackingViewModel::FileList& list, const std::string& name) {
    // Names must match exactly. The result is null when none does, and callers hand it straight to
    // a command or the selection, so ask for names the sample archive has at that level.
    for (const auto& item : list)
      if (item->Name() == name) return item;
    return nullptr;
  }
  std::vector<fs::path> SubFolders() const {
    std::vector<fs::path> folders;
    // Takes each direct entry of the output folder, files included, so an empty result means that
    // nothing at all was left there. A directory iterator gives no fixed order, hence the sort.
    for (const auto& e : fs::directory_iterator(output)) folders.push_back(e.path());
    std::sort(folders.begin(), folders.end());
    return folders;
  }
  std::string SubFolderName() const {
    auto info = foundation::Factory::CommonFactory().GetInstance<foundation::application::IApplicationInfo>();
    // The time comes from the test's clock, the same one for the run and for this text. The two
    // names agree as long as that clock shows the same second, so this may be called before a run
    // or after it.
    return info->ApplicationInternalName() + " " +
           workflow::LocalDateText::Format(ui.clock->UtcNow(), "dd.MMM.yyyy HH-mm-ss");
  }
  std::vector<std::shared_ptr<workflow::Operation>> Recent() { return StoredRecent(); }
  /// A page that went leaves no handler on the shared bridge: a later password request asks nobody.
  void ExpectNoPasswordQuestionAnyMore() {
    // Compares the count before and after, because the test may have shown password dialogs of its
    // own earlier.
    auto before = user.Shown("password").size();
    workflow::PasswordEventArgs args;
    RaisePassword(*bridge, args);
    Pump();
    EXPECT_EQ(user.Shown("password").size(), before);
  }
  /// The message of a run stopped after `files` files, which stay in `folder`.
  static std::string StoppedText(std::size_t files, const fs::path& folder) {
    return workflow::FormatText(UnpackingPageResources::UnpackingStoppedPattern(), {std::to_string(files), folder.string()});
  }
  static std::size_t FilesBelow(const fs::path& folder) {
    std::size_t files = 0;
    // Folders are left out, because the message of a stopped run counts files.
    for (const auto& e : fs::recursive_directory_iterator(folder)) files += e.is_regular_file() ? 1 : 0;
    return files;
  }
  void PressEnter(std::uint32_t repeat = 0) {
    platform::ui::KeyRoutedEventArgs args(nullptr, platform::ui::VirtualKey::Enter);
    // Zero stands for a fresh press of the key; one or more stands for the repeats of a key held
    // down, which the page ignores.
    args.KeyStatus.RepeatCount = repeat;
    ui.window->Content()->RaiseKeyDown(args);
    Pump();
  }

  // The archives, the tree they are made from and the output folder lie side by side in home, so
  // an archive never packs itself and the output never holds anything but what a run or a test put
  // there.
  fs::path home;
  fs::path tree;
  fs::path output;
};

TEST_F(UnpackingViewModelTests, OpensTheArchiveShowsItsRootAndBrowsesItsFolders) {
  auto vm = Open({Zip("sample.zip")});
  ASSERT_NE(vm->RootFolder(), nullptr);
  EXPECT_EQ(vm->CurrentDirectoryPath(), "sample.zip");
  EXPECT_EQ(vm->CurrentDirectorySnappedPath(), "sample.zip");
  EXPECT_EQ(Names(*vm->Files()), (std::vector<std::string>{"docs", "Ünïcødé 日本.txt", "zero.bin"}));
  EXPECT_EQ(vm->SavedFolderPath(), output.string());
  EXPECT_TRUE(vm->IsSettingsVisible());
  EXPECT_FALSE(vm->IsCanGoUp());
  EXPECT_EQ(vm->SelectedFiles()->Size(), 0u);  // the select-all of the start does not stay outside selection mode

  vm->ItemTappedCommand()->Execute(Find(*vm->Files(), "zero.bin"));  // a file: nothing
  EXPECT_EQ(vm->CurrentDirectoryPath(), "sample.zip");
  vm->ItemTappedCommand()->Execute(Find(*vm->Files(), "docs"));
  EXPECT_EQ(vm->CurrentDirectoryPath(), "sample.zip/docs");
  EXPECT_EQ(vm->CurrentDirectorySnappedPath(), "/docs");
  EXPECT_TRUE(vm->IsCanGoUp());
  auto names = Names(*vm->Files());
  // Accepts either sub-folder in first place; what counts here is that folders come before the
  // file.
  EXPECT_EQ(names.front() == "deep" || names.front() == "empty", true);
  EXPECT_EQ(names.back(), "readme.txt");
  vm->ItemTappedCommand()->Execute(Find(*vm->Files(), "deep"));
  // From the second level on, the folders between the archive and the current one become dots:
  // sample.zip/docs/deep reads sample.zip/.../deep. The snapped path drops the archive's name as
  // well, except at the root, where the name is all there is.
  EXPECT_EQ(vm->CurrentDirectoryPath(), "sample.zip/.../deep");
  EXPECT_EQ(vm->CurrentDirectorySnappedPath(), "/.../deep");

  // Two steps lead from deep to docs and from docs to the root. The third one below finds no
  // parent and must leave the list as it is.
  vm->GoUpCommand()->Execute({});
  vm->GoUpCommand()->Execute({});
  EXPECT_EQ(vm->CurrentDirectoryPath(), "sample.zip");
  EXPECT_EQ(vm->CurrentDirectorySnappedPath(), "sample.zip");
  vm->GoUpCommand()->Execute({});  // at the root: nothing
  EXPECT_EQ(Names(*vm->Files()).size(), 3u);
}

TEST_F(UnpackingViewModelTests, TheListShowsFoldersFirstThenFilesInNaturalNameOrderWhileTheTreeKeepsArchiveOrder) {
  auto mixed = home / "mixed";
  for (const char* name : {"f10.txt", "B.txt", "f2.txt", "a.txt", "f01.txt"}) WriteFile(mixed / name, "x");
  WriteFile(mixed / "sub" / "in.txt", "x");
  WriteFile(mixed / "Alpha" / "in.txt", "x");
  auto path = home / "mixed.zip";
  // The archive lists its entries in the order given here.
  ASSERT_EQ(Shell("cd '" + mixed.string() + "' && zip -qr '" + path.string() + "' f10.txt sub B.txt f2.txt Alpha a.txt f01.txt"), 0);
  auto vm = Open({path});
  ASSERT_NE(vm->RootFolder(), nullptr);
  // Runs of digits compare as numbers and letters without regard to case: f01, f2, f10 count as 1,
  // 2, 10, where a plain comparison would put f10 before f2, and a.txt comes before B.txt although
  // a capital B has the smaller code.
  EXPECT_EQ(Names(*vm->Files()),
            (std::vector<std::string>{"Alpha", "sub", "a.txt", "B.txt", "f01.txt", "f2.txt", "f10.txt"}));
  std::vector<std::string> tree;
  for (const auto& file : vm->RootFolder()->Files()) tree.push_back(file->Name());
  // The root's Files() holds files only, so sub and Alpha are missing here. Sorting must work on
  // the list that is shown and leave this order alone.
  EXPECT_EQ(tree, (std::vector<std::string>{"f10.txt", "B.txt", "f2.txt", "a.txt", "f01.txt"}));
}

TEST_F(UnpackingViewModelTests, SelectionModeDecidesWhatTapsAndTheSelectionDo) {
  auto vm = Open({Zip("sample.zip")});
  // The same command switches selection mode on here and off again further down.
  vm->SelectCommand()->Execute({});
  EXPECT_EQ(vm->SelectionMode(), ListViewSelectionMode::Multiple);
  EXPECT_TRUE(vm->IsCanSelectAll());
  EXPECT_FALSE(vm->IsCanClearSelection()) << "one Ctrl+A button at a time";
  vm->ItemTappedCommand()->Execute(Find(*vm->Files(), "docs"));  // no browsing while selecting
  EXPECT_EQ(vm->CurrentDirectoryPath(), "sample.zip");

  // Selected one by one (Space on each entry), the select-all button follows: its command says
  // when its answer changed.
  int announced = 0;
  vm->SelectAllCommand()->CanExecuteChanged().Add([&](const std::any&, const platform::EventArgs&) { ++announced; });
  // Goes through the selection list itself instead of the select-all command, as a list control
  // does. The buttons must therefore follow the list's changes and not only their own commands.
  for (const auto& item : *vm->Files()) vm->SelectedFiles()->Append(item);
  Pump();
  EXPECT_FALSE(vm->IsCanSelectAll());
  EXPECT_FALSE(vm->SelectAllCommand()->CanExecute({}));
  // Asks for at least one announcement and not for an exact number, since several appends may
  // share one.
  EXPECT_GT(announced, 0);
  EXPECT_TRUE(vm->IsCanClearSelection()) << "everything selected: Ctrl+A now clears";
  EXPECT_TRUE(vm->ClearSelectionCommand()->CanExecute({}));
  vm->ClearSelectionCommand()->Execute({});
  EXPECT_EQ(vm->SelectedFiles()->Size(), 0u);
  EXPECT_TRUE(vm->IsCanSelectAll());

  vm->SelectCommand()->Execute({});
  EXPECT_EQ(vm->SelectionMode(), ListViewSelectionMode::None);
  EXPECT_FALSE(vm->IsCanSelectAll());
  EXPECT_FALSE(vm->IsCanClearSelection());
  vm->SelectedFiles()->Append(vm->Files()->Items().front());  // outside selection mode nothing stays
  // The entry is taken out by work on the UI thread, so the size is checked only after that has
  // run.
  Pump();
  EXPECT_EQ(vm->SelectedFiles()->Size(), 0u);
}

TEST_F(UnpackingViewModelTests, ExtractsTheSelectionOrEverythingIntoANewDatedSubFolder) {
  struct Case {
    const char* name;
    std::vector<std::string> select;  // names at the root; "docs/readme.txt" selects inside docs
    std::map<std::string, std::string> expected;
  };
  const std::map<std::string, std::string> everything{
      {"docs", "<dir>"},          {"docs/deep", "<dir>"},  {"docs/deep/inner.txt", "inner\n"},
      {"docs/empty", "<dir>"},    {"docs/readme.txt", "read me\n"},
      {"zero.bin", ""},           {"Ünïcødé 日本.txt", "non-ascii\n"}};
  const Case cases[] = {
      {"one file", {"zero.bin"}, {{"zero.bin", ""}}},
      {"one folder subtree",
       {"docs/deep"},
       {{"docs", "<dir>"}, {"docs/deep", "<dir>"}, {"docs/deep/inner.txt", "inner\n"}}},
      {"everything", {}, everything},
  };
  auto archive = Zip("sample.zip");
  for (const auto& c : cases) {
    // With an empty output folder the dated name is free for each case. Otherwise the second case,
    // in the same second of the test's clock, would get a numbered name and SubFolders would list
    // more than one entry.
    fs::remove_all(output);
    fs::create_directories(output);
    auto vm = Open({archive});
    // An empty list leaves selection mode off, which is how the page is asked for the whole
    // archive.
    if (!c.select.empty()) {
      vm->SelectCommand()->Execute({});
      for (const auto& name : c.select) {
        auto slash = name.find('/');
        if (slash == std::string::npos) {
          vm->SelectedFiles()->Append(Find(*vm->Files(), name));
        } else {
          // Only the folders inside docs are searched, so a name with a slash has to be a folder.
          // For "docs/deep" the slash is at 4, which gives "docs" to find and "deep" to compare.
          auto docs = std::dynamic_pointer_cast<Directory>(Find(*vm->Files(), name.substr(0, slash)));
          for (const auto& d : docs->Directories())
            if (d->Name() == name.substr(slash + 1)) vm->SelectedFiles()->Append(d);
        }
      }
    }
    auto expectedName = SubFolderName();
    vm->UnpackCommand()->Execute({});
    // The command returns while its run is still going, so these two checks see the page in
    // mid-run. CurrentRun is the task to wait on afterwards.
    EXPECT_TRUE(vm->IsUnpackingNow()) << c.name;
    EXPECT_FALSE(vm->UnpackCommand()->CanExecute({}));
    Wait(vm->CurrentRun());
    auto folders = SubFolders();
    ASSERT_EQ(folders.size(), 1u) << c.name;
    EXPECT_EQ(folders[0].filename().string(), expectedName);
    // A chosen sub-folder keeps its place in the tree: docs/deep comes out below docs, while its
    // neighbours readme.txt and empty do not come out at all.
    EXPECT_EQ(TreeContents(folders[0]), c.expected) << c.name;
    EXPECT_TRUE(vm->IsUnpackingNow());  // the completion message is showing
    EXPECT_TRUE(vm->IsNeedShowCompletedMessage());
    EXPECT_EQ(vm->Progress(), 1.0);
    // After a finished run the stop command has nothing to cancel: it puts the completion message
    // away and brings the flag and the progress back to their idle values.
    vm->StopCommand()->Execute({});
    EXPECT_FALSE(vm->IsUnpackingNow());
    EXPECT_FALSE(vm->IsNeedShowCompletedMessage());
    EXPECT_EQ(vm->Progress(), 0.0);
  }
}

TEST_F(UnpackingViewModelTests, ASuccessReachesTheToastClipboardCompletionMessageAndRecentList) {
  auto archive = Zip("report.zip");
  auto vm = Open({archive});
  Wait(vm->UnpackAsync());
  // Using at(0) throws when the run made no folder, which ends the test with a clear failure.
  auto folder = SubFolders().at(0);

  ASSERT_EQ(toasts.Toasts().size(), 1u);
  EXPECT_EQ(toasts.Toasts()[0]->Text(0), UnpackingPageResources::UnpackingCompletedSuccesfullyText());
  EXPECT_EQ(toasts.Toasts()[0]->Text(1), workflow::CommonResources::ClickToOpenFolderLabel());
  EXPECT_EQ(ClipboardTexts(), std::vector<std::string>{folder.string()});
  EXPECT_EQ(vm->CompletedMessageTitle(),
            workflow::FormatText(UnpackingPageResources::CompletedMessageTitlePattern(), {folder.string()}));
  EXPECT_EQ(vm->CompletedMessageText(), workflow::CommonResources::EnterToOpenFolderLabel());

  auto recent = Recent();
  ASSERT_EQ(recent.size(), 1u);
  EXPECT_EQ(recent[0]->Name(), "report.zip");
  EXPECT_EQ(recent[0]->Path(), folder.string());
  EXPECT_EQ(recent[0]->Type(), workflow::OperationType::Unpack);
  EXPECT_EQ(recent[0]->Size(), foundation::FormatByteSize(std::filesystem::file_size(archive)))
      << "a small archive's own size, not \"0 MB\"";
  // The entry leads two ways: its Path is the folder the files went to, while its token leads back
  // to the archive through the access list.
  auto list = platform::storage::StorageApplicationPermissions::FutureAccessList();
  EXPECT_EQ(list->GetFileAsync(recent[0]->FileToken()).Get()->Path(), archive.string());
  // The list is on disk: what a later start reads.

  // Enter no longer starts a run on this page.
  vm->StopCommand()->Execute({});
  PressEnter();
  EXPECT_FALSE(vm->IsUnpackingNow());
}

TEST_F(UnpackingViewModelTests, UnsafeEntriesAreSkippedAndTheCompletionMessageSaysHowMany) {
  // Two links that lead out of any destination, stored as links (-y): the rest is unpacked.
  fs::create_symlink("../../../../escape", tree / "out-link");
  fs::create_symlink("/etc/passwd", tree / "absolute-link");
  auto archive = home / "links.zip";
  ASSERT_EQ(Shell("cd '" + tree.string() + "' && zip -ry '" + archive.string() + "' docs out-link absolute-link"), 0);
  auto vm = Open({archive});
  Wait(vm->UnpackAsync());
  auto folder = SubFolders().at(0);
  EXPECT_EQ(ReadFile(folder / "docs" / "readme.txt"), "read me\n");
  // The check is made on the link itself. A plain exists follows links, so it would be true for a
  // link to /etc/passwd and false for a dangling one, whether or not the link had been written.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "out-link")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "absolute-link")));
  // Skipped links do not turn the run into a failure: the toast is the usual one, and the count of
  // 2 stands on a line of its own in the page's message.
  EXPECT_EQ(ToastTexts().back(), UnpackingPageResources::UnpackingCompletedSuccesfullyText());
  EXPECT_EQ(vm->CompletedMessageText(),
            workflow::CommonResources::EnterToOpenFolderLabel() + "\n" +
                workflow::FormatText(UnpackingPageResources::SkippedEntriesPattern(), {"2"}));
}

// A run that writes nothing into the folder it made takes the folder away again; one that wrote
// anything keeps it, and neither leaves a record behind for the next start.
TEST_F(UnpackingViewModelTests, ARunThatWroteNothingLeavesNoEmptyFolderBehind) {
  fs::create_symlink("/etc/passwd", tree / "absolute-link");
  auto archive = home / "only-links.zip";
  // The link is the archive's only entry, so the run skips everything it finds and still counts as
  // completed.
  ASSERT_EQ(Shell("cd '" + tree.string() + "' && zip -ry '" + archive.string() + "' absolute-link"), 0);
  auto vm = Open({archive});
  Wait(vm->UnpackAsync());
  EXPECT_TRUE(SubFolders().empty());
  EXPECT_EQ(vm->CompletedMessageText(),
            workflow::CommonResources::EnterToOpenFolderLabel() + "\n" +
                workflow::FormatText(UnpackingPageResources::SkippedEntriesPattern(), {"1"}));
  vm->StopCommand()->Execute({});

  auto kept = Open({Zip("sample.zip")});
  Wait(kept->UnpackAsync());
  EXPECT_EQ(SubFolders().size(), 1u);
  // Sweep is what clears up after runs that never finished. It must find 0 folders to remove, and
  // the check after it shows that a folder kept on purpose survives.
  EXPECT_EQ(platform::storage::InProgressFolder::Sweep(), 0u);
  EXPECT_EQ(SubFolders().size(), 1u);
}

TEST_F(UnpackingViewModelTests, WithoutANewFolderNothingThereIsReplacedAndTheMessageSaysWhereTheRenamedWent) {
  auto archive = Zip("sample.zip");
  // Two of the archive's files meet a file of the same name in the output folder, one of them a
  // level down, and the other entries meet nothing.
  WriteFile(output / "docs" / "readme.txt", "edited by the person");
  WriteFile(output / "zero.bin", "the person's own");
  auto vm = Open({archive});
  vm->SetIsUnpackToSubFolder(false);
  Wait(vm->UnpackAsync());
  EXPECT_EQ(ReadFile(output / "docs" / "readme.txt"), "edited by the person");
  EXPECT_EQ(ReadFile(output / "zero.bin"), "the person's own");
  // The number goes before the extension, readme (2).txt, so the file keeps its type. An entry
  // without a rival, such as inner.txt, keeps its name.
  EXPECT_EQ(ReadFile(output / "docs" / "readme (2).txt"), "read me\n");
  EXPECT_EQ(ReadFile(output / "zero (2).bin"), "");
  EXPECT_EQ(ReadFile(output / "docs" / "deep" / "inner.txt"), "inner\n");
  // With two files renamed the message gives the count and the path of one of them as an example.
  EXPECT_EQ(vm->CompletedMessageText(),
            workflow::CommonResources::EnterToOpenFolderLabel() + "\n" +
                workflow::FormatText(UnpackingPageResources::RenamedEntriesPattern(),
                                     {"2", (output / "docs" / "readme (2).txt").string()}));
}

TEST_F(UnpackingViewModelTests, TheCompletionMessageCountsInTheRightNumberAndGivesATooLongPathItsOwnReason) {
  // One entry renamed beside the person's file, one link leading out, one name longer than Linux allows.
  fs::create_symlink("/etc/passwd", tree / "absolute-link");
  // Linux allows 255 bytes for one name, so 300 is too long in any folder.
  const std::string longName(300, 'n');
  auto archive = home / "counts.tar";
  // The transform renames zero.bin to the long name only inside the archive, as no such file could
  // be made on disk to be packed.
  ASSERT_EQ(Shell("cd '" + tree.string() + "' && tar cf '" + archive.string() + "' --transform 's|^zero.bin$|" + longName +
                  "|' docs/readme.txt absolute-link zero.bin"),
            0);
  WriteFile(output / "docs" / "readme.txt", "the person's own");
  auto vm = Open({archive});
  // The name too long for Linux is not in the tree, and the page said so when it opened the archive: the
  // run asks nothing more about it.
  auto toasts = ToastTexts();
  // Looks for the text anywhere among the toasts, as the order in which they come is not the point
  // here.
  EXPECT_NE(std::find(toasts.begin(), toasts.end(), UnpackingPageResources::UnlistedEntryText()), toasts.end());
  vm->SetIsUnpackToSubFolder(false);
  Wait(vm->UnpackAsync());
  EXPECT_TRUE(user.Shown("message").empty());
  EXPECT_EQ(ReadFile(output / "docs" / "readme (2).txt"), "read me\n");
  EXPECT_EQ(ToastTexts().back(), UnpackingPageResources::UnpackingCompletedSuccesfullyText());
  // The lines follow a fixed order: skipped, too long, renamed. With a single renamed file the
  // text is the singular one, which names the path and gives no count.
  EXPECT_EQ(vm->CompletedMessageText(),
            workflow::CommonResources::EnterToOpenFolderLabel() + "\n" +
                workflow::FormatText(UnpackingPageResources::SkippedEntriesPattern(), {"1"}) + "\n" +
                workflow::FormatText(UnpackingPageResources::TooLongEntriesPattern(), {"1"}) + "\n" +
                workflow::FormatText(UnpackingPageResources::RenamedEntryPattern(),
                                     {(output / "docs" / "readme (2).txt").string()}));
}

TEST_F(UnpackingViewModelTests, TheCompletionMessageNeverWaitsForAStoreLockAHungInstanceHolds) {
  auto archive = Zip("report.zip");
  auto vm = Open({archive});
  // Far longer than the test may take: a completion that waited for a lock would show.
  platform::storage::SharedFileLock::SetWaitForTesting(std::chrono::minutes(5));
  {
    auto settings = platform::storage::AppDataPaths::SettingsFolder();
    // Three stores are held: the recent list, the access list and the settings. The locks last
    // until the end of this block, so the run and the checks inside it all happen while they are
    // held.
    tarvolin::testing::HeldStoreLock recents(platform::storage::AppDataPaths::LocalFolder() /
                                             workflow::RecentProvider::RecentsOperationsKey);
    tarvolin::testing::HeldStoreLock accessList(settings / "FutureAccessList.json");
    tarvolin::testing::HeldStoreLock settingsFile(settings / "settings.json");
    auto started = std::chrono::steady_clock::now();
    Wait(vm->UnpackAsync());
    // The limit of one minute lies far from both outcomes: a run takes moments, and one that
    // waited for a lock would take up to five minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::minutes(1));
    EXPECT_TRUE(vm->IsNeedShowCompletedMessage());
    auto live = ui.dispatcher->RunUntil(workflow::RecentProvider::Instance().GetRecentsOperationAsync());
    ASSERT_EQ(live->size(), 1u);  // the start page's list has it already
  }
  // The hung instance let go: the bookkeeping finishes in the background.
  auto recent = Recent();
  // The setting is static, so the five minutes must not stay in force for the tests that follow.
  platform::storage::SharedFileLock::SetWaitForTesting(std::chrono::milliseconds(0));
  ASSERT_EQ(recent.size(), 1u);
  EXPECT_EQ(recent[0]->Name(), "report.zip");
  EXPECT_TRUE(toasts.Toasts().size() == 1u) << "no failure was said";
}

TEST_F(UnpackingViewModelTests, TwoRunsInTheSameSecondGetTwoSubFoldersAndEachIsReportedAsCreated) {
  auto vm = Open({Zip("twice.zip")});
  Wait(vm->UnpackAsync());
  // Puts the first run's completion message away, so that the page is idle when the second run
  // starts.
  vm->StopCommand()->Execute({});
  Wait(vm->UnpackAsync());
  auto folders = SubFolders();
  ASSERT_EQ(folders.size(), 2u);
  auto first = output / SubFolderName();
  // Picks the folder that is not the first, whichever way the two names sort.
  auto second = folders[0] == first ? folders[1] : folders[0];
  EXPECT_TRUE(fs::exists(first));
  // A free name of the platform's making: the dated name numbered at its end (a folder has no
  // extension to keep, whatever dots the date puts in it).
  EXPECT_EQ(second.filename().string(), first.filename().string() + " (2)");
  EXPECT_EQ(ClipboardTexts(), (std::vector<std::string>{first.string(), second.string()}));
  auto recent = Recent();
  ASSERT_EQ(recent.size(), 2u);
  // The recent list has the newest entry first, while the clipboard texts above are in the order
  // of the runs.
  EXPECT_EQ(recent[0]->Path(), second.string());
  EXPECT_EQ(recent[1]->Path(), first.string());
  EXPECT_EQ(TreeContents(first), TreeContents(second));
}

TEST_F(UnpackingViewModelTests, AWrongPasswordIsAskedAgainWithTheWrongPasswordTextsThenTheRightOneExtracts) {
  auto vm = Open({Zip("locked.zip", "s3cret")});
  // Answers are used in the order they are scripted: the first question gets the wrong password
  // and the second the right one.
  user.Script({UnpackingPageResources::OKLabel(), "wrong"});
  user.Script({UnpackingPageResources::OKLabel(), "s3cret"});
  // A repeated question may belong to a later run than the one started here. The loop that follows
  // reads CurrentRun anew each time and goes on until that run has completed and the busy count is
  // back at 0.
  Wait(vm->UnpackAsync());
  while (vm->BusyCount() > 0 || !vm->CurrentRun().IsCompleted()) Wait(vm->CurrentRun());

  auto asked = user.Shown("password");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].Title, UnpackingPageResources::PasswordMessageTitle());
  EXPECT_EQ(asked[0].Text, UnpackingPageResources::PasswordMessageText());
  EXPECT_EQ(asked[0].Buttons, (std::vector<std::string>{UnpackingPageResources::OKLabel(), MainPageResources::CancelText()}));
  // The second question has its own title and text, so the person learns that the first password
  // was wrong and is not simply asked twice.
  EXPECT_EQ(asked[1].Title, UnpackingPageResources::WrongPasswordMessageTitle());
  EXPECT_EQ(asked[1].Text, UnpackingPageResources::WrongPasswordMessageText());
  auto folders = SubFolders();
  ASSERT_EQ(folders.size(), 1u);  // the failed attempt's folder is gone
  EXPECT_EQ(TreeContents(folders[0]).at("docs/readme.txt"), "read me\n");
  // The one toast is that of the success; the failed attempt is told by the second question alone.
  EXPECT_EQ(ToastTexts(), std::vector<std::string>{UnpackingPageResources::UnpackingCompletedSuccesfullyText()});
  EXPECT_EQ(vm->BusyCount(), 0);
  EXPECT_FALSE(vm->IsNowPasswordEntering());
}

TEST_F(UnpackingViewModelTests, RefusingThePasswordRemovesTheSubFolderQuietlyAndReturnsToIdle) {
  auto vm = Open({Zip("locked.zip", "s3cret")});
  // Text typed before pressing Cancel must not be used as a password. This pairs the cancel label
  // with some text to make sure of it.
  user.Script({MainPageResources::CancelText(), "typed"});
  Wait(vm->UnpackAsync());
  // A refusal is the person's own choice, so there is no toast, no message box and no folder left
  // behind.
  EXPECT_TRUE(SubFolders().empty());
  EXPECT_TRUE(ToastTexts().empty());
  EXPECT_TRUE(user.Shown("message").empty());
  EXPECT_FALSE(vm->IsUnpackingNow());
  EXPECT_EQ(vm->BusyCount(), 0);
}

TEST_F(UnpackingViewModelTests, AnEncrypted7zThatTheEngineCannotReadIsSaidSoWithoutAPasswordLoopOrLeftovers) {
  if (Shell("command -v 7zz") != 0) GTEST_SKIP() << "the 7zz tool is not installed";
  auto archive = Encrypted7z("secret.7z", false);
  for (bool intoSubFolder : {true, false}) {
    SCOPED_TRACE(intoSubFolder ? "into a sub-folder" : "into the output folder");
    // The toasts of both rounds pile up in one list, so each round counts from what was there
    // before.
    const auto toastsBefore = ToastTexts().size();
    auto vm = Open({archive});
    ASSERT_NE(vm->RootFolder(), nullptr);  // its names are readable
    vm->SetIsUnpackToSubFolder(intoSubFolder);
    // The right password is scripted twice. A page that kept asking would get its answer and show
    // up in the count below, instead of waiting for one that never comes.
    user.Script({UnpackingPageResources::OKLabel(), "s3cret"});
    user.Script({UnpackingPageResources::OKLabel(), "s3cret"});
    Wait(vm->UnpackAsync());
    // At most three further waits, so that a page caught in a loop of retries fails the test and
    // does not hang it.
    for (int i = 0; i < 3 && !vm->CurrentRun().IsCompleted(); ++i) Wait(vm->CurrentRun());
    EXPECT_LE(user.Shown("password").size(), 1u);
    auto toasts = ToastTexts();
    ASSERT_EQ(toasts.size(), toastsBefore + 1);
    EXPECT_EQ(toasts.back(), MainPageResources::CantOpenEncryptedArchive());
    EXPECT_TRUE(SubFolders().empty());  // neither the sub-folder nor the archive's own folders
    EXPECT_FALSE(vm->IsUnpackingNow());
    EXPECT_EQ(vm->BusyCount(), 0);
  }
}

TEST_F(UnpackingViewModelTests, AnOpenThatFailsOnEncryptedNamesSaysTheEncryptionCannotBeReadAndGoesBack) {
  if (Shell("command -v 7zz") != 0) GTEST_SKIP() << "the 7zz tool is not installed";
  auto archive = Encrypted7z("hidden.7z", true);
  // With the names encrypted the page cannot show a list, so the failure comes at opening: it goes
  // back to the main page without asking for a password it could not use.
  auto vm = Open({archive});
  EXPECT_EQ(ToastTexts(), std::vector<std::string>{MainPageResources::CantOpenEncryptedArchive()});
  EXPECT_EQ(navigation->CurrentSource(), NavigationSource::MainPage);
  EXPECT_TRUE(user.Shown("password").empty());
}

TEST_F(UnpackingViewModelTests, AMultiPartArchivePickedInShuffledOrderOpensAndExtracts) {
  auto whole = Zip("whole.zip");
  auto bytes = ReadFile(whole);
  std::vector<fs::path> parts;
  // Rounded up so that three parts cover everything: 1,000 bytes make a size of 334 and parts of
  // 334, 334 and 332. The last substr simply stops at the end of the data.
  std::size_t size = bytes.size() / 3 + 1;
  for (int i = 0; i < 3; ++i) {
    auto part = home / ("split.zip.00" + std::to_string(i + 1));
    WriteFile(part, bytes.substr(i * size, size));
    parts.push_back(part);
  }
  // The third part is given first, so the page has to put the parts in order by their numbers and
  // not by how they were picked.
  auto vm = Open({parts[2], parts[0], parts[1]});
  ASSERT_NE(vm->RootFolder(), nullptr);
  EXPECT_EQ(vm->RootFolder()->Name(), "split.zip");
  Wait(vm->UnpackAsync());
  auto folders = SubFolders();
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(TreeContents(folders[0]).at("Ünïcødé 日本.txt"), "non-ascii\n");
  auto recent = Recent();
  ASSERT_EQ(recent.size(), 1u);
  EXPECT_EQ(recent[0]->Name(), "split.zip");  // the whole archive, not its first part
  auto list = platform::storage::StorageApplicationPermissions::FutureAccessList();
  // The token leads to the first part in number order, parts[0], and not to parts[2], which was
  // picked first.
  EXPECT_EQ(list->GetFileAsync(recent[0]->FileToken()).Get()->Path(), parts[0].string());
}

TEST_F(UnpackingViewModelTests, AnyOnePartOfAMultiPartArchiveOpensItWholeAndAMissingPartIsNamed) {
  // Data that does not compress, so that every tool makes several parts of it.
  std::string noise(300 * 1024, '\0');
  std::uint32_t state = 12345;
  // A simple generator with a fixed start, so the bytes are the same on each run. The top byte of
  // the 32-bit state is taken because the low bits of such a generator repeat after a short while.
  for (auto& c : noise) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
  WriteFile(tree / "docs" / "noise.bin", noise);
  const std::string inTree = "cd '" + tree.string() + "' && ";
  struct Case {
    std::string make;     // run in the sample tree; writes the parts into the test's folder
    std::string open;     // the part opened
    std::string archive;  // the name the recent list gives the whole archive
    std::string missing;  // a part that, once gone, is named
  };
  const auto dir = home.string() + "/";
  // The noise file alone is 300 KiB. That makes five segments of 64 KiB or four parts of 100 KiB,
  // so each part named in these rows exists.
  const Case cases[] = {
      {inTree + "zip -r -s 64k '" + dir + "split.zip' docs zero.bin", "split.z02", "split.zip", "split.z02"},
      {inTree + "zip -r -s 64k '" + dir + "last.zip' docs zero.bin", "last.zip", "last.zip", "last.z01"},
      {inTree + "7zz a -v100k '" + dir + "vol.7z' docs zero.bin", "vol.7z.001", "vol.7z", "vol.7z.002"},
      {inTree + "tar cf '" + dir + "data.tar' docs zero.bin && split --numeric-suffixes=1 -a 3 -b 100k '" + dir +
           "data.tar' '" + dir + "data.tar.' && rm '" + dir + "data.tar'",
       "data.tar.003", "data.tar", "data.tar.001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.open);
    ASSERT_EQ(Shell(c.make), 0) << c.make;
    // Adds up the sizes of the files in home that belong to this archive. The recent list must
    // show the size of the whole set and not that of the part that was opened.
    std::uint64_t total = 0;
    for (const auto& e : fs::directory_iterator(home))
      if (platform::archive::VolumeArchiveName(e.path().filename().string()) == c.archive) total += fs::file_size(e.path());
    auto vm = Open({home / c.open});
    ASSERT_NE(vm->RootFolder(), nullptr) << ::testing::PrintToString(ToastTexts());
    EXPECT_EQ(vm->RootFolder()->Name(), c.archive);
    fs::remove_all(output);
    fs::create_directories(output);
    Wait(vm->UnpackAsync());
    auto folders = SubFolders();
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(ReadFile(folders[0] / "docs" / "noise.bin"), noise);
    auto recent = Recent();
    ASSERT_FALSE(recent.empty());
    EXPECT_EQ(recent[0]->Name(), c.archive);
    // The expected size passes through an Operation's own setter, so both sides of the comparison
    // are put into words the same way.
    workflow::Operation expected;
    expected.SetSize(std::to_string(total));
    EXPECT_EQ(recent[0]->Size(), expected.Size());
    vm->StopCommand()->Execute({});
    // Leaves the page before the next one opens, so that two pages do not listen on the shared
    // bridge together.
    navigation->GoBack();
    Pump();

    fs::remove(home / c.missing);
    // The part opened before may be the one just removed, as with split.z02. The archive's own
    // name, split.zip, is opened in that case, and the other rows open the same part again.
    auto refused = Open({home / c.open == home / c.missing ? home / c.archive : home / c.open});
    EXPECT_EQ(refused->RootFolder(), nullptr);
    ASSERT_FALSE(ToastTexts().empty());
    EXPECT_EQ(ToastTexts().back(), workflow::FormatText(MainPageResources::MissingPartPattern(), {c.missing}));
    EXPECT_EQ(navigation->CurrentSource(), NavigationSource::MainPage);
  }
}

TEST_F(UnpackingViewModelTests, ADamagedMemberOrACutArchiveUnpacksEveryReadableEntryAndSaysItIsDamaged) {
  // Never told as unpacked: the toast and the message's title say the archive is damaged or ends early
  // and how many entries came out whole; the message names what could not be unpacked.
  auto damagedToast = [](const std::string& whole) {
    return workflow::FormatText(UnpackingPageResources::UnpackingDamagedPattern(), {whole});
  };
  // One entry has a sentence of its own; 0 and the numbers from 2 up go through the pattern.
  auto cameOut = [](std::size_t n) {
    return n == 1 ? UnpackingPageResources::UnpackedEntryText()
                  : workflow::FormatText(UnpackingPageResources::UnpackedEntriesPattern(), {std::to_string(n)});
  };
  // One stored member whose data no longer matches its checksum, between two good ones.
  WriteFile(tree / "bad.txt", "the member that gets damaged\n");
  auto crc = home / "crc.zip";
  // The -0 switch stores the data uncompressed, so the member's text stands in the archive as it
  // is and can be found and changed there.
  ASSERT_EQ(Shell("cd '" + tree.string() + "' && zip -0 '" + crc.string() + "' zero.bin bad.txt 'Ünïcødé 日本.txt'"), 0);
  auto bytes = ReadFile(crc);
  auto at = bytes.find("gets damaged");
  ASSERT_NE(at, std::string::npos);
  // Changing one letter keeps all lengths and offsets right. Only the checksum of bad.txt no
  // longer fits, and the members before and after it can still be reached.
  bytes[at] = 'G';
  WriteFile(crc, bytes);
  auto vm = Open({crc});
  ASSERT_NE(vm->RootFolder(), nullptr);
  Wait(vm->UnpackAsync());
  auto folders = SubFolders();
  ASSERT_EQ(folders.size(), 1u);
  auto unpacked = TreeContents(folders[0]);
  EXPECT_EQ(unpacked.count("zero.bin"), 1u);
  EXPECT_EQ(unpacked.at("Ünïcødé 日本.txt"), "non-ascii\n");
  // The damaged member leaves no file behind, not even one with the bytes that could be read.
  EXPECT_EQ(unpacked.count("bad.txt"), 0u);
  EXPECT_EQ(ToastTexts().back(), damagedToast(cameOut(2)));
  EXPECT_EQ(vm->CompletedMessageTitle(),
            workflow::FormatText(UnpackingPageResources::DamagedMessageTitlePattern(), {folders[0].string()}));
  EXPECT_EQ(vm->CompletedMessageText(), workflow::CommonResources::EnterToOpenFolderLabel() + "\n" + cameOut(2) + "\n" +
                                            workflow::FormatText(UnpackingPageResources::DamagedEntryPattern(), {"bad.txt"}));
  vm->StopCommand()->Execute({});
  navigation->GoBack();
  Pump();

  // A cut download: what precedes the cut is listed and unpacked exactly.
  std::string noise(20 * 1024, '\0');
  // Declared outside the loop and never set back, so the ten files all get different contents and
  // a mix-up between them would be noticed.
  std::uint32_t state = 7;
  auto source = home / "ten";
  for (int i = 0; i < 10; ++i) {
    for (auto& c : noise) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
    WriteFile(source / ("part" + std::to_string(i) + ".bin"), noise);
  }
  auto cut = home / "cut.tar.xz";
  ASSERT_EQ(Shell("cd '" + source.string() + "' && tar cJf '" + cut.string() + "' part*.bin"), 0);
  // Keeps 60 percent of the file. The noise hardly compresses, so the cut falls among the entries'
  // data and some of the ten files are lost.
  fs::resize_file(cut, fs::file_size(cut) * 6 / 10);
  auto opened = Open({cut});
  ASSERT_NE(opened->RootFolder(), nullptr) << ::testing::PrintToString(ToastTexts());
  auto listed = opened->RootFolder()->Files().size();
  // How many entries survive depends on how the data was packed, so the test only asks for more
  // than none and fewer than ten.
  EXPECT_GT(listed, 0u);
  EXPECT_LT(listed, 10u);
  fs::remove_all(output);
  fs::create_directories(output);
  Wait(opened->UnpackAsync());
  ASSERT_EQ(SubFolders().size(), 1u);
  auto written = TreeContents(SubFolders()[0]);
  EXPECT_GT(written.size(), 0u);
  // Compares each file that came out with its source. A file cut off in the middle would differ,
  // so none may be left in the folder.
  for (const auto& [name, content] : written) EXPECT_EQ(content, ReadFile(source / name)) << name;
  EXPECT_EQ(ToastTexts().back(), damagedToast(cameOut(written.size())));
  EXPECT_NE(opened->CompletedMessageText().find(UnpackingPageResources::ArchiveEndsEarlyText()), std::string::npos)
      << opened->CompletedMessageText();
  opened->StopCommand()->Execute({});
  navigation->GoBack();
  Pump();

  // Flipped bytes only the gzip check finds: what was unpacked may differ, and that is said.
  auto flipped = home / "flipped.tar.gz";
  auto plain = home / "flipped.tar";
  // gzip replaces flipped.tar with flipped.tar.gz, which is the file the other path names.
  ASSERT_EQ(Shell("cd '" + source.string() + "' && tar cf '" + plain.string() + "' part*.bin && gzip -9 '" + plain.string() + "'"), 0);
  std::string packed = ReadFile(flipped);
  // Inverts four bytes in the middle, well away from the gzip header and from the check value at
  // the end.
  for (std::size_t i = packed.size() / 2; i < packed.size() / 2 + 4; ++i) packed[i] = static_cast<char>(~packed[i]);
  WriteFile(flipped, packed);
  auto checked = Open({flipped});
  ASSERT_NE(checked->RootFolder(), nullptr) << ::testing::PrintToString(ToastTexts());
  fs::remove_all(output);
  fs::create_directories(output);
  Wait(checked->UnpackAsync());
  // The text for this case speaks of 10 entries written and not of entries that came out whole,
  // because the check covers the whole stream and cannot tell which file is wrong.
  EXPECT_EQ(ToastTexts().back(),
            damagedToast(workflow::FormatText(UnpackingPageResources::WrittenEntriesPattern(), {"10"})));
  EXPECT_NE(checked->CompletedMessageText().find(UnpackingPageResources::ArchiveCheckFailedText()), std::string::npos)
      << checked->CompletedMessageText();
}

TEST_F(UnpackingViewModelTests, EntriesLeadingOutsideAreNoFoldersAndAreCountedAsSkipped) {
  auto evil = home / "evil.tar";
  // The -P switch makes tar keep names as given. The archive gets one name that climbs out with
  // dots, one absolute path and one ordinary file below docs.
  ASSERT_EQ(Shell("cd '" + tree.string() + "' && tar -cPf '" + evil.string() + "' ../tree/zero.bin '" +
                  (tree / "docs" / "readme.txt").string() + "' docs/deep/inner.txt"),
            0);
  auto vm = Open({evil});
  ASSERT_NE(vm->RootFolder(), nullptr);
  // Browsing folders must not grow out of the odd names: apart from docs, the root may not hold a
  // folder such as ".." or one for the start of the absolute path.
  for (const auto& item : *vm->Files())
    EXPECT_FALSE(item->Type() == workflow::StorageType::Folder && item->Name() != "docs") << item->Name();
  // The entry is still shown, as a single line at the root under its full stored name, so the
  // person can see what the archive holds.
  EXPECT_NE(Find(*vm->Files(), "../tree/zero.bin"), nullptr);
  Wait(vm->UnpackAsync());
  ASSERT_EQ(SubFolders().size(), 1u);
  EXPECT_EQ(TreeContents(SubFolders()[0]).count("docs/deep/inner.txt"), 1u);
  EXPECT_NE(vm->CompletedMessageText().find(workflow::FormatText(UnpackingPageResources::SkippedEntriesPattern(), {"2"})),
            std::string::npos)
      << vm->CompletedMessageText();
  EXPECT_FALSE(fs::exists(home / "zero.bin"));
}

TEST_F(UnpackingViewModelTests, EntriesWhosePathsAreTooLongAreShownNowhereAndThePageSaysHowMany) {
  // GNU tar stores the 5,000-byte path of leaf.txt as it is given; no file system can hold it.
  std::string deep;
  // 2,500 times two characters give 5,000 bytes, more than the 4,095 that a Linux path can have,
  // although each single name is one letter long.
  for (int i = 0; i < 2500; ++i) deep += "d/";
  auto archive = home / "deep.tar";
  ASSERT_EQ(Shell("cd '" + tree.string() + "' && tar -cf '" + archive.string() + "' --transform='s,^zero,"  + deep +
                  "leaf,' zero.bin 'Ünïcødé 日本.txt'"),
            0);
  auto vm = Open({archive});
  ASSERT_NE(vm->RootFolder(), nullptr);
  std::vector<std::string> shown;
  for (const auto& item : *vm->Files()) shown.push_back(item->Name());
  // Not even the first folder, d, may appear, since it would lead to nothing that can be unpacked.
  EXPECT_EQ(shown, std::vector<std::string>{"Ünïcødé 日本.txt"});
  auto toasts = ToastTexts();
  EXPECT_NE(std::find(toasts.begin(), toasts.end(), UnpackingPageResources::UnlistedEntryText()), toasts.end());
}

TEST_F(UnpackingViewModelTests, ArchivesPickedTogetherThatAreNotPartsOfOneAreRefusedByName) {
  auto zip = Zip("t.zip");
  auto sevenZip = home / "t.7z";
  ASSERT_EQ(Shell("cd '" + tree.string() + "' && 7zz a '" + sevenZip.string() + "' docs"), 0);
  // Each of the two opens well when picked alone. The refusal is about the pair, and its text
  // lists the names in the order they were picked.
  auto vm = Open({sevenZip, zip});
  EXPECT_EQ(vm->RootFolder(), nullptr);
  EXPECT_EQ(ToastTexts(), std::vector<std::string>{workflow::FormatText(MainPageResources::NotOnePartSetPattern(),
                                                                      {"t.7z, t.zip"})});
  EXPECT_EQ(navigation->CurrentSource(), NavigationSource::MainPage);
  // Refused before any work, so the output folder is untouched.
  EXPECT_TRUE(fs::is_empty(output));
}

TEST_F(UnpackingViewModelTests, AGnuMultiVolumeSetIsRefusedWithItsOwnReasonFromAVolumeThatContinuesAFile) {
  if (Shell("tar --version | grep -q GNU") != 0) GTEST_SKIP() << "GNU tar is needed";
  WriteFile(tree / "big.bin", std::string(30000, 'b'));
  // The -L option counts in units of 1,024 bytes, so a volume holds 20,480 bytes. The file of
  // 30,000 has to run over into the second volume, which therefore begins in the middle of it.
  ASSERT_EQ(Shell("cd '" + tree.string() + "' && tar -c -M -L 20 -f '" + (home / "set.tar.001").string() + "' -f '" +
                  (home / "set.tar.002").string() + "' big.bin"),
            0);
  // The second volume comes first because it is the harder one to recognise. The first volume must
  // then give the same reason, and not open as a plain tar with a cut file.
  for (const char* picked : {"set.tar.002", "set.tar.001"}) {
    SCOPED_TRACE(picked);
    auto vm = Open({home / picked});
    EXPECT_EQ(vm->RootFolder(), nullptr);
    ASSERT_FALSE(ToastTexts().empty());
    EXPECT_EQ(ToastTexts().back(), MainPageResources::CantJoinGnuMultiVolumeText());
    EXPECT_EQ(navigation->CurrentSource(), NavigationSource::MainPage);
  }
}

TEST_F(UnpackingViewModelTests, AMultiPartOpenWithNoVolumeLeftIsRefusedWithTheOpenErrorAndGoesBack) {
  auto gone = home / "gone.zip.001";
  WriteFile(gone, "x");
  // The file's details are taken while it exists and the file is removed afterwards, so the page
  // is handed a volume that has since gone from the disk.
  auto info = InfoOf(gone);
  fs::remove(gone);
  // Two entries make the page treat this as an archive in parts; one alone would take the way of a
  // single file.
  std::vector<workflow::FileInfo> infos{info, info};
  navigation->Navigate(NavigationSource::UnpackingPage, std::make_shared<workflow::FilesParameters>(infos));
  Pump();
  auto vm = std::make_shared<UnpackingViewModel>();
  Wait(vm->InitializeViewModelAsync());
  Pump();
  EXPECT_EQ(ToastTexts(), std::vector<std::string>{MainPageResources::CantOpenArchive()});
  EXPECT_EQ(navigation->CurrentSource(), NavigationSource::MainPage);
  ExpectNoPasswordQuestionAnyMore();
}

TEST_F(UnpackingViewModelTests, ADamagedArchiveGoesBackWithTheToastAndStartsNothingAfterwards) {
  auto broken = home / "broken.zip";
  // The four bytes at the start mark a zip entry, so the file looks like a zip until it is read.
  // The space after the second escape also ends it, as a letter from a to f would be taken into
  // the number.
  WriteFile(broken, "PK\x03\x04 this is not really an archive");
  auto vm = Open({broken}, /*autoUnpack=*/true);
  EXPECT_EQ(ToastTexts(), std::vector<std::string>{MainPageResources::CantOpenArchive()});
  EXPECT_EQ(navigation->CurrentSource(), NavigationSource::MainPage);
  // The run is a task that was never made, which is stronger than one that has ended: automatic
  // unpacking did not even begin.
  EXPECT_FALSE(vm->CurrentRun().IsValid());  // no automatic extraction
  ExpectNoPasswordQuestionAnyMore();
  // A handler left on the navigation would keep the page that went involved in later navigations.
  EXPECT_EQ(navigation->Navigating().HandlerCount(), 0u);
  PressEnter();  // the page is gone: Enter starts nothing
  EXPECT_FALSE(vm->IsUnpackingNow());
}

TEST_F(UnpackingViewModelTests, AFileActivationUnpacksAsSoonAsTheArchiveIsOpen) {
  auto vm = Open({Zip("auto.zip")}, /*autoUnpack=*/true);
  // The run already exists when Open returns. It is started by the page itself and needs no
  // command.
  ASSERT_TRUE(vm->CurrentRun().IsValid());
  Wait(vm->CurrentRun());
  EXPECT_EQ(SubFolders().size(), 1u);
}

TEST_F(UnpackingViewModelTests, WhileTheArchiveIsReadStartIsNotOfferedTheReadingShowsItsBytesAndNothingFails) {
  // A tar.bz2 made by GNU tar, whose long entry is read in several steps.
  WriteFile(home / "long" / "long.bin", SampleData(3u << 20, 11));
  auto archive = home / "reading.tar.bz2";
  ASSERT_EQ(Shell("tar -cjf '" + archive.string() + "' -C '" + (home / "long").string() + "' long.bin"), 0);
  NavigateTo(NavigationSource::UnpackingPage, {archive});
  auto vm = std::make_shared<UnpackingViewModel>();
  platform::async::Task<> initializing;
  {
    EngineLatch latch(bridge->ReadingProgress());
    // The task is kept and not waited for here, since it cannot complete while the latch holds the
    // engine.
    initializing = vm->InitializeViewModelAsync();
    Wait(latch.Held());
    latch.Release();  // the page hears the first report while the engine is held in the next
    Wait(latch.Held(2));
    Pump();
    EXPECT_TRUE(vm->IsReadingNow());
    EXPECT_TRUE(vm->IsProgressShown());  // with its stop
    EXPECT_FALSE(vm->IsCanStart());
    EXPECT_FALSE(vm->UnpackCommand()->CanExecute({}));
    // A command may be executed without asking CanExecute first, so both ways of starting are
    // tried and both must do nothing.
    vm->UnpackCommand()->Execute({});  // F5 or the button
    Wait(vm->UnpackAsync());           // or a run asked for by other means
    EXPECT_FALSE(vm->IsUnpackingNow());
    // By the archive's bytes read, of its size.
    EXPECT_NE(vm->CurrentUnpackingFile().find(foundation::FormatByteSize(fs::file_size(archive))), std::string::npos)
        << vm->CurrentUnpackingFile();
  }
  // The latch has gone with its block, so the reading can run to its end. Waited for inside the
  // block, this would never return.
  Wait(initializing);
  EXPECT_FALSE(vm->IsReadingNow());
  EXPECT_FALSE(vm->IsReadingStopped());
  EXPECT_TRUE(vm->IsCanStart());
  EXPECT_TRUE(ToastTexts().empty());  // never "could not be unpacked"
  EXPECT_TRUE(SubFolders().empty());
  // The attempts made during the reading must not have left anything behind that blocks or repeats
  // a run: one run now gives one toast.
  Wait(vm->UnpackAsync());
  EXPECT_EQ(ToastTexts(), std::vector<std::string>{UnpackingPageResources::UnpackingCompletedSuccesfullyText()});
}

TEST_F(UnpackingViewModelTests, StopWhileTheArchiveIsReadEndsTheReadingSaysSoAndTheArchiveCanBeReadAgain) {
  NavigateTo(NavigationSource::UnpackingPage, {Zip("stopped.zip")});
  auto vm = std::make_shared<UnpackingViewModel>();
  platform::async::Task<> initializing;
  {
    EngineLatch latch(bridge->ReadingProgress());
    initializing = vm->InitializeViewModelAsync();
    Wait(latch.Held());
    // The stop is asked for while the engine is held. The engine notices it once the latch goes at
    // the end of the block, and then the initialisation ends.
    vm->StopCommand()->Execute({});  // F8 or the stop button
  }
  Wait(initializing);
  EXPECT_FALSE(vm->IsReadingNow());
  // This flag tells a stopped reading from a failed one: the page stays open and empty and offers
  // to read again, where a failure goes back to the main page.
  EXPECT_TRUE(vm->IsReadingStopped());
  EXPECT_FALSE(vm->IsProgressShown());
  EXPECT_FALSE(vm->UnpackCommand()->CanExecute({}));
  EXPECT_TRUE(vm->Files()->Items().empty());
  EXPECT_EQ(vm->RootFolder(), nullptr);
  EXPECT_TRUE(ToastTexts().empty());  // a stop is no failure to open
  EXPECT_EQ(navigation->CurrentSource(), NavigationSource::UnpackingPage);
  EXPECT_EQ(vm->BusyCount(), 0);
  PressEnter();
  // Enter starts nothing while there is no list, and no run has been made at all.
  EXPECT_FALSE(vm->CurrentRun().IsValid());

  ASSERT_TRUE(vm->ReadAgainCommand()->CanExecute({}));
  // Reads the same archive again on the same page and the same view model, without a new
  // navigation.
  Wait(vm->ReadAgainAsync());
  EXPECT_FALSE(vm->IsReadingStopped());
  EXPECT_FALSE(vm->ReadAgainCommand()->CanExecute({}));
  EXPECT_FALSE(vm->Files()->Items().empty());
  EXPECT_TRUE(vm->UnpackCommand()->CanExecute({}));
  Wait(vm->UnpackAsync());
  EXPECT_EQ(ToastTexts(), std::vector<std::string>{UnpackingPageResources::UnpackingCompletedSuccesfullyText()});

  // Leaving while the archive is read stops the reading: nothing waits for it.
  NavigateTo(NavigationSource::UnpackingPage, {Zip("left.zip")});
  auto left = std::make_shared<UnpackingViewModel>();
  {
    EngineLatch latch(bridge->ReadingProgress());
    initializing = left->InitializeViewModelAsync();
    Wait(latch.Held());
    // Leaving during the reading goes through without a question, unlike leaving during a run,
    // since nothing has been written that could be lost.
    navigation->GoBack();
    Pump();
  }
  Wait(initializing);
  EXPECT_FALSE(left->IsReadingNow());
  // Stays false, since the offer to read again belongs to a stop made on the page and nobody is
  // there to take it up.
  EXPECT_FALSE(left->IsReadingStopped());
  EXPECT_EQ(left->RootFolder(), nullptr);
  EXPECT_TRUE(user.Shown("message").empty());
}

TEST_F(UnpackingViewModelTests, StopMidRunCancelsItKeepsTheSubFolderAndAnotherRunThenCompletes) {
  auto vm = Open({Zip("stop.zip")});
  {
    EngineLatch latch(*bridge);
    vm->UnpackCommand()->Execute({});
    Wait(latch.Held());
    vm->StopCommand()->Execute({});
    // The page is idle again as soon as stop is pressed, although the engine is still held in its
    // report. This is what allows a second run to be asked for before the first has returned.
    EXPECT_FALSE(vm->IsUnpackingNow());
    EXPECT_TRUE(vm->UnpackCommand()->CanExecute({}));
    // Enter at once: the second run waits until the first has returned, and keeps its own stop.
    PressEnter();
    EXPECT_TRUE(vm->IsUnpackingNow());
    latch.Release();
    // The count goes on from the first run: its one report was number 1, so number 2 is the first
    // report of the second run.
    Wait(latch.Held(2));  // the second run is held now
    Pump();
    // Only the first run has ended by now, with its message about being stopped; the second is
    // held.
    EXPECT_EQ(ToastTexts().size(), 1u);
    vm->StopCommand()->Execute({});
    latch.Release();
    Wait(vm->CurrentRun());
  }
  auto folders = SubFolders();
  ASSERT_EQ(folders.size(), 2u);  // a stopped run keeps its folder, and says where it is
  // The folders were made in the same second of the test's clock, so the second has the numbered
  // name and sorts after the first. That makes the order of the folders the order of the toasts.
  EXPECT_EQ(ToastTexts(), (std::vector<std::string>{StoppedText(FilesBelow(folders[0]), folders[0]),
                                                    StoppedText(FilesBelow(folders[1]), folders[1])}));
  // A third run, with no latch in the way, shows that two stops leave nothing behind that would
  // hinder the next start.
  Wait(vm->UnpackAsync());
  EXPECT_EQ(ToastTexts().back(), UnpackingPageResources::UnpackingCompletedSuccesfullyText());
  EXPECT_EQ(vm->BusyCount(), 0);
}

TEST_F(UnpackingViewModelTests, LeavingThePageMidRunAsksFirstThenStopsAndReleasesTheBridge) {
  auto vm = Open({Zip("leave.zip")});
  EngineLatch latch(*bridge);
  vm->UnpackCommand()->Execute({});
  Wait(latch.Held());

  // Answers are scripted before the navigation, because the question comes up while the page is
  // being left and is answered at once. The first answer is No: the page must stay and the run go
  // on.
  user.Script({MainPageResources::NoText(), {}});
  navigation->GoBack();
  Pump();
  EXPECT_EQ(navigation->CurrentSource(), NavigationSource::UnpackingPage);
  auto asked = user.Shown("message");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Text, MainPageResources::CancelOperationMessage());
  EXPECT_EQ(asked[0].Title, MainPageResources::WarningTitle());
  EXPECT_TRUE(vm->IsUnpackingNow());

  user.Script({MainPageResources::YesText(), {}});
  navigation->GoBack();
  Pump();
  EXPECT_EQ(navigation->CurrentSource(), NavigationSource::MainPage);
  // As with stop, the flag falls at once while the engine is still held; the run itself ends only
  // after the latch is opened.
  EXPECT_FALSE(vm->IsUnpackingNow());
  latch.Open();
  Wait(vm->CurrentRun());
  ASSERT_EQ(SubFolders().size(), 1u);
  // The message about a stopped run also comes when the page is no longer there, since the files
  // it speaks of stay on disk.
  EXPECT_EQ(ToastTexts(), std::vector<std::string>{StoppedText(FilesBelow(SubFolders()[0]), SubFolders()[0])});
  ExpectNoPasswordQuestionAnyMore();
  EXPECT_EQ(navigation->Navigated().HandlerCount(), 0u);
}

TEST_F(UnpackingViewModelTests, AnArchiveShownIdleLetsAFileOpenedFromOutsideThroughWithoutAQuestion) {
  auto vm = Open({Zip("idle.zip")});
  // A file opened from the file manager navigates to the main page, then to the file's page.
  navigation->Navigate(NavigationSource::MainPage);
  navigation->Navigate(NavigationSource::PackingPage);
  Pump();
  std::vector<NavigationSource> stack;
  // Each entry's source is read without a check, so an entry that has none would end the test
  // here.
  for (const auto& entry : navigation->NavigationStack()) stack.push_back(*entry->Source);
  EXPECT_EQ(stack, (std::vector<NavigationSource>{NavigationSource::MainPage, NavigationSource::UnpackingPage,
                                                  NavigationSource::MainPage, NavigationSource::PackingPage}));
  EXPECT_TRUE(user.Shown("message").empty());
}

TEST_F(UnpackingViewModelTests, LeavingWhileThePasswordIsAskedCancelsTheDialogAndTheEngineIsAnsweredWithARefusal) {
  auto vm = Open({Zip("locked.zip", "s3cret")});
  // No answer is scripted, so the password dialog stays on screen. The loop that follows pumps
  // until it is there, as the question reaches the UI thread some time after the start.
  vm->UnpackCommand()->Execute({});
  while (user.PendingCount() == 0) Pump();
  EXPECT_TRUE(vm->IsNowPasswordEntering());
  navigation->GoBack();
  Pump();
  EXPECT_EQ(navigation->CurrentSource(), NavigationSource::UnpackingPage);  // the dialog went, the page stays
  // Comes to an end only because closing the dialog also answers the engine. Left without an
  // answer, the engine would go on waiting and so would this line.
  Wait(vm->CurrentRun());
  EXPECT_FALSE(vm->IsUnpackingNow());
  EXPECT_FALSE(vm->IsNowPasswordEntering());
  EXPECT_TRUE(SubFolders().empty());
}

TEST_F(UnpackingViewModelTests, AFullDiskWhileExtractingSaysWhatCameOutAndWhere) {
  struct Case {
    const char* name;
    bool intoSubFolder;
    int writesThatFit;  // file data writes that succeed before the disk is full
  };
  // Both cases let one write through, so something has been written when the disk turns full; they
  // differ only in where it went.
  for (const auto& c : {Case{"into a new folder, which is removed", true, 1}, Case{"into the output folder", false, 1}}) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(output)) fs::remove_all(entry.path());
    auto vm = Open({Zip("full.zip")});
    vm->SetIsUnpackToSubFolder(c.intoSubFolder);
    // Atomic, because the writes may come from a thread other than the test's, and shared, so that
    // the hook keeps the counter alive by itself.
    auto writes = std::make_shared<std::atomic<int>>(0);
    platform::archive::detail::SetPwriteForTesting([writes, c](int fd, const void* data, std::size_t size, off_t offset) -> ssize_t {
      // The first call makes the counter 1, which is not above 1, and goes to the real pwrite.
      // From the second on the call fails as a full disk does, with -1 and ENOSPC in errno.
      if (++*writes <= c.writesThatFit) return ::pwrite(fd, data, size, offset);
      errno = ENOSPC;
      return -1;
    });
    Wait(vm->UnpackAsync());
    // Taken away before the checks, so that an assertion which ends the test cannot leave later
    // tests with a full disk.
    platform::archive::detail::SetPwriteForTesting({});
    auto asked = user.Shown("message");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Title, MainPageResources::WarningTitle());
    std::size_t entries = 0;
    // Folders count here as well as files: a run that cleaned up after itself may not leave even
    // an empty one.
    for (auto it = fs::recursive_directory_iterator(output); it != fs::recursive_directory_iterator(); ++it) ++entries;
    if (c.intoSubFolder) {
      EXPECT_EQ(entries, 0u) << "the run's own folder goes";
      // The folder no longer exists and cannot be looked up on disk, so its path is cut out of the
      // message: from the start of the dated name's path to the words that follow it. The whole
      // text is then rebuilt around it and compared.
      auto named = asked[0].Text.find((output / "Tarvolin ").string());
      ASSERT_NE(named, std::string::npos) << asked[0].Text;
      auto folder = asked[0].Text.substr(named, asked[0].Text.find(", with ") - named);
      EXPECT_EQ(asked[0].Text, PackingPageResources::NotEnoughFreeMemoryMessage() + "\n" +
                                   workflow::FormatText(UnpackingPageResources::DiskFullRemovedPattern(),
                                                        {std::to_string(c.writesThatFit), folder}));
    } else {
      EXPECT_GT(entries, 0u);
      EXPECT_EQ(asked[0].Text, PackingPageResources::NotEnoughFreeMemoryMessage() + "\n" +
                                   workflow::FormatText(UnpackingPageResources::DiskFullKeptPattern(), {output.string()}));
    }
    EXPECT_TRUE(Recent().empty());
    EXPECT_FALSE(vm->IsUnpackingNow());
    // The next round expects exactly one message box, so the one recorded here has to go.
    user.shown.clear();
  }
}

// A run the engine stops at one of its limits says which limit, with its figure, on the open and on
// the unpack (the worker here runs out of memory). A worker that ends by itself without a result, as
// libarchive exits where it gives up, leaves an archive that cannot be read: the page says so, and the
// log says what the engine did.
TEST_F(UnpackingViewModelTests, AnEngineStoppedAtItsMemoryLimitSaysSoAndOneThatEndsByItselfSaysTheArchiveCannotBeRead) {
  // The limit is in bytes, and a shift by 20 bits divides it by 1,048,576 to give MiB. It is read
  // from the worker, so the test follows when the limit changes.
  auto limit = std::to_string(platform::archive::EngineWorker::AddressSpaceLimit() >> 20) + " MiB";
  // The pattern is a copy and can be changed in place; 3 is the length of the placeholder. A
  // pattern without one would make replace throw.
  auto said = [&](std::string pattern) { return pattern.replace(pattern.find("{0}"), 3, limit); };
  struct Case {
    const char* fault;
    std::string unpackSays, openSays, logged;
  } cases[] = {
      {"bad-alloc", said(UnpackingPageResources::UnpackingMemoryLimitPattern()),
       said(MainPageResources::CantOpenArchiveMemoryLimitPattern()), "more memory"},
      {"exit", UnpackingPageResources::UnpackingErrorText(), MainPageResources::CantOpenArchive(), "ended by itself"},
  };
  auto archive = Zip("memory.zip");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    auto vm = Open({archive});
    // Set after the page has opened the archive, so that this time only the unpacking meets the
    // fault.
    platform::archive::EngineWorker::SetFaultForTesting(c.fault);
    ::testing::internal::CaptureStderr();
    Wait(vm->UnpackAsync());
    auto log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ToastTexts().back(), c.unpackSays);
    // The person gets a short sentence and the log gets the detail: which archive it was and how
    // the engine ended.
    EXPECT_NE(log.find("cannot unpack memory.zip"), std::string::npos) << log;
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_FALSE(vm->IsUnpackingNow());
    // The fault is still in force, so now the opening meets it. The view model is not needed: the
    // toast is what is checked.
    Open({archive});
    platform::archive::EngineWorker::SetFaultForTesting({});
    EXPECT_EQ(ToastTexts().back(), c.openSays);
  }
}

TEST_F(UnpackingViewModelTests, ARunThatFailsLeavesNoFlagBusyCountOrHandlerBehind) {
  auto vm = Open({Zip("fail.zip")});
  platform::storage::FileSystemFaults::SetForTesting([](platform::storage::FileOperation operation, const std::string& path) {
    // Any folder the run tries to create is reported as in use, so the run fails at its first step
    // on disk.
    if (operation == platform::storage::FileOperation::CreateFolder) throw platform::storage::FileSystemFaults::FileInUse(path);
  });
  auto run = vm->UnpackAsync();
  // The run is expected to end with an error, so this waits for the end alone and the outcome is
  // examined afterwards.
  WaitEnded(run);
  platform::storage::FileSystemFaults::SetForTesting({});
  // A folder in use has no message of its own on this page, so the error stays on the task. Denied
  // access, in the next test, is handled and leaves the task without a fault.
  EXPECT_TRUE(run.IsFaulted());
  EXPECT_FALSE(vm->IsUnpackingNow());
  EXPECT_EQ(vm->BusyCount(), 0);
  EXPECT_TRUE(vm->UnpackCommand()->CanExecute({}));
  Wait(vm->UnpackAsync());  // the next run works normally
  EXPECT_EQ(SubFolders().size(), 1u);
}

TEST_F(UnpackingViewModelTests, AnUnwritableOutputFolderAsksForAnotherWithOrWithoutASubFolder) {
  auto vm = Open({Zip("denied.zip")});
  for (bool subFolder : {true, false}) {
    SCOPED_TRACE(subFolder);
    vm->SetIsUnpackToSubFolder(subFolder);
    Pump();
    // Lasts until the end of this round, so each round has its own injector and none is left when
    // the test goes on.
    platform::storage::ScopedFaultInjector denied([](platform::storage::FileOperation operation, const std::string& path) {
      if (operation == platform::storage::FileOperation::CreateFolder) throw platform::storage::FileSystemFaults::AccessDenied(path);
    });
    auto run = vm->UnpackAsync();
    WaitEnded(run);
    // Denied access counts as an answer the page knows: it shows its own text and the run ends
    // normally.
    EXPECT_FALSE(run.IsFaulted());
    EXPECT_EQ(ToastTexts().back(), UnpackingPageResources::AccessDeniedMessage());
    EXPECT_FALSE(vm->IsUnpackingNow());
    EXPECT_EQ(vm->BusyCount(), 0);
  }
  EXPECT_TRUE(fs::is_empty(output));
  EXPECT_TRUE(Recent().empty());
}

TEST_F(UnpackingViewModelTests, AStoppedRunSaysHowManyFilesItUnpackedAndWhere) {
  for (int i = 0; i < 6; ++i) WriteFile(tree / "docs" / ("f" + std::to_string(i) + ".txt"), std::string(1000, 'f'));
  auto vm = Open({Zip("partly.zip")});
  EngineLatch latch(*bridge);
  vm->UnpackCommand()->Execute({});
  // Lets seven reports pass one at a time. Each wait asks for the next number, since the latch
  // counts from its start, and the eighth report is then held for the checks in mid-run.
  for (int held = 1; held < 8; ++held) {
    Wait(latch.Held(held));
    latch.Release();
  }
  Wait(latch.Held(8));
  Pump();
  // Mid-run: a share of the bytes short of the whole, and the entry being unpacked.
  EXPECT_LT(vm->Progress(), 1.0);
  EXPECT_NE(vm->CurrentUnpackingFile(), "");
  vm->StopCommand()->Execute({});
  latch.Open();
  Wait(vm->CurrentRun());
  auto folders = SubFolders();
  ASSERT_EQ(folders.size(), 1u);
  // Counted on disk after the run has ended, so the number in the message is compared with what is
  // really there and not with a fixed figure.
  auto written = FilesBelow(folders[0]);
  EXPECT_GT(written, 0u);
  EXPECT_EQ(ToastTexts(), std::vector<std::string>{StoppedText(written, folders[0])});

  // Without a folder of its own the run cannot tell its files from those already there: it says where.
  vm->SetIsUnpackToSubFolder(false);
  Pump();
  // A new latch counts from zero again. The first one still listens, but it was opened and lets
  // each report through.
  EngineLatch again(*bridge);
  vm->UnpackCommand()->Execute({});
  Wait(again.Held());
  vm->StopCommand()->Execute({});
  again.Open();
  Wait(vm->CurrentRun());
  EXPECT_EQ(ToastTexts().back(),
            workflow::FormatText(UnpackingPageResources::UnpackingStoppedInFolderPattern(), {output.string()}));
}

TEST_F(UnpackingViewModelTests, EnterStartsOneRunAndRepeatsAreIgnored) {
  auto vm = Open({Zip("enter.zip")});
  PressEnter(/*repeat=*/1);
  EXPECT_FALSE(vm->IsUnpackingNow());
  PressEnter();
  EXPECT_TRUE(vm->IsUnpackingNow());
  auto run = vm->CurrentRun();
  PressEnter();
  // The third press falls into a run in progress and must not put another in its place.
  EXPECT_EQ(vm->CurrentRun().State(), run.State());
  Wait(run);
  // One folder is the proof that the two fresh presses made one run: a second would have made a
  // numbered folder.
  EXPECT_EQ(SubFolders().size(), 1u);
}

TEST_F(UnpackingViewModelTests, ProgressKeepsOnlyChangedValuesBetweenZeroAndOne) {
  auto vm = Open({Zip("p.zip")});
  std::vector<double> seen;
  auto token = vm->PropertyChanged().Add([&](const std::any&, const platform::PropertyChangedEventArgs& e) {
    if (e.PropertyName == "Progress") seen.push_back(vm->Progress());
  });
  // From 0, the first 0.5 is a change and is announced, and the second is not. 1.2 and -0.1 lie
  // outside the range and are dropped, not moved to the nearest limit. That leaves 0.5 and 0.7.
  for (double value : {0.5, 0.5, 1.2, 0.7, -0.1}) vm->SetProgress(value);
  vm->PropertyChanged().Remove(token);
  EXPECT_EQ(seen, (std::vector<double>{0.5, 0.7}));
}

TEST_F(UnpackingViewModelTests, LongExtractedPathsAskFirstAndNoStopsTheRun) {
  auto vm = Open({Zip("long.zip")});
  // The argument says whether a sub-folder is to be added to the path. In the ordinary output
  // folder there is plenty of room, and the answer is yes without a question.
  EXPECT_TRUE(Wait(vm->CheckLengthOfPathAndNeedContinue(false)));
  EXPECT_TRUE(user.Shown("message").empty());

  // An output folder whose path and the longest entry's make 4,095 bytes: what Linux still takes. The
  // folder is real, made of names of 200 bytes.
  const std::string deepest = "Ünïcødé 日本.txt";
  auto longFolder = home;
  while (longFolder.string().size() + 1 + 200 + 1 + deepest.size() < 4095) longFolder /= std::string(200, 'x');
  // Fills the remaining bytes with one last name. The two single ones taken off are the slash
  // before this name and the slash before the entry; the loop above leaves at most 200 bytes,
  // which is a valid length for a name.
  longFolder /= std::string(4095 - longFolder.string().size() - 1 - 1 - deepest.size(), 'y');
  fs::create_directories(longFolder);
  workflow::DefaultSettingsProvider::Instance().SetSavedFolder(
      platform::storage::StorageFolder::GetFolderFromPathAsync(longFolder.string()).Get());
  vm.reset();
  auto vm2 = Open({Zip("long2.zip")});
  EXPECT_EQ(longFolder.string().size() + 1 + deepest.size(), 4095u);
  EXPECT_TRUE(Wait(vm2->CheckLengthOfPathAndNeedContinue(false)));  // 4,095: no question
  user.Script({MainPageResources::NoText(), {}});
  // The dated folder's name comes on top of the 4,095 bytes, so the same archive and output folder
  // now go over the limit and the scripted No is used.
  EXPECT_FALSE(Wait(vm2->CheckLengthOfPathAndNeedContinue(true)));  // in a sub-folder: over
  ASSERT_EQ(user.Shown("message").size(), 1u);
  EXPECT_EQ(user.Shown("message")[0].Text, UnpackingPageResources::LongPathMessage());
}

TEST_F(UnpackingViewModelTests, TheLongPathWarningFollowsWhatLinuxRefuses) {
  // Every entry counts, not only the deepest: a long name at the root is as fatal as a long path.
  auto tree = [](const std::string& rootFile, const std::string& deepFile) {
    // Builds a root with one file and one folder, s, with a file in it, so that a name can be
    // tried at either level.
    auto root = std::make_shared<Directory>("a.zip", "", 0);
    auto sub = std::make_shared<Directory>("s", "s/", 1);
    root->Directories().push_back(sub);
    root->Files().push_back(std::make_shared<workflow::File>(rootFile, rootFile, 1));
    sub->Files().push_back(std::make_shared<workflow::File>(deepFile, "s/" + deepFile, 1));
    return root;
  };
  // The limit for a single name lies between these two: 255 bytes are accepted and 256 are not,
  // however short the path around them is.
  const std::string name255(255, 'n'), name256(256, 'n');
  const std::string folder = "/home/person/out";
  struct Case {
    std::string rootFile, deepFile, subFolder;
    bool warns;
  } cases[] = {
      {name255, "x.txt", "", false},
      {name256, "x.txt", "", true},
      {"x.txt", name256, "", true},
      {"x.txt", "x.txt", name256, true},
      {"x.txt", std::string(4095 - folder.size() - 3, 'p').substr(0, 255), "", false},
  };
  // The first four rows try the limit for one name in each place it can occur: at the root, in a
  // folder and in the sub-folder's own name.
  for (const auto& c : cases)
    EXPECT_EQ(UnpackingViewModel::ExceedsLinuxPathLimits(folder, c.subFolder, tree(c.rootFile, c.deepFile)), c.warns)
        << c.rootFile.size() << " " << c.deepFile.size() << " " << c.subFolder.size();
  // The whole path: 4,095 bytes pass, 4,096 do not.
  std::string deepPath;
  while (deepPath.size() + 201 < 4095 - folder.size() - 1) deepPath += std::string(200, 'd') + "/";
  auto root = std::make_shared<Directory>("a.zip", "", 0);
  // The output folder has 16 bytes and deepPath ends up with 4,020. With one slash, 58 bytes are
  // left for the file's name, and the sum is 16 + 1 + 4,020 + 58 = 4,095. No single name comes
  // near 255, so only the whole path is tested.
  auto fits = deepPath + std::string(4095 - folder.size() - 1 - deepPath.size(), 'f');
  root->Files().push_back(std::make_shared<workflow::File>("f", fits, 1));
  EXPECT_FALSE(UnpackingViewModel::ExceedsLinuxPathLimits(folder, "", root));
  // One more letter makes 4,096. The file that fits stays in the tree, so one entry over the limit
  // must be enough for the warning.
  root->Files().push_back(std::make_shared<workflow::File>("g", fits + "g", 1));
  EXPECT_TRUE(UnpackingViewModel::ExceedsLinuxPathLimits(folder, "", root));
}

TEST_F(UnpackingViewModelTests, TheDeepestFileComesFromTheDeepestFoldersOnly) {
  auto root = std::make_shared<Directory>("a.zip", "", 0);
  auto sub = std::make_shared<Directory>("s", "s/", 1);
  root->Directories().push_back(sub);
  root->Files().push_back(std::make_shared<workflow::File>("long", "a-very-very-long-name-at-the-root.txt", 1));
  sub->Files().push_back(std::make_shared<workflow::File>("x", "s/x.txt", 1));
  sub->Files().push_back(std::make_shared<workflow::File>("y", "s/y.txt", 1));
  // Depth decides before length: the file at the root has the longer path but lies higher up. Of
  // the two files in s, with paths of the same length, the later one is returned. The empty file
  // passed in is the starting candidate.
  EXPECT_EQ(UnpackingViewModel::GetDeepestChildFile(root, std::make_shared<workflow::File>())->Path(), "s/y.txt");
}

TEST_F(UnpackingViewModelTests, OpeningTheOutputFolderOpensTheSavedFolderBeforeAnyRunAndTheSubFolderAfterOne) {
  // Set up before the first opening, so that the requests are recorded.
  RecordingLauncher launcher;
  auto vm = Open({Zip("o.zip")});
  ASSERT_TRUE(vm->IsCanOpenFileExplorer());
  Wait(vm->OpenOutputFolderAsync());
  Wait(vm->UnpackAsync());
  Wait(vm->OpenOutputFolderAsync());
  // Before any run there is only the saved folder to open; after one, the same command goes to the
  // folder that run made.
  EXPECT_EQ(launcher.Folders(), (std::vector<fs::path>{output, output / SubFolderName()}));
  EXPECT_EQ(vm->BusyCount(), 0);
}

TEST_F(UnpackingViewModelTests, ChangingTheOutputFolderRemembersItAndCancellingKeepsTheOldOne) {
  auto vm = Open({Zip("c.zip")});
  auto other = home / "other";
  fs::create_directories(other);
  // The picker is given its answer before the command asks for one. An empty answer, used further
  // down, stands for a person who cancels.
  picker->Answer({other});
  Wait(vm->ChangeSavedFolderAsync());
  EXPECT_EQ(vm->SavedFolderPath(), other.string());
  picker->Answer({});
  Wait(vm->ChangeSavedFolderAsync());
  EXPECT_EQ(vm->SavedFolderPath(), other.string());
  EXPECT_EQ(vm->BusyCount(), 0);
  // Asks the settings and not the page, to show that the choice was stored, and that the cancelled
  // attempt did not overwrite it.
  auto remembered = Wait(workflow::DefaultSettingsProvider::Instance().GetSavedFolder());
  EXPECT_EQ(remembered->Path(), other.string());
}

TEST_F(UnpackingViewModelTests, UnpackingWithoutAnOutputFolderAsksForOneAndChangesNothing) {
  auto vm = std::make_shared<UnpackingViewModel>();  // never initialised: no output folder known
  // The call returns normally after the message: a missing folder is a question to the person and
  // not an error of the run.
  Wait(vm->UnpackAsync());
  auto asked = user.Shown("message");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Text, PackingPageResources::ChooseOutputFolderText());
  EXPECT_FALSE(vm->IsUnpackingNow());
  EXPECT_EQ(vm->BusyCount(), 0);
}

TEST_F(UnpackingViewModelTests, APageLeftWhileItsInitializationWaitsOpensNothingForThePageAfterIt) {
  // A start that restores the history shows the restored page and goes on to the opened file's page
  // before the restored page's initialization is back from its first wait: it must not take the new
  // page's parameters, open that archive, unpack it or ask for its password.
  NavigateTo(NavigationSource::UnpackingPage, {Zip("restored.zip")});
  // Automatic unpacking and a password are both set, so a page that took these parameters by
  // mistake would give itself away with a run or a question.
  auto next = std::make_shared<workflow::FilesParameters>(std::vector<workflow::FileInfo>{InfoOf(Zip("opened.zip", "secret"))},
                                                          "opened.zip", /*isAutoUnpacking=*/true);
  auto restored = std::make_shared<UnpackingViewModel>();
  // Not waited for: the navigation that follows has to come while this is still at its first wait.
  auto initializing = restored->InitializeViewModelAsync();
  navigation->Navigate(NavigationSource::UnpackingPage, next);
  Wait(initializing);
  Pump();
  EXPECT_TRUE(restored->Files()->Items().empty());
  // No run was ever made, although the parameters now current ask for one.
  EXPECT_FALSE(restored->CurrentRun().IsValid());
  EXPECT_TRUE(user.Shown("password").empty());
  EXPECT_TRUE(SubFolders().empty());
  ExpectNoPasswordQuestionAnyMore();
}

TEST_F(UnpackingViewModelTests, APasswordRequestAfterThePageWentIsRefusedAtOnce) {
  auto vm = std::make_shared<UnpackingViewModel>();
  workflow::PasswordEventArgs args;
  // Called directly in place of the bridge. The question is posted to the UI thread, so it has not
  // been asked when this returns, and nothing runs it before the Pump.
  vm->OnPassword({}, args);
  vm.reset();  // the page is gone before the posted question runs
  Pump();
  // The empty string is the refusal. The request must get it even though the page is gone, as
  // whoever raised it waits for an answer.
  EXPECT_EQ(AnswerOf(args), "");
  EXPECT_TRUE(user.Shown("password").empty());
}

}  // namespace
}  // namespace tarvolin::testing
