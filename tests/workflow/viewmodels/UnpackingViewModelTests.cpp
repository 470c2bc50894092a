// GCC 12 cannot see through the coroutine frames of the scripted dialogs and folders that a task's
// stored result is set before it is moved out; the value is always engaged there.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "workflow/viewmodels/UnpackingViewModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <map>
#include <mutex>

#include "foundation/application/IApplicationInfo.h"
#include "platform/archive/EngineWorker.h"
#include "platform/archive/detail/FileSystemSeam.h"
#include "platform/storage/FileSystemFaults.h"
#include "platform/ui/InputEventArgs.h"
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
  explicit EngineLatch(workflow::ITarvolinProvider& bridge, bool packing = false) {
    auto hold = [this](const std::any&, const workflow::ArchiveProgressEventArgs&) {
      std::unique_lock lock(mutex_);
      if (open_) return;
      auto generation = generation_;
      ++reports_;
      for (auto it = waiters_.begin(); it != waiters_.end();) {
        if (reports_ >= it->first) {
          it->second.TrySetResult();
          it = waiters_.erase(it);
        } else {
          ++it;
        }
      }
      changed_.wait(lock, [&] { return open_ || generation_ != generation; });
    };
    release_ = workflow::AddBridgeHandler(packing ? bridge.PackingProgressChanged() : bridge.ArchiveProgress(), hold);
  }
  ~EngineLatch() {
    Open();
    release_();
  }
  /// Completes once the engine has been held `count` times in all (the test pumps meanwhile).
  platform::async::Task<> Held(int count = 1) {
    std::lock_guard lock(mutex_);
    platform::async::TaskCompletionSource<> source;
    if (reports_ >= count) source.TrySetResult();
    else waiters_.emplace_back(count, source);
    return source.GetTask();
  }
  /// Lets the reports held now go on; later ones are held again.
  void Release() {
    std::lock_guard lock(mutex_);
    ++generation_;
    changed_.notify_all();
  }
  /// Holds nothing any more.
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  workflow::BridgeUnsubscribe release_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int reports_ = 0;
  int generation_ = 0;
  std::vector<std::pair<int, platform::async::TaskCompletionSource<>>> waiters_;
  bool open_ = false;
};

class UnpackingViewModelTests : public ViewModelFixture {
 protected:
  UnpackingViewModelTests() {
    home = TestHome();
    tree = home / "tree";
    WriteFile(tree / "docs" / "readme.txt", "read me\n");
    WriteFile(tree / "docs" / "deep" / "inner.txt", "inner\n");
    fs::create_directories(tree / "docs" / "empty");
    WriteFile(tree / "zero.bin", "");
    WriteFile(tree / "Ünïcødé 日本.txt", "non-ascii\n");
    output = home / "out";
    fs::create_directories(output);
    workflow::DefaultSettingsProvider::Instance().SetSavedFolder(
        platform::storage::StorageFolder::GetFolderFromPathAsync(output.string()).Get());
  }

  /// A zip of the sample tree made by the zip tool, with a password when one is given.
  fs::path Zip(const std::string& name, const std::string& password = {}) {
    auto path = home / name;
    std::string command = "cd '" + tree.string() + "' && zip -r " + (password.empty() ? "" : "-P '" + password + "' ") +
                          "'" + path.string() + "' docs zero.bin 'Ünïcødé 日本.txt'";
    EXPECT_EQ(Shell(command), 0) << command;
    return path;
  }

  /// A 7z of part of the sample tree made by the 7-Zip tool with AES encryption, of the names too when
  /// `names` is set; the engine can read neither.
  fs::path Encrypted7z(const std::string& name, bool names) {
    auto path = home / name;
    std::string command = "cd '" + tree.string() + "' && 7zz a -p's3cret' -mhe=" + (names ? "on" : "off") + " '" +
                          path.string() + "' docs zero.bin";
    EXPECT_EQ(Shell(command), 0) << command;
    return path;
  }

