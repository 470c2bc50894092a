/*
 * Checks where a tap on the tile of a recent operation leads: to its attached flyout or to the
 * delete command. OnGridTappedAsync takes the operation from the tile's data context and looks up
 * its file token; a reachable file opens the flyout, while a missing one marks the operation as
 * deleted and offers it to the command. The fixture joins these pieces with real files, the future
 * access list and the stored recent list. The work is asynchronous, so a test must wait with
 * RunUntil or Pump before it checks anything.
 */
#include "ui/behaviors/RecentAttachedFlyoutBehavior.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/files/FileSystemProvider.h"
#include "foundation/injection/Factory.h"
#include "foundation/storage/StorageProvider.h"
#include "platform/storage/StorageApplicationPermissions.h"
#include "platform/storage/StorageFile.h"
#include "platform/ui/Flyout.h"
#include "platform/ui/markup/XamlReader.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"
#include "workflow/providers/RecentProvider.h"
#include "workflow/viewmodels/RelayCommand.h"

namespace tarvolin::ui {
namespace {

using namespace platform::ui;
namespace storage = platform::storage;
using workflow::Operation;

// The behavior gets its command here but is not attached; a test appends it to the tile itself,
// after any handler count it needs. The factory bindings come first because the storage provider
// is later fetched from the factory.
class RecentAttachedFlyoutBehaviorTest : public ::testing::Test {
 protected:
  RecentAttachedFlyoutBehaviorTest() {
    auto& factory = foundation::Factory::CommonFactory();
    factory.Bind<foundation::files::IFileSystemProvider, foundation::files::FileSystemProvider>(
        foundation::LifetimeMode::Singleton);
    factory.Bind<foundation::storage::IStorageProvider, foundation::storage::StorageProvider>(
        foundation::LifetimeMode::Singleton);
    tile->SetDataContext(std::any(operation));
    Flyout::SetAttachedFlyout(*tile, flyout);
    behavior->SetDeleteCommand(deleteCommand);
    ui.window->SetContent(tile);
    ui.Pump();
  }

  /// Remembers a real file under a new token and lists the operation in the recent list.
  std::filesystem::path RememberFile() {
    auto path = testing::MakeScratchFolder("out") / "kept.zip";
    testing::WriteFile(path, "zip");
    auto file = ui.dispatcher->RunUntil(storage::StorageFile::GetFileFromPathAsync(path.string()));
    // The token is set before the operation joins the recent list, so that the stored entry
    // carries it.
    operation->SetFileToken(storage::StorageApplicationPermissions::FutureAccessList()->Add(file));
    ui.dispatcher->RunUntil(workflow::RecentProvider::Instance().AddRecentOperationAsync(operation));
    return path;
  }
  // Reads the list through a new RecentProvider over the same storage, so the answer reflects what
  // was saved and not the flag on the operation in memory. An empty list gives false, so false can
  // also mean that nothing was stored.
  bool StoredAsDeleted() {
    workflow::RecentProvider reread(
        foundation::Factory::CommonFactory().GetInstance<foundation::storage::IStorageProvider>());
    auto stored = ui.dispatcher->RunUntil(reread.GetRecentsOperationAsync());
    return !stored->empty() && (*stored)[0]->IsFileDeleted();
  }

