/*
 * Runs MainViewModel against a scripted picker, a scripted message box and the stored list of
 * recent operations. Tests put entries into the store through RecentProvider, let the view model
 * load them, and compare the shown list with the stored one. The picker tests script an answer,
 * run a pick, and then read the navigation's current page and parameters to see what was handed to
 * the packing or unpacking page. Errors from commands that no one awaits are collected in a list
 * through the unhandled-error handler.
 */
#include "workflow/viewmodels/MainViewModel.h"

#include <gtest/gtest.h>

#include "platform/appmodel/DeviceFamily.h"
#include "platform/async/Tasks.h"
#include "platform/core/Exceptions.h"
#include "platform/storage/ApplicationData.h"
#include "platform/storage/StorageApplicationPermissions.h"
#include "tests/support/TestSupport.h"
#include "tests/support/system/ScriptedPickerPresenter.h"
#include "tests/workflow/viewmodels/ViewModelTestSupport.h"
#include "workflow/navigation/FilesParameters.h"
#include "workflow/providers/RecentProvider.h"
#include "workflow/resources/MainPageResources.h"
#include "workflow/viewmodels/CommonViewModel.h"
#include "workflow/viewmodels/RecentOperationsViewModel.h"
#include "workflow/viewmodels/ViewModelLocator.h"

namespace tarvolin::workflow {
namespace {

namespace storage = platform::storage;
using tarvolin::testing::MakeScratchFolder;
using tarvolin::testing::PropertyLog;

// Installs a scripted picker and an error handler around each test. The members are built in the
// order of their declaration, so the world and the picker exist before the view model that uses
// them, and they are destroyed after it.
class MainViewModelTests : public ::testing::Test {
 protected:
  MainViewModelTests() {
    // The handler captures this fixture, so it has to be removed before the failures list is gone;
    // the destructor does that.
    platform::async::SetUnhandledErrorHandler([this](std::exception_ptr error) { failures.push_back(error); });
  }
  ~MainViewModelTests() override {
    storage::PickerPresenter::Set(nullptr);
    platform::async::SetUnhandledErrorHandler(nullptr);
  }

  // Stores an entry with a name and a path and waits until the store has it. The view model does
  // not see it until its list is loaded again. Entries recorded later come first in the list.
  std::shared_ptr<Operation> Recorded(const std::string& name) {
    auto operation = std::make_shared<Operation>();
    operation->SetName(name);
    operation->SetPath("/archives/" + name);
    world.dispatcher->RunUntil(RecentProvider::Instance().AddRecentOperationAsync(operation));
    return operation;
  }
  std::vector<std::string> Shown() const {
    std::vector<std::string> names;
    for (const auto& operation : *model->RecentOperation()) names.push_back(operation->Name());
    return names;
  }
  std::filesystem::path File(const std::string& name) {
    auto path = picked_ / name;
    tarvolin::testing::WriteFile(path, "archive");
    return path;
  }
  // Gives null when the page got no parameters or parameters of another type, so tests assert the
  // pointer before they use it.
  std::shared_ptr<FilesParameters> ShownFiles() const {
    return std::dynamic_pointer_cast<FilesParameters>(world.navigation->Parameters());
  }

  tarvolin::testing::ViewModelWorld world;
  std::filesystem::path picked_ = MakeScratchFolder("picked");
  std::shared_ptr<tarvolin::testing::ScriptedPickerPresenter> picker = tarvolin::testing::ScriptedPickerPresenter::Install();
  std::vector<std::exception_ptr> failures;
  std::shared_ptr<MainViewModel> model = std::make_shared<MainViewModel>();
};

TEST_F(MainViewModelTests, ShowingThePageLoadsTheRecentListAfreshEveryTime) {
  Recorded("old.zip");
  Recorded("new.zip");
  PropertyLog log(*model);
  world.dispatcher->RunUntil(model->InitializeRecentOperation());
  EXPECT_EQ(Shown(), (std::vector<std::string>{"new.zip", "old.zip"}));
  // One load announces the list twice, so a listener has to expect more than one change for each
  // load.
  EXPECT_EQ(log.Count("RecentOperation"), 2u);

  // Two shows whose loads overlap still list every entry once.
  auto first = model->InitializeRecentOperation();
  auto second = model->InitializeRecentOperation();
  world.dispatcher->RunUntil(first);
  world.dispatcher->RunUntil(second);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"new.zip", "old.zip"}));
  // Two entries do not make the layout compact here; the phone test below shows the device flag
  // that is needed as well.
  EXPECT_FALSE(model->IsCompact());
}