  /// Opens the page on `items` and waits until the view model has opened them.
  std::shared_ptr<UnpackingViewModel> Open(std::vector<fs::path> items, bool autoUnpack = false) {
    NavigateTo(NavigationSource::UnpackingPage, std::move(items), autoUnpack);
    auto vm = std::make_shared<UnpackingViewModel>();
    Wait(vm->InitializeViewModelAsync());
    Pump();
    return vm;
  }

  static std::vector<std::string> Names(const UnpackingViewModel::FileList& list) {
    std::vector<std::string> names;
    for (const auto& item : list) names.push_back(item->Name());
    return names;
  }
  static std::shared_ptr<IFile> Find(const UnpackingViewModel::FileList& list, const std::string& name) {
    for (const auto& item : list)
      if (item->Name() == name) return item;
    return nullptr;
  }
  std::vector<fs::path> SubFolders() const {
    std::vector<fs::path> folders;
    for (const auto& e : fs::directory_iterator(output)) folders.push_back(e.path());
    std::sort(folders.begin(), folders.end());
    return folders;
  }
  std::string SubFolderName() const {
    auto info = foundation::Factory::CommonFactory().GetInstance<foundation::application::IApplicationInfo>();
    return info->ApplicationInternalName() + " " +
           workflow::LocalDateText::Format(ui.clock->UtcNow(), "dd.MMM.yyyy HH-mm-ss");
  }
  std::vector<std::shared_ptr<workflow::Operation>> Recent() { return StoredRecent(); }
  /// A page that went leaves no handler on the shared bridge: a later password request asks nobody.
  void ExpectNoPasswordQuestionAnyMore() {
    auto before = user.Shown("password").size();
    workflow::PasswordEventArgs args;
    RaisePassword(*bridge, args);
    Pump();
    EXPECT_EQ(user.Shown("password").size(), before);
  }
  void PressEnter(std::uint32_t repeat = 0) {
    platform::ui::KeyRoutedEventArgs args(nullptr, platform::ui::VirtualKey::Enter);
    args.KeyStatus.RepeatCount = repeat;
    ui.window->Content()->RaiseKeyDown(args);
    Pump();
  }

  fs::path home;
  fs::path tree;
  fs::path output;
};

TEST_F(UnpackingViewModelTests, OpensTheArchiveShowsItsRootAndBrowsesItsFolders) {
  auto vm = Open({Zip("sample.zip")});
  ASSERT_NE(vm->RootFolder(), nullptr);
  EXPECT_EQ(vm->CurrentDirectoryPath(), "sample.zip");
  EXPECT_EQ(vm->CurrentDirectorySnappedPath(), "sample.zip");
  EXPECT_EQ(Names(*vm->Files()), (std::vector<std::string>{"docs", "zero.bin", "Ünïcødé 日本.txt"}));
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
  EXPECT_EQ(names.front() == "deep" || names.front() == "empty", true);
  EXPECT_EQ(names.back(), "readme.txt");
  vm->ItemTappedCommand()->Execute(Find(*vm->Files(), "deep"));
  EXPECT_EQ(vm->CurrentDirectoryPath(), "sample.zip/.../deep");
  EXPECT_EQ(vm->CurrentDirectorySnappedPath(), "/.../deep");

  vm->GoUpCommand()->Execute({});
  vm->GoUpCommand()->Execute({});
  EXPECT_EQ(vm->CurrentDirectoryPath(), "sample.zip");
  EXPECT_EQ(vm->CurrentDirectorySnappedPath(), "sample.zip");
  vm->GoUpCommand()->Execute({});  // at the root: nothing
  EXPECT_EQ(Names(*vm->Files()).size(), 3u);
}

