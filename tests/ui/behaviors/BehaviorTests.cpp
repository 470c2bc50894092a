/*
 * Exercises the drop, text, visibility, wrap grid and actual size behaviors on elements driven by
 * a test UI scope. A drop takes two steps: the target's drag-over event settles the accepted
 * operation, then OnDropAsync puts the items into the object list and the archive settings and
 * reports duplicates through the toast provider bound in the factory. The other tests attach
 * behaviors in markup or through Interaction and check what they write to their element and that
 * detaching ends it. Asynchronous work advances on the test's dispatcher, hence the RunUntil and
 * Pump calls.
 */
#include <gtest/gtest.h>

#include "foundation/injection/Factory.h"
#include "platform/storage/StorageFile.h"
#include "platform/storage/StorageFolder.h"
#include "platform/ui/Border.h"
#include "platform/ui/DataPackageView.h"
#include "platform/ui/DragEventArgs.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ItemsWrapGrid.h"
#include "platform/ui/TextBox.h"
#include "platform/ui/markup/XamlReader.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"
#include "ui/behaviors/DropItemsBehavior.h"
#include "ui/behaviors/LayoutBehaviors.h"
#include "workflow/models/File.h"
#include "workflow/resources/PackingPageResources.h"

namespace tarvolin::ui {
namespace {

using namespace platform::ui;

// The overloads share one list, so its size counts toasts of whatever kind, in the order they were
// shown.
class RecordingToasts : public workflow::IToastProvider {
 public:
  void ShowToast(const std::string& text) override { shown.push_back(text); }
  void ShowConvertingToast(const std::string& title) override { shown.push_back(title); }
  void ShowConvertingToast(const std::string& title,
                           const std::shared_ptr<platform::storage::IStorageFolder>&) override {
    shown.push_back(title);
  }
  std::vector<std::string> shown;
};

class BehaviorTest : public ::testing::Test {
 protected:
  // The binding has to be in place before a behavior asks the factory for its toast provider.
  // Singleton lifetime means GetInstance returns the same object the behavior will get, so the
  // cast is valid and the tests see its messages.
  void SetUp() override {
    foundation::Factory::CommonFactory().Bind<workflow::IToastProvider, RecordingToasts>(
        foundation::LifetimeMode::Singleton);
    toasts = std::static_pointer_cast<RecordingToasts>(
        foundation::Factory::CommonFactory().GetInstance<workflow::IToastProvider>());
  }
  testing::UiTestScope ui;
  std::shared_ptr<RecordingToasts> toasts;
};

/// Drags `items` over `target` as the window would (returning the operation it accepted), then has
/// the behavior take the drop and runs it to its end.
DataPackageOperation Drop(testing::UiTestScope& ui, UIElement& target, DropItemsBehavior& behavior,
                          platform::ui::DataPackageView::Items items) {
  auto data = std::make_shared<DataPackageView>();
  data->SetStorageItems(std::move(items));
  DragEventArgs over(&target);
  over.DataView = data;
  target.RaiseDragOver(over);
  // With None, no one took the drag, so no drop follows, just as a window would behave. The caller
  // recognises this case by the returned operation.
  if (over.AcceptedOperation != DataPackageOperation::None) {
    auto drop = behavior.OnDropAsync(data);
    ui.dispatcher->RunUntil(drop);
  }
  return over.AcceptedOperation;
}

std::vector<std::string> Names(const PackObjectList& list) {
  std::vector<std::string> names;
  for (const auto& item : list) names.push_back(item->Name());
  return names;
}

TEST_F(BehaviorTest, DroppedFoldersGoOnTopAndFilesBelowAndDuplicatesAreReported) {
  auto folder = testing::MakeScratchFolder("drop");
  for (const char* name : {"A", "B"}) std::filesystem::create_directories(folder / name);
  testing::WriteFile(folder / "one.txt", "12345");
  testing::WriteFile(folder / "two.txt", "1");
  // This helper and the next wait for the lookup and cast to IStorageItem, so that files and
  // folders fit into one item list.
  auto file = [&](const char* name) {
    auto task = platform::storage::StorageFile::GetFileFromPathAsync((folder / name).string());
    return std::static_pointer_cast<platform::storage::IStorageItem>(ui.dispatcher->RunUntil(task));
  };
  auto dir = [&](const char* name) {
    auto task = platform::storage::StorageFolder::GetFolderFromPathAsync((folder / name).string());
    return std::static_pointer_cast<platform::storage::IStorageItem>(ui.dispatcher->RunUntil(task));
  };
  auto target = std::make_shared<Grid>();
  auto behavior = std::make_shared<DropItemsBehavior>();
  auto list = std::make_shared<PackObjectList>();
  auto settings = std::make_shared<workflow::CreateArchiveSettings>();
  behavior->SetPackObjects(list);
  behavior->SetArchiveSttings(settings);
  Interaction::GetBehaviors(target.get())->Append(behavior);

  EXPECT_EQ(Drop(ui, *target, *behavior, {dir("A"), file("one.txt"), dir("B"), file("two.txt")}),
            DataPackageOperation::Copy);
  // Folders go to the front one at a time, so A followed by B ends up as B, A. Files are appended
  // and keep their drop order.
  EXPECT_EQ(Names(*list), (std::vector<std::string>{"B", "A", "one.txt", "two.txt"}));
  // Index 2 is one.txt, the first entry after the two folders, and 5 is the length of its content
  // "12345".
  EXPECT_EQ(std::dynamic_pointer_cast<workflow::File>((*list)[2])->Size(), 5u);
  EXPECT_EQ(settings->ItemsForCompression().size(), 4u);
  EXPECT_TRUE(toasts->shown.empty());

  // Both items are already listed, which gives the text for a drop with nothing new. The next drop
  // mixes one new file with a known one: it gives the other text and still adds the new file, so 4
  // entries become 5.
  Drop(ui, *target, *behavior, {file("one.txt"), dir("A")});
  ASSERT_EQ(toasts->shown.size(), 1u);
  EXPECT_EQ(toasts->shown[0], workflow::PackingPageResources::ItemsHasAddedText());
  testing::WriteFile(folder / "three.txt", "");
  Drop(ui, *target, *behavior, {file("three.txt"), file("two.txt")});
  ASSERT_EQ(toasts->shown.size(), 2u);
  EXPECT_EQ(toasts->shown[1], workflow::PackingPageResources::SomeItemsHasAddedText());
  EXPECT_EQ(list->Size(), 5u);
  EXPECT_EQ(settings->ItemsForCompression().size(), 5u);

  // Detached, the behavior no longer hears drops.
  Interaction::GetBehaviors(target.get())->RemoveAt(0);
  EXPECT_EQ(behavior->AssociatedObject(), nullptr);
  testing::WriteFile(folder / "four.txt", "");
  EXPECT_EQ(Drop(ui, *target, *behavior, {file("four.txt")}), DataPackageOperation::None);
  EXPECT_EQ(list->Size(), 5u);
}

// Only the object list is set here. The exception travels through the task, so it appears in
// RunUntil and not at the OnDropAsync call, and the list is still empty afterwards.
TEST_F(BehaviorTest, ADropWithoutTheSettingsTouchesNeitherList) {
  auto folder = testing::MakeScratchFolder("drop");
  testing::WriteFile(folder / "one.txt", "1");
  auto task = platform::storage::StorageFile::GetFileFromPathAsync((folder / "one.txt").string());
  auto item = std::static_pointer_cast<platform::storage::IStorageItem>(ui.dispatcher->RunUntil(task));
  auto behavior = std::make_shared<DropItemsBehavior>();
  auto list = std::make_shared<PackObjectList>();
  behavior->SetPackObjects(list);
  auto data = std::make_shared<DataPackageView>();
  data->SetStorageItems({item});
  auto drop = behavior->OnDropAsync(data);
  EXPECT_THROW(ui.dispatcher->RunUntil(drop), platform::InvalidOperationException);
  EXPECT_EQ(list->Size(), 0u);
}

TEST_F(BehaviorTest, BehaviorsAttachedInMarkupFollowTheirElementAndItsDataContext) {
  auto root = std::any_cast<std::shared_ptr<DependencyObject>>(platform::ui::markup::XamlReader::Load(R"(
    <Grid xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"
          xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml" xmlns:b="using:Tarvolin.Behaviors">
      <TextBox x:Name="Box">
        <b:Interaction.Behaviors><b:TextBoxBehavior ActualText="{Binding}"/></b:Interaction.Behaviors>
      </TextBox>
      <Border x:Name="Both">
        <b:Interaction.Behaviors><b:MultipleVisibilityBehavior MainVisible="True"/></b:Interaction.Behaviors>
      </Border>
    </Grid>)"));
  auto grid = std::dynamic_pointer_cast<Grid>(root);
  // The context is set on the grid only and reaches the box by inheritance. A {Binding} without a
  // path yields the context itself, so the string becomes ActualText and from there the box's
  // text.
  grid->SetDataContext(std::any(std::string("from the view model")));
  ui.window->SetContent(grid);
  ui.Pump();
  auto box = std::dynamic_pointer_cast<TextBox>(grid->FindName("Box"));
  EXPECT_EQ(box->Text(), "from the view model");
  auto textBehavior =
      std::dynamic_pointer_cast<TextBoxBehavior>(Interaction::GetBehaviors(box.get())->Items()[0]);
  // The link also runs the other way: a change in the box is written back to ActualText.
  box->SetText("typed");
  EXPECT_EQ(textBehavior->ActualText(), "typed");
  auto both = std::dynamic_pointer_cast<Border>(grid->FindName("Both"));
  auto visibility = std::dynamic_pointer_cast<MultipleVisibilityBehavior>(
      Interaction::GetBehaviors(both.get())->Items()[0]);
  // MainVisible alone is not enough. The border stays collapsed until FeaturedVisible is set as
  // well.
  EXPECT_EQ(both->Visibility(), Visibility::Collapsed);
  visibility->SetFeaturedVisible(true);
  EXPECT_EQ(both->Visibility(), Visibility::Visible);
  // A replaced behavior lets go of the element and its replacement takes it.
  auto replacement = std::make_shared<MultipleVisibilityBehavior>();
  Interaction::GetBehaviors(both.get())->SetAt(0, replacement);
  EXPECT_EQ(visibility->AssociatedObject(), nullptr);
  EXPECT_EQ(replacement->AssociatedObject(), both.get());
  // This would collapse the border if the replaced behavior still held it.
  visibility->SetMainVisible(false);
  EXPECT_EQ(both->Visibility(), Visibility::Visible);
  // Clearing a collection detaches every behavior it held, with its subscriptions.
  auto handlers = box->TextChanged.HandlerCount();
  Interaction::GetBehaviors(box.get())->Clear();
  Interaction::GetBehaviors(both.get())->Clear();
  EXPECT_EQ(textBehavior->AssociatedObject(), nullptr);
  EXPECT_EQ(replacement->AssociatedObject(), nullptr);
  // The count was taken just before the clear, so exactly the text behavior's one subscription
  // must be gone, whatever other handlers the box has.
  EXPECT_EQ(box->TextChanged.HandlerCount(), handlers - 1);
  box->SetText("after the clear");
  EXPECT_EQ(textBehavior->ActualText(), "typed");
}

TEST_F(BehaviorTest, WrapGridItemsFillARowAndActualSizeIsMirrored) {
  auto panel = std::make_shared<ItemsWrapGrid>();
  panel->SetWidth(600);
  panel->SetHeight(100);
  auto behavior = std::make_shared<ItemsWrapGridBehavior>();
  Interaction::GetBehaviors(panel.get())->Append(behavior);
  // The attached property switches the mirroring on. It is set before the panel enters the window,
  // so the layout that follows supplies the 600 by 100 read at the end.
  ActualSizeBehavior::SetActualSize(*panel, true);
  ui.window->SetContent(panel);
  ui.Pump();
  // The item width is the panel width divided by the count: 600 / 3 = 200.
  behavior->SetRowsCount(3);
  EXPECT_EQ(panel->Get<double>(ItemsWrapGrid::ItemWidthProperty()), 200);
  // Zero cannot serve as a divisor, so the behavior leaves the last width, 200, in place.
  behavior->SetRowsCount(0);
  EXPECT_EQ(panel->Get<double>(ItemsWrapGrid::ItemWidthProperty()), 200);
  EXPECT_EQ(ActualSizeBehavior::GetActualWidth(*panel), 600);
  EXPECT_EQ(ActualSizeBehavior::GetActualHeight(*panel), 100);
}

}  // namespace
}  // namespace tarvolin::ui