TEST_F(MainViewModelTests, TheHintShowsUntilAnyValueIsStoredUnderItsKey) {
  auto settings = storage::ApplicationData::Current()->LocalSettings();
  model->InitializeViewModelExecute();
  EXPECT_TRUE(model->IsNeedShowRecentHint());
  settings->Values().Insert("RecentHintKey", storage::PropertyValue(std::string("anything")));
  model->InitializeViewModelExecute();
  EXPECT_FALSE(model->IsNeedShowRecentHint());
  // Even a stored false hides the hint: what counts is that the key exists, not its value.
  // Removing the key brings the hint back.
  settings->Values().Insert("RecentHintKey", storage::PropertyValue(false));
  model->InitializeViewModelExecute();
  EXPECT_FALSE(model->IsNeedShowRecentHint());
  settings->Values().Remove("RecentHintKey");
  model->InitializeViewModelExecute();
  EXPECT_TRUE(model->IsNeedShowRecentHint());
  // The calls above return without a task to await, so the work they queued is run here before the
  // fixture is torn down.
  world.Pump();
}

TEST_F(MainViewModelTests, OnAPhoneTheCompactLayoutFollowsTheList) {
  // The flag sits on the shared common view model, from which the main view model takes it.
  ViewModelLocator::Common()->SetIsMobileDevice(true);
  world.dispatcher->RunUntil(model->InitializeRecentOperation());
  EXPECT_FALSE(model->IsCompact());  // an empty list keeps the full layout
  Recorded("a.zip");
  world.dispatcher->RunUntil(model->InitializeRecentOperation());
  EXPECT_TRUE(model->IsCompact());
  world.dispatcher->RunUntil(model->ClearRecentExecute());
  EXPECT_FALSE(model->IsCompact());
}

TEST_F(MainViewModelTests, PackingStartsEmptyOrWithAPickedFolder) {
  world.navigation->Navigate(NavigationSource::MainPage);
  // Packing files opens the page directly, without a picker and without parameters. The single
  // pick counted further down belongs to the folder command.
  model->PickFilesForPackingCommand()->Execute({});
  EXPECT_EQ(world.navigation->CurrentSource(), NavigationSource::PackingPage);
  EXPECT_EQ(world.navigation->Parameters(), nullptr);
  EXPECT_EQ(model->BusyCount(), 0);

  world.navigation->GoBack();
  auto folder = MakeScratchFolder("to-pack");
  // The answer is scripted before the command runs, so the pick completes without further help.
  picker->Answer({folder});
  world.dispatcher->RunUntil(model->PickFolderForPackingExecute());
  ASSERT_EQ(picker->Picks().size(), 1u);
  const auto& pick = picker->Picks()[0];
  EXPECT_TRUE(pick.Folder);
  EXPECT_EQ(pick.Options.SuggestedStartLocation, storage::PickerLocationId::Desktop);
  EXPECT_EQ(pick.Options.ViewMode, storage::PickerViewMode::List);
  EXPECT_EQ(pick.Options.FileTypeFilter, std::vector<std::string>{"*"});
  EXPECT_EQ(world.navigation->CurrentSource(), NavigationSource::PackingPage);
  auto files = ShownFiles();
  ASSERT_TRUE(files);
  ASSERT_EQ(files->Files().size(), 1u);
  EXPECT_EQ(files->Files()[0].Type, StorageType::Folder);
  // No folder name and no automatic unpacking: these parameters carry nothing but the picked
  // folder.
  EXPECT_FALSE(files->FolderName());
  EXPECT_FALSE(files->IsAutoUnpacking());
  // The page receives a token and not a path, so the token is resolved to show that it leads to
  // the picked folder.
  auto reopened = world.dispatcher->RunUntil(
      storage::StorageApplicationPermissions::FutureAccessList()->GetFolderAsync(files->Files()[0].Token));
  EXPECT_EQ(reopened->Path(), folder.string());
  EXPECT_EQ(model->BusyCount(), 0);
}