TEST_F(UnpackingViewModelTests, SelectionModeDecidesWhatTapsAndTheSelectionDo) {
  auto vm = Open({Zip("sample.zip")});
  vm->SelectCommand()->Execute({});
  EXPECT_EQ(vm->SelectionMode(), ListViewSelectionMode::Multiple);
  EXPECT_TRUE(vm->IsCanSelectAll());
  vm->ItemTappedCommand()->Execute(Find(*vm->Files(), "docs"));  // no browsing while selecting
  EXPECT_EQ(vm->CurrentDirectoryPath(), "sample.zip");

  for (const auto& item : *vm->Files()) vm->SelectedFiles()->Append(item);
  Pump();
  EXPECT_FALSE(vm->IsCanSelectAll());
  EXPECT_FALSE(vm->SelectAllCommand()->CanExecute({}));
  EXPECT_TRUE(vm->ClearSelectionCommand()->CanExecute({}));
  vm->ClearSelectionCommand()->Execute({});
  EXPECT_EQ(vm->SelectedFiles()->Size(), 0u);
  EXPECT_TRUE(vm->IsCanSelectAll());

  vm->SelectCommand()->Execute({});
  EXPECT_EQ(vm->SelectionMode(), ListViewSelectionMode::None);
  EXPECT_FALSE(vm->IsCanSelectAll());
  vm->SelectedFiles()->Append(vm->Files()->Items().front());  // outside selection mode nothing stays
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
    fs::remove_all(output);
    fs::create_directories(output);
    auto vm = Open({archive});
    if (!c.select.empty()) {
      vm->SelectCommand()->Execute({});
      for (const auto& name : c.select) {
        auto slash = name.find('/');
        if (slash == std::string::npos) {
          vm->SelectedFiles()->Append(Find(*vm->Files(), name));
        } else {
          auto docs = std::dynamic_pointer_cast<Directory>(Find(*vm->Files(), name.substr(0, slash)));
          for (const auto& d : docs->Directories())
            if (d->Name() == name.substr(slash + 1)) vm->SelectedFiles()->Append(d);
        }
      }
    }
    auto expectedName = SubFolderName();
    vm->UnpackCommand()->Execute({});
    EXPECT_TRUE(vm->IsUnpackingNow()) << c.name;
    EXPECT_FALSE(vm->UnpackCommand()->CanExecute({}));
    Wait(vm->CurrentRun());
    auto folders = SubFolders();
    ASSERT_EQ(folders.size(), 1u) << c.name;
    EXPECT_EQ(folders[0].filename().string(), expectedName);
    EXPECT_EQ(TreeContents(folders[0]), c.expected) << c.name;
    EXPECT_TRUE(vm->IsUnpackingNow());  // the completion message is showing
    EXPECT_TRUE(vm->IsNeedShowCompletedMessage());
    EXPECT_EQ(vm->Progress(), 1.0);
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
  auto folder = SubFolders().at(0);

  ASSERT_EQ(toasts.Toasts().size(), 1u);
  EXPECT_EQ(toasts.Toasts()[0]->Text(0), UnpackingPageResources::UnpackingCompletedSuccesfullyText());
  EXPECT_EQ(toasts.Toasts()[0]->Text(1), workflow::CommonResources::ClickToOpenFolderLabel());
  EXPECT_EQ(ClipboardTexts(), std::vector<std::string>{folder.string()});
  EXPECT_EQ(vm->CompletedMessageTitle(),
            workflow::FormatText(UnpackingPageResources::CompletedMessageTitlePattern(), {folder.string()}));
  EXPECT_EQ(vm->CompletedMessageText(), workflow::CommonResources::PressToOpenLabel());

  auto recent = Recent();
  ASSERT_EQ(recent.size(), 1u);
  EXPECT_EQ(recent[0]->Name(), "report.zip");
  EXPECT_EQ(recent[0]->Path(), folder.string());
  EXPECT_EQ(recent[0]->Type(), workflow::OperationType::Unpack);
  EXPECT_EQ(recent[0]->Size(), "0 MB");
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
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "out-link")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "absolute-link")));
  EXPECT_EQ(ToastTexts().back(), UnpackingPageResources::UnpackingCompletedSuccesfullyText());
  EXPECT_EQ(vm->CompletedMessageText(),
            workflow::CommonResources::PressToOpenLabel() + "\n" +
                workflow::FormatText(UnpackingPageResources::SkippedEntriesPattern(), {"2"}));
}