  testing::UiTestScope ui;
  std::shared_ptr<Operation> operation = std::make_shared<Operation>();
  std::shared_ptr<Grid> tile = std::make_shared<Grid>();
  std::shared_ptr<Flyout> flyout = std::make_shared<Flyout>();
  std::shared_ptr<RecentAttachedFlyoutBehavior> behavior = std::make_shared<RecentAttachedFlyoutBehavior>();
  std::vector<std::shared_ptr<Operation>> deleted;
  bool deleteAllowed = true;
  // The lambdas capture the fixture and read deleteAllowed when the command is asked, so a test
  // can change the answer after the command has been built.
  std::shared_ptr<workflow::RelayCommandOf<std::shared_ptr<Operation>>> deleteCommand =
      std::make_shared<workflow::RelayCommandOf<std::shared_ptr<Operation>>>(
          [this](std::shared_ptr<Operation> item) { deleted.push_back(std::move(item)); },
          [this](std::shared_ptr<Operation>) { return deleteAllowed; });
};

TEST_F(RecentAttachedFlyoutBehaviorTest, ATapFollowsTheTileOnlyWhileAttached) {
  // The test compares with this starting count because the tile may have handlers of its own.
  const auto handlers = tile->Tapped.HandlerCount();
  Interaction::GetBehaviors(tile.get())->Append(behavior);
  EXPECT_EQ(tile->Tapped.HandlerCount(), handlers + 1);
  EXPECT_EQ(behavior->AssociatedObject(), tile.get());

  tile->RaiseTapped();  // no token and not marked: nothing to look up, the flyout opens at once
  ui.Pump();
  EXPECT_TRUE(flyout->IsOpen());
  flyout->Hide();

  Interaction::GetBehaviors(tile.get())->Clear();
  EXPECT_EQ(tile->Tapped.HandlerCount(), handlers);
  EXPECT_EQ(behavior->AssociatedObject(), nullptr);
  // The flyout was hidden before the detach, so if it were open now, this tap would have opened
  // it.
  tile->RaiseTapped();
  ui.Pump();
  EXPECT_FALSE(flyout->IsOpen());
}

// Opening and handing over are not opposites: when the command refuses a missing file, neither
// happens, yet the operation is still marked. For the unknown token and the operation marked
// earlier, storedDeleted is false because neither is put in the recent list, so there is no stored
// entry to mark.
TEST_F(RecentAttachedFlyoutBehaviorTest, AReachableFileOpensTheFlyoutAndAMissingOneHandsTheEntryToDelete) {
  enum class File { None, Present, Removed, UnknownToken };
  struct Case {
    const char* name;
    File file;
    bool markedBefore;
    bool allowed;
    bool opens;
    bool handedToDelete;
    bool storedDeleted;
  };
  const Case cases[] = {
      {"a file still there", File::Present, false, true, true, false, false},
      {"a file removed since", File::Removed, false, true, false, true, true},
      {"a token the list no longer knows", File::UnknownToken, false, true, false, true, false},
      {"no token and marked earlier", File::None, true, true, false, true, false},
      {"no token and not marked", File::None, false, true, true, false, false},
      {"a missing file the command refuses", File::Removed, false, false, false, false, true},
  };
  Interaction::GetBehaviors(tile.get())->Append(behavior);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh operation starts without a token or a mark. The tile still holds the previous one,
    // so its data context must be replaced too.
    operation = std::make_shared<Operation>();
    operation->SetName("kept.zip");
    operation->SetIsFileDeleted(c.markedBefore);
    tile->SetDataContext(std::any(operation));
    // Cases that store nothing would otherwise find the entry of an earlier case when
    // StoredAsDeleted looks at the first one.
    ui.dispatcher->RunUntil(workflow::RecentProvider::Instance().ClearRecentsOperationsAsync());
    if (c.file == File::Present || c.file == File::Removed) {
      const auto path = RememberFile();
      // The file goes only after it was remembered, so the access list knows the token while the
      // path leads nowhere.
      if (c.file == File::Removed) std::filesystem::remove(path);
    }
    if (c.file == File::UnknownToken) operation->SetFileToken("no-such-token");
    deleted.clear();
    deleteAllowed = c.allowed;

    // Calling the handler directly gives a task to wait for, whereas RaiseTapped returns nothing
    // to wait on here.
    ui.dispatcher->RunUntil(behavior->OnGridTappedAsync());

    EXPECT_EQ(flyout->IsOpen(), c.opens);
    // An earlier mark is kept, and a file that cannot be reached sets a new one, even when the
    // command then refuses the operation.
    EXPECT_EQ(operation->IsFileDeleted(), c.markedBefore || c.file == File::Removed || c.file == File::UnknownToken);
    EXPECT_EQ(deleted.size(), c.handedToDelete ? 1u : 0u);
    if (!deleted.empty()) {
      EXPECT_EQ(deleted[0], operation);
    }
    EXPECT_EQ(StoredAsDeleted(), c.storedDeleted);
    // A flyout left open would make IsOpen true for the next case regardless of what the tap did.
    flyout->Hide();
    ui.Pump();
  }
}

TEST_F(RecentAttachedFlyoutBehaviorTest, ATileThatIsNotAnOperationOrHasNoCommandIsLeftAlone) {
  Interaction::GetBehaviors(tile.get())->Append(behavior);
  // The context holds a string, so no operation can be taken from it and the tap ends without
  // opening anything.
  tile->SetDataContext(std::any(std::string("not an operation")));
  ui.dispatcher->RunUntil(behavior->OnGridTappedAsync());
  EXPECT_FALSE(flyout->IsOpen());

  operation->SetIsFileDeleted(true);
  tile->SetDataContext(std::any(operation));
  // A marked operation without a token would go to the delete command. With no command there is
  // nowhere to send it, and the flyout stays closed rather than opening as a fallback.
  behavior->SetDeleteCommand(nullptr);
  ui.dispatcher->RunUntil(behavior->OnGridTappedAsync());
  EXPECT_FALSE(flyout->IsOpen());
  EXPECT_TRUE(deleted.empty());
}

TEST_F(RecentAttachedFlyoutBehaviorTest, MarkupAttachesItToATileWithItsFlyout) {
  auto root = std::any_cast<std::shared_ptr<DependencyObject>>(markup::XamlReader::Load(R"(
    <Grid xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"
          xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml" xmlns:b="using:Tarvolin.Behaviors">
      <FlyoutBase.AttachedFlyout>
        <Flyout><TextBlock x:Name="Actions" Text="Share"/></Flyout>
      </FlyoutBase.AttachedFlyout>
      <b:Interaction.Behaviors><b:RecentAttachedFlyoutBehavior/></b:Interaction.Behaviors>
      <TextBlock Text="{Binding Name}"/>
    </Grid>)"));
  auto loaded = std::dynamic_pointer_cast<Grid>(root);
  ASSERT_TRUE(loaded);
  operation->SetName("kept.zip");
  // The operation has neither a token nor a mark, so the tap needs no file lookup and no delete
  // command, which the markup does not supply.
  loaded->SetDataContext(std::any(operation));
  ui.window->SetContent(loaded);
  ui.Pump();
  auto attached = std::dynamic_pointer_cast<RecentAttachedFlyoutBehavior>(
      Interaction::GetBehaviors(loaded.get())->Items().at(0));
  ASSERT_TRUE(attached);
  EXPECT_EQ(attached->AssociatedObject(), loaded.get());
  // This flyout is the one declared in the markup, not the fixture's, which belongs to the tile
  // that the loaded grid has replaced.
  auto loadedFlyout = Flyout::GetAttachedFlyout(*loaded);
  ASSERT_TRUE(loadedFlyout);
  loaded->RaiseTapped();
  ui.Pump();
  EXPECT_TRUE(loadedFlyout->IsOpen());
}

}  // namespace
}  // namespace tarvolin::ui