TEST_F(MainViewModelTests, ASecondPickerCommandWhileOneIsOpenOnlyTouchesTheBusyCount) {
  world.navigation->Navigate(NavigationSource::MainPage);
  // No answer has been scripted, so the picker stays open and the task unfinished until Release is
  // called.
  auto first = model->PickFolderForPackingExecute();
  EXPECT_EQ(model->BusyCount(), 1);
  PropertyLog log(*model);
  // The three commands are turned away while the picker is open, including the one that would open
  // the packing page without a picker.
  model->PickFolderForPackingCommand()->Execute({});
  model->PickMultipartArchiveCommand()->Execute(std::any(true));
  model->PickFilesForPackingCommand()->Execute({});
  EXPECT_EQ(picker->Picks().size(), 1u);
  EXPECT_EQ(model->BusyCount(), 1);
  EXPECT_EQ(world.navigation->CurrentSource(), NavigationSource::MainPage);

  EXPECT_TRUE(log.Take().empty());  // raised and lowered again: still busy, no change announced
  picker->Release({});  // the user cancels
  world.dispatcher->RunUntil(first);
  EXPECT_EQ(model->BusyCount(), 0);
  EXPECT_EQ(world.navigation->CurrentSource(), NavigationSource::MainPage);
  // A cancelled pick must also free the picker for the next command. An empty answer is enough,
  // since the count of picks is what is checked.
  picker->Answer({});
  world.dispatcher->RunUntil(model->PickFolderForPackingExecute());
  EXPECT_EQ(picker->Picks().size(), 2u);  // released: a new picker opens
}

TEST_F(MainViewModelTests, PickedArchivesOpenTheUnpackingPageInThePickersOrder) {
  world.navigation->Navigate(NavigationSource::MainPage);
  auto one = File("single.zip");
  picker->Answer({one});
  world.dispatcher->RunUntil(model->PickMultipartArchiveExecute(false));
  ASSERT_TRUE(ShownFiles());
  ASSERT_EQ(ShownFiles()->Files().size(), 1u);
  EXPECT_EQ(ShownFiles()->Files()[0].Type, StorageType::File);
  // Several files can be picked even when the parameter says that no multipart archive is meant.
  EXPECT_TRUE(picker->Picks()[0].Multiple);
  EXPECT_EQ(picker->Picks()[0].Options.SuggestedStartLocation, storage::PickerLocationId::Desktop);
  EXPECT_EQ(picker->Picks()[0].Options.SettingsIdentifier, "");

  world.navigation->GoBack();
  // The parts are in the order 3, 1, 2 on purpose: sorting by name anywhere on the way would be
  // noticed.
  auto parts = std::vector<std::filesystem::path>{File("set.part3.rar"), File("set.part1.rar"), File("set.part2.rar")};
  for (int i = 0; i < 2; ++i) {
    picker->Answer(parts);
    world.dispatcher->RunUntil(model->PickMultipartArchiveExecute(true));
    // The page is left after the first round only, so the second round's unpacking page is still
    // current for the checks that follow.
    if (i == 0) world.navigation->GoBack();
  }
  auto files = ShownFiles();
  ASSERT_EQ(files->Files().size(), 3u);
  auto list = storage::StorageApplicationPermissions::FutureAccessList();
  // The tokens are resolved one by one, which checks both that they work and that they kept the
  // picker's order.
  for (std::size_t i = 0; i < parts.size(); ++i)
    EXPECT_EQ(world.dispatcher->RunUntil(list->GetFileAsync(files->Files()[i].Token))->Path(), parts[i].string());
  const auto& first = picker->Picks()[1].Options;
  const auto& second = picker->Picks()[2].Options;
  EXPECT_EQ(first.SuggestedStartLocation, storage::PickerLocationId::Downloads);
  EXPECT_FALSE(first.SettingsIdentifier.empty());
  // The identifier differs between two picks of the same kind, so it is made anew for each
  // multipart pick.
  EXPECT_NE(first.SettingsIdentifier, second.SettingsIdentifier);

  picker->Answer({});  // a cancelled pick goes nowhere
  world.dispatcher->RunUntil(model->PickMultipartArchiveExecute(false));
  // The unpacking page from the loop is still the current one, and the cancelled pick added
  // nothing to the depth.
  EXPECT_EQ(world.navigation->BackStackDepth(), 2);
}

TEST_F(MainViewModelTests, AFailingPickerIsReportedAndReleasesTheBusyCountAndThePicker) {
  world.navigation->Navigate(NavigationSource::MainPage);
  picker->Fail(std::make_exception_ptr(platform::UnauthorizedAccessException("no access")));
  // The pick is started through the command, so no caller awaits it and its error has to arrive at
  // the unhandled-error handler.
  model->PickMultipartArchiveCommand()->Execute(std::any(false));
  world.Pump();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_THROW(std::rethrow_exception(failures[0]), platform::UnauthorizedAccessException);
  EXPECT_EQ(model->BusyCount(), 0);

  // A pick after the failure reaches its page, which it could not do if the failed one still
  // counted as open.
  picker->Answer({File("next.zip")});
  world.dispatcher->RunUntil(model->PickMultipartArchiveExecute(false));
  EXPECT_EQ(world.navigation->CurrentSource(), NavigationSource::UnpackingPage);
}