TEST_F(UnpackingViewModelTests, TwoRunsInTheSameSecondGetTwoSubFoldersAndEachIsReportedAsCreated) {
  auto vm = Open({Zip("twice.zip")});
  Wait(vm->UnpackAsync());
  vm->StopCommand()->Execute({});
  Wait(vm->UnpackAsync());
  auto folders = SubFolders();
  ASSERT_EQ(folders.size(), 2u);
  auto first = output / SubFolderName();
  auto second = folders[0] == first ? folders[1] : folders[0];
  EXPECT_TRUE(fs::exists(first));
  // A free name of the platform's making: the dated name numbered at its end (a folder has no
  // extension to keep, whatever dots the date puts in it).
  EXPECT_EQ(second.filename().string(), first.filename().string() + " (2)");
  EXPECT_EQ(ClipboardTexts(), (std::vector<std::string>{first.string(), second.string()}));
  auto recent = Recent();
  ASSERT_EQ(recent.size(), 2u);
  EXPECT_EQ(recent[0]->Path(), second.string());
  EXPECT_EQ(recent[1]->Path(), first.string());
  EXPECT_EQ(TreeContents(first), TreeContents(second));
}

TEST_F(UnpackingViewModelTests, AWrongPasswordIsAskedAgainWithTheWrongPasswordTextsThenTheRightOneExtracts) {
  auto vm = Open({Zip("locked.zip", "s3cret")});
  user.Script({UnpackingPageResources::OKLabel(), "wrong"});
  user.Script({UnpackingPageResources::OKLabel(), "s3cret"});
  Wait(vm->UnpackAsync());
  while (vm->BusyCount() > 0 || !vm->CurrentRun().IsCompleted()) Wait(vm->CurrentRun());

  auto asked = user.Shown("password");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].Title, UnpackingPageResources::PasswordMessageTitle());
  EXPECT_EQ(asked[0].Text, UnpackingPageResources::PasswordMessageText());
  EXPECT_EQ(asked[0].Buttons, (std::vector<std::string>{UnpackingPageResources::OKLabel(), MainPageResources::CancelText()}));
  EXPECT_EQ(asked[1].Title, UnpackingPageResources::WrongPasswordMessageTitle());
  EXPECT_EQ(asked[1].Text, UnpackingPageResources::WrongPasswordMessageText());
  auto folders = SubFolders();
  ASSERT_EQ(folders.size(), 1u);  // the failed attempt's folder is gone
  EXPECT_EQ(TreeContents(folders[0]).at("docs/readme.txt"), "read me\n");
  EXPECT_EQ(ToastTexts(), std::vector<std::string>{UnpackingPageResources::UnpackingCompletedSuccesfullyText()});
  EXPECT_EQ(vm->BusyCount(), 0);
  EXPECT_FALSE(vm->IsNowPasswordEntering());
}

TEST_F(UnpackingViewModelTests, RefusingThePasswordRemovesTheSubFolderQuietlyAndReturnsToIdle) {
  auto vm = Open({Zip("locked.zip", "s3cret")});
  user.Script({MainPageResources::CancelText(), "typed"});
  Wait(vm->UnpackAsync());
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
    const auto toastsBefore = ToastTexts().size();
    auto vm = Open({archive});
    ASSERT_NE(vm->RootFolder(), nullptr);  // its names are readable
    vm->SetIsUnpackToSubFolder(intoSubFolder);
    user.Script({UnpackingPageResources::OKLabel(), "s3cret"});
    user.Script({UnpackingPageResources::OKLabel(), "s3cret"});
    Wait(vm->UnpackAsync());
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
  auto vm = Open({archive});
  EXPECT_EQ(ToastTexts(), std::vector<std::string>{MainPageResources::CantOpenEncryptedArchive()});
  EXPECT_EQ(navigation->CurrentSource(), NavigationSource::MainPage);
  EXPECT_TRUE(user.Shown("password").empty());
}

TEST_F(UnpackingViewModelTests, AMultiPartArchivePickedInShuffledOrderOpensAndExtracts) {
  auto whole = Zip("whole.zip");
  auto bytes = ReadFile(whole);
  std::vector<fs::path> parts;
  std::size_t size = bytes.size() / 3 + 1;
  for (int i = 0; i < 3; ++i) {
    auto part = home / ("split.zip.00" + std::to_string(i + 1));
    WriteFile(part, bytes.substr(i * size, size));
    parts.push_back(part);
  }
  auto vm = Open({parts[2], parts[0], parts[1]});
  ASSERT_NE(vm->RootFolder(), nullptr);
  EXPECT_EQ(vm->RootFolder()->Name(), "split.zip");
  Wait(vm->UnpackAsync());
  auto folders = SubFolders();
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(TreeContents(folders[0]).at("Ünïcødé 日本.txt"), "non-ascii\n");
  auto recent = Recent();
  ASSERT_EQ(recent.size(), 1u);
  EXPECT_EQ(recent[0]->Name(), "split.zip.001");
  auto list = platform::storage::StorageApplicationPermissions::FutureAccessList();
  EXPECT_EQ(list->GetFileAsync(recent[0]->FileToken()).Get()->Path(), parts[0].string());
}

TEST_F(UnpackingViewModelTests, AMultiPartOpenWithNoVolumeLeftIsRefusedWithTheOpenErrorAndGoesBack) {
  auto gone = home / "gone.zip.001";
  WriteFile(gone, "x");
  auto info = InfoOf(gone);
  fs::remove(gone);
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
  WriteFile(broken, "PK\x03\x04 this is not really an archive");
  auto vm = Open({broken}, /*autoUnpack=*/true);
  EXPECT_EQ(ToastTexts(), std::vector<std::string>{MainPageResources::CantOpenArchive()});
  EXPECT_EQ(navigation->CurrentSource(), NavigationSource::MainPage);
  EXPECT_FALSE(vm->CurrentRun().IsValid());  // no automatic extraction
  ExpectNoPasswordQuestionAnyMore();
  EXPECT_EQ(navigation->Navigating().HandlerCount(), 0u);
  PressEnter();  // the page is gone: Enter starts nothing
  EXPECT_FALSE(vm->IsUnpackingNow());
}

TEST_F(UnpackingViewModelTests, AFileActivationUnpacksAsSoonAsTheArchiveIsOpen) {
  auto vm = Open({Zip("auto.zip")}, /*autoUnpack=*/true);
  ASSERT_TRUE(vm->CurrentRun().IsValid());
  Wait(vm->CurrentRun());
  EXPECT_EQ(SubFolders().size(), 1u);
}

TEST_F(UnpackingViewModelTests, StopMidRunCancelsItKeepsTheSubFolderAndAnotherRunThenCompletes) {
  auto vm = Open({Zip("stop.zip")});
  {
    EngineLatch latch(*bridge);
    vm->UnpackCommand()->Execute({});
    Wait(latch.Held());
    vm->StopCommand()->Execute({});
    EXPECT_FALSE(vm->IsUnpackingNow());
    EXPECT_TRUE(vm->UnpackCommand()->CanExecute({}));
    // Enter at once: the second run waits until the first has returned, and keeps its own stop.
    PressEnter();
    EXPECT_TRUE(vm->IsUnpackingNow());
    latch.Release();
    Wait(latch.Held(2));  // the second run is held now
    Pump();
    EXPECT_EQ(ToastTexts(), std::vector<std::string>{UnpackingPageResources::UnpackingCanceledSuccesfullyText()});
    vm->StopCommand()->Execute({});
    latch.Release();
    Wait(vm->CurrentRun());
  }
  EXPECT_EQ(ToastTexts(), (std::vector<std::string>{UnpackingPageResources::UnpackingCanceledSuccesfullyText(),
                                                    UnpackingPageResources::UnpackingCanceledSuccesfullyText()}));
  EXPECT_EQ(SubFolders().size(), 2u);  // a stopped run keeps its folder
  Wait(vm->UnpackAsync());
  EXPECT_EQ(ToastTexts().back(), UnpackingPageResources::UnpackingCompletedSuccesfullyText());
  EXPECT_EQ(vm->BusyCount(), 0);
}