TEST_F(MainViewModelTests, ClearingAndDeletingChangeTheShownAndTheStoredList) {
  auto a = Recorded("a.zip");
  Recorded("b.zip");
  world.dispatcher->RunUntil(model->InitializeRecentOperation());
  PropertyLog log(*model);
  // The newest entry comes first, so index 1 is a.zip.
  world.dispatcher->RunUntil(model->DeleteOperationExecute((*model->RecentOperation())[1]));
  EXPECT_EQ(Shown(), std::vector<std::string>{"b.zip"});
  EXPECT_TRUE(model->IsFileFindFailed());
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"IsFileFindFailed", "RecentOperation"}));
  auto stored = world.dispatcher->RunUntil(RecentProvider::Instance().GetRecentsOperationAsync());
  EXPECT_EQ(stored->size(), 1u);

  auto clearing = model->ClearRecentExecute();
  // The shown list is empty as soon as the call returns, before the stored list has been cleared.
  EXPECT_EQ(model->RecentOperation()->Size(), 0u);
  world.dispatcher->RunUntil(clearing);
  // This list was fetched before the clearing and is empty afterwards, so the provider hands out
  // its own list and not a copy.
  EXPECT_TRUE(stored->empty());
  EXPECT_TRUE(failures.empty());
}

TEST_F(MainViewModelTests, ClearListAsksFirstAndTheListCommandsNeedAnEntry) {
  auto recent = std::make_shared<RecentOperationsViewModel>();
  auto canRun = [](const std::shared_ptr<platform::ICommand>& command, std::any parameter = {}) {
    return command->CanExecute(parameter);
  };
  world.dispatcher->RunUntil(model->InitializeRecentOperation());
  EXPECT_FALSE(canRun(model->ClearRecentCommand())) << "an empty list has nothing to clear";
  EXPECT_FALSE(canRun(model->DeleteOperationCommand())) << "nothing selected";
  EXPECT_FALSE(canRun(recent->CopyOperationCommand()));
  EXPECT_FALSE(canRun(recent->ShareOperationFileCommand()));

  auto a = Recorded("a.zip");
  // No file was added to the access list under this token, yet the share command becomes
  // available: having a token is enough for that.
  a->SetFileToken("token-a");
  Recorded("b.zip");
  int announced = 0;
  // A button asks CanExecute again only after this event, so without it the command would stay
  // greyed out once entries arrive.
  model->ClearRecentCommand()->CanExecuteChanged().Add([&](const std::any&, const platform::EventArgs&) { ++announced; });
  world.dispatcher->RunUntil(model->InitializeRecentOperation());
  EXPECT_GT(announced, 0) << "the button learns that the list can be cleared now";
  EXPECT_TRUE(canRun(model->ClearRecentCommand()));
  EXPECT_TRUE(canRun(model->DeleteOperationCommand(), std::any(a)));
  EXPECT_TRUE(canRun(recent->CopyOperationCommand(), std::any(a)));
  EXPECT_TRUE(canRun(recent->ShareOperationFileCommand(), std::any(a)));

  // "No" keeps the list, on the screen and on disk; "Yes" clears both.
  world.messageBoxes->Choose(MainPageResources::NoText());
  model->ClearRecentCommand()->Execute({});
  world.Pump();
  ASSERT_EQ(world.messageBoxes->ShownBoxes().size(), 1u);
  EXPECT_EQ(world.messageBoxes->ShownBoxes()[0].Message, MainPageResources::ClearRecentQuestion());
  EXPECT_EQ(world.messageBoxes->ShownBoxes()[0].Title, "Tarvolin");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"b.zip", "a.zip"}));
  world.messageBoxes->Choose(MainPageResources::YesText());
  model->ClearRecentCommand()->Execute({});
  world.Pump();
  EXPECT_TRUE(Shown().empty());
  EXPECT_TRUE(world.dispatcher->RunUntil(RecentProvider::Instance().GetRecentsOperationAsync())->empty());
  EXPECT_FALSE(canRun(model->ClearRecentCommand()));
  EXPECT_TRUE(failures.empty());
}

}  // namespace
}  // namespace tarvolin::workflow