TEST_F(UnpackingViewModelTests, LeavingThePageMidRunAsksFirstThenStopsAndReleasesTheBridge) {
  auto vm = Open({Zip("leave.zip")});
  EngineLatch latch(*bridge);
  vm->UnpackCommand()->Execute({});
  Wait(latch.Held());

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
  EXPECT_FALSE(vm->IsUnpackingNow());
  latch.Open();
  Wait(vm->CurrentRun());
  EXPECT_EQ(ToastTexts(), std::vector<std::string>{UnpackingPageResources::UnpackingCanceledSuccesfullyText()});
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
  for (const auto& entry : navigation->NavigationStack()) stack.push_back(*entry->Source);
  EXPECT_EQ(stack, (std::vector<NavigationSource>{NavigationSource::MainPage, NavigationSource::UnpackingPage,
                                                  NavigationSource::MainPage, NavigationSource::PackingPage}));
  EXPECT_TRUE(user.Shown("message").empty());
}

TEST_F(UnpackingViewModelTests, LeavingWhileThePasswordIsAskedCancelsTheDialogAndTheEngineIsAnsweredWithARefusal) {
  auto vm = Open({Zip("locked.zip", "s3cret")});
  vm->UnpackCommand()->Execute({});
  while (user.PendingCount() == 0) Pump();
  EXPECT_TRUE(vm->IsNowPasswordEntering());
  navigation->GoBack();
  Pump();
  EXPECT_EQ(navigation->CurrentSource(), NavigationSource::UnpackingPage);  // the dialog went, the page stays
  Wait(vm->CurrentRun());
  EXPECT_FALSE(vm->IsUnpackingNow());
  EXPECT_FALSE(vm->IsNowPasswordEntering());
  EXPECT_TRUE(SubFolders().empty());
}

TEST_F(UnpackingViewModelTests, AFullDiskWhileExtractingShowsTheMessageAndRemovesTheSubFolder) {
  auto vm = Open({Zip("full.zip")});
  platform::archive::detail::SetPwriteForTesting([](int, const void*, std::size_t, off_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  });
  Wait(vm->UnpackAsync());
  platform::archive::detail::SetPwriteForTesting({});
  auto asked = user.Shown("message");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Text, PackingPageResources::NotEnoughFreeMemoryMessage());
  EXPECT_EQ(asked[0].Title, MainPageResources::WarningTitle());
  EXPECT_TRUE(SubFolders().empty());
  EXPECT_TRUE(Recent().empty());
  EXPECT_FALSE(vm->IsUnpackingNow());
}

// A run the engine stops at one of its limits says which limit, with its figure, on the open and on
// the unpack (the worker here ends without a result, as one that ran out of memory does).
TEST_F(UnpackingViewModelTests, AnEngineStoppedAtItsMemoryLimitSaysSoWithTheLimit) {
  auto limit = std::to_string(platform::archive::EngineWorker::AddressSpaceLimit() >> 20) + " MiB";
  auto said = [&](std::string pattern) { return pattern.replace(pattern.find("{0}"), 3, limit); };
  auto archive = Zip("memory.zip");
  auto vm = Open({archive});
  platform::archive::EngineWorker::SetFaultForTesting("exit");
  Wait(vm->UnpackAsync());
  EXPECT_EQ(ToastTexts().back(), said(UnpackingPageResources::UnpackingMemoryLimitPattern()));
  EXPECT_FALSE(vm->IsUnpackingNow());
  Open({archive});
  platform::archive::EngineWorker::SetFaultForTesting({});
  EXPECT_EQ(ToastTexts().back(), said(MainPageResources::CantOpenArchiveMemoryLimitPattern()));
}

TEST_F(UnpackingViewModelTests, ARunThatFailsLeavesNoFlagBusyCountOrHandlerBehind) {
  auto vm = Open({Zip("fail.zip")});
  platform::storage::FileSystemFaults::SetForTesting([](platform::storage::FileOperation operation, const std::string& path) {
    if (operation == platform::storage::FileOperation::CreateFolder) throw platform::storage::FileSystemFaults::AccessDenied(path);
  });
  auto run = vm->UnpackAsync();
  WaitEnded(run);
  platform::storage::FileSystemFaults::SetForTesting({});
  EXPECT_TRUE(run.IsFaulted());
  EXPECT_FALSE(vm->IsUnpackingNow());
  EXPECT_EQ(vm->BusyCount(), 0);
  EXPECT_TRUE(vm->UnpackCommand()->CanExecute({}));
  Wait(vm->UnpackAsync());  // the next run works normally
  EXPECT_EQ(SubFolders().size(), 1u);
}

TEST_F(UnpackingViewModelTests, EnterStartsOneRunAndRepeatsAreIgnored) {
  auto vm = Open({Zip("enter.zip")});
  PressEnter(/*repeat=*/1);
  EXPECT_FALSE(vm->IsUnpackingNow());
  PressEnter();
  EXPECT_TRUE(vm->IsUnpackingNow());
  auto run = vm->CurrentRun();
  PressEnter();
  EXPECT_EQ(vm->CurrentRun().State(), run.State());
  Wait(run);
  EXPECT_EQ(SubFolders().size(), 1u);
}

TEST_F(UnpackingViewModelTests, ProgressKeepsOnlyChangedValuesBetweenZeroAndOne) {
  auto vm = Open({Zip("p.zip")});
  std::vector<double> seen;
  auto token = vm->PropertyChanged().Add([&](const std::any&, const platform::PropertyChangedEventArgs& e) {
    if (e.PropertyName == "Progress") seen.push_back(vm->Progress());
  });
  for (double value : {0.5, 0.5, 1.2, 0.7, -0.1}) vm->SetProgress(value);
  vm->PropertyChanged().Remove(token);
  EXPECT_EQ(seen, (std::vector<double>{0.5, 0.7}));
}

TEST_F(UnpackingViewModelTests, LongExtractedPathsAskFirstAndNoStopsTheRun) {
  // 240 characters of output folder, a sub-folder name of its own, and the deepest file's path.
  auto vm = Open({Zip("long.zip")});
  auto deepest = UnpackingViewModel::GetDeepestChildFile(vm->RootFolder(), std::make_shared<workflow::File>());
  ASSERT_EQ(deepest->Path(), "docs/deep/inner.txt");
  EXPECT_TRUE(Wait(vm->CheckLengthOfPathAndNeedContinue(false)));
  EXPECT_TRUE(user.Shown("message").empty());

  // An output folder whose path and the deepest file's make 257 characters.
  auto longFolder = home / std::string(257 - home.string().size() - 1 - deepest->Path().size(), 'x');
  fs::create_directories(longFolder);
  workflow::DefaultSettingsProvider::Instance().SetSavedFolder(
      platform::storage::StorageFolder::GetFolderFromPathAsync(longFolder.string()).Get());
  vm.reset();
  auto vm2 = Open({Zip("long2.zip")});
  EXPECT_EQ(longFolder.string().size() + deepest->Path().size(), 257u);
  EXPECT_TRUE(Wait(vm2->CheckLengthOfPathAndNeedContinue(false)));  // 257: no question
  user.Script({MainPageResources::NoText(), {}});
  EXPECT_FALSE(Wait(vm2->CheckLengthOfPathAndNeedContinue(true)));  // with the separator: 258
  ASSERT_EQ(user.Shown("message").size(), 1u);
  EXPECT_EQ(user.Shown("message")[0].Text, UnpackingPageResources::LongPathMessage());
}

TEST_F(UnpackingViewModelTests, TheDeepestFileComesFromTheDeepestFoldersOnly) {
  auto root = std::make_shared<Directory>("a.zip", "", 0);
  auto sub = std::make_shared<Directory>("s", "s/", 1);
  root->Directories().push_back(sub);
  root->Files().push_back(std::make_shared<workflow::File>("long", "a-very-very-long-name-at-the-root.txt", 1));
  sub->Files().push_back(std::make_shared<workflow::File>("x", "s/x.txt", 1));
  sub->Files().push_back(std::make_shared<workflow::File>("y", "s/y.txt", 1));
  EXPECT_EQ(UnpackingViewModel::GetDeepestChildFile(root, std::make_shared<workflow::File>())->Path(), "s/y.txt");
}

TEST_F(UnpackingViewModelTests, OpeningTheOutputFolderOpensTheSavedFolderBeforeAnyRunAndTheSubFolderAfterOne) {
  RecordingLauncher launcher;
  auto vm = Open({Zip("o.zip")});
  ASSERT_TRUE(vm->IsCanOpenFileExplorer());
  Wait(vm->OpenOutputFolderAsync());
  Wait(vm->UnpackAsync());
  Wait(vm->OpenOutputFolderAsync());
  EXPECT_EQ(launcher.Folders(), (std::vector<fs::path>{output, output / SubFolderName()}));
  EXPECT_EQ(vm->BusyCount(), 0);
}

TEST_F(UnpackingViewModelTests, ChangingTheOutputFolderRemembersItAndCancellingKeepsTheOldOne) {
  auto vm = Open({Zip("c.zip")});
  auto other = home / "other";
  fs::create_directories(other);
  picker->Answer({other});
  Wait(vm->ChangeSavedFolderAsync());
  EXPECT_EQ(vm->SavedFolderPath(), other.string());
  picker->Answer({});
  Wait(vm->ChangeSavedFolderAsync());
  EXPECT_EQ(vm->SavedFolderPath(), other.string());
  EXPECT_EQ(vm->BusyCount(), 0);
  auto remembered = Wait(workflow::DefaultSettingsProvider::Instance().GetSavedFolder());
  EXPECT_EQ(remembered->Path(), other.string());
}

TEST_F(UnpackingViewModelTests, UnpackingWithoutAnOutputFolderAsksForOneAndChangesNothing) {
  auto vm = std::make_shared<UnpackingViewModel>();  // never initialised: no output folder known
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
  auto next = std::make_shared<workflow::FilesParameters>(std::vector<workflow::FileInfo>{InfoOf(Zip("opened.zip", "secret"))},
                                                          "opened.zip", /*isAutoUnpacking=*/true);
  auto restored = std::make_shared<UnpackingViewModel>();
  auto initializing = restored->InitializeViewModelAsync();
  navigation->Navigate(NavigationSource::UnpackingPage, next);
  Wait(initializing);
  Pump();
  EXPECT_TRUE(restored->Files()->Items().empty());
  EXPECT_FALSE(restored->CurrentRun().IsValid());
  EXPECT_TRUE(user.Shown("password").empty());
  EXPECT_TRUE(SubFolders().empty());
  ExpectNoPasswordQuestionAnyMore();
}

TEST_F(UnpackingViewModelTests, APasswordRequestAfterThePageWentIsRefusedAtOnce) {
  auto vm = std::make_shared<UnpackingViewModel>();
  workflow::PasswordEventArgs args;
  vm->OnPassword({}, args);
  vm.reset();  // the page is gone before the posted question runs
  Pump();
  EXPECT_EQ(AnswerOf(args), "");
  EXPECT_TRUE(user.Shown("password").empty());
}

}  // namespace
}  // namespace tarvolin::testing
