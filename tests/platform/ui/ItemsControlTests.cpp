#include "platform/ui/ItemsControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/ContentPresenter.h"
#include "platform/ui/ItemsWrapGrid.h"
#include "platform/ui/ListViewBase.h"
#include "platform/ui/ScrollViewer.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/TextBlock.h"
#include "tests/support/UiTestSupport.h"

namespace tarvolin::platform::ui {
namespace {

std::vector<std::string> Texts(ItemsControl& control) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < control.ItemCount(); ++i) {
    auto container = control.ContainerFromIndex(i);
    auto text = std::dynamic_pointer_cast<TextBlock>(container->VisualChildrenCount() ? container->VisualChild(0) : nullptr);
    texts.push_back(text ? text->Text() : "?");
  }
  return texts;
}

class EvenOddSelector : public DataTemplateSelector {
 protected:
  std::shared_ptr<DataTemplate> SelectTemplateCore(const std::any& item) override {
    int value = std::any_cast<int>(item);
    return std::make_shared<DataTemplate>([value] {
      return std::make_shared<TextBlock>((value % 2 ? "odd " : "even ") + std::to_string(value));
    });
  }
};

class ItemsControlTest : public ::testing::Test {
 protected:
  testing::UiTestScope ui{{400, 300}};
  std::shared_ptr<ObservableCollection<int>> numbers = std::make_shared<ObservableCollection<int>>(std::vector<int>{1, 2});
};

TEST_F(ItemsControlTest, ContainersFollowTheSourceAndTheSelectorPicksEachTemplate) {
  auto control = std::make_shared<ItemsControl>();
  control->SetItemTemplateSelector(std::make_shared<EvenOddSelector>());
  control->SetItemsSource(numbers);
  EXPECT_EQ(Texts(*control), (std::vector<std::string>{"odd 1", "even 2"}));
  numbers->Append(3);
  numbers->RemoveAt(0);
  EXPECT_EQ(Texts(*control), (std::vector<std::string>{"even 2", "odd 3"}));
  EXPECT_EQ(std::any_cast<int>(control->ItemFromContainer(control->ContainerFromIndex(1).get())), 3);
  EXPECT_EQ(control->IndexFromContainer(control->ContainerFromItem(std::any(2)).get()), 0);
  auto presenter = std::dynamic_pointer_cast<ContentPresenter>(control->ContainerFromIndex(0));
  ASSERT_NE(presenter, nullptr);
  EXPECT_EQ(std::any_cast<int>(presenter->DataContext()), 2);
  control->SetItemsSource(nullptr);
  EXPECT_EQ(control->ItemCount(), 0u);
  numbers->Append(4);  // no longer followed
  EXPECT_EQ(control->ItemCount(), 0u);
}

TEST_F(ItemsControlTest, OwnItemsAreShownWithoutASourceAndElementsAreTheirOwnContainers) {
  auto control = std::make_shared<ItemsControl>();
  auto element = std::make_shared<TextBlock>("self");
  control->Items().Append(std::string("text"));
  control->Items().Append(std::any(std::shared_ptr<DependencyObject>(element)));
  ui.window->SetContent(control);
  ui.Pump();
  EXPECT_EQ(control->ItemCount(), 2u);
  EXPECT_EQ(control->ContainerFromIndex(1), element);
  EXPECT_EQ(Texts(*control), (std::vector<std::string>{"text", "?"}));
  EXPECT_NE(std::dynamic_pointer_cast<StackPanel>(control->ItemsPanelRoot()), nullptr);
}

class ListViewTest : public ItemsControlTest {
 protected:
  void SetUp() override {
    list->SetItemsSource(numbers);
    numbers->Append(3);
    list->SelectionChanged.Add([this](const std::any&, const SelectionChangedEventArgs& e) {
      std::string entry;
      for (auto& a : e.AddedItems) entry += "+" + std::to_string(std::any_cast<int>(a));
      for (auto& r : e.RemovedItems) entry += "-" + std::to_string(std::any_cast<int>(r));
      changes.push_back(entry);
    });
  }
  bool IsSelected(std::size_t index) {
    return std::dynamic_pointer_cast<ListViewItem>(list->ContainerFromIndex(index))->IsSelected();
  }
  std::shared_ptr<ListView> list = std::make_shared<ListView>();
  std::vector<std::string> changes;
};

TEST_F(ListViewTest, TapsSelectByModeAndRaiseOneChangePerTap) {
  list->ContainerFromIndex(0)->RaiseTapped();
  list->ContainerFromIndex(2)->RaiseTapped();
  EXPECT_EQ(list->SelectedIndex(), 2);
  EXPECT_EQ(std::any_cast<int>(list->SelectedItem()), 3);
  EXPECT_TRUE(IsSelected(2));
  EXPECT_FALSE(IsSelected(0));
  list->SetSelectionMode(ListViewSelectionMode::Multiple);
  list->ContainerFromIndex(0)->RaiseTapped();
  list->ContainerFromIndex(2)->RaiseTapped();
  EXPECT_EQ(list->SelectedItems().Size(), 1u);
  EXPECT_EQ(changes, (std::vector<std::string>{"+1", "+3-1", "+1", "-3"}));
}

TEST_F(ListViewTest, SelectedItemsIsLiveInMultipleModeAndRefusedOtherwise) {
  EXPECT_THROW(list->SelectedItems().Clear(), InvalidOperationException);
  list->SetSelectionMode(ListViewSelectionMode::Multiple);
  list->SelectedItems().Append(2);
  list->SelectedItems().Append(3);
  list->SelectedItems().Append(9);  // not an item of the list
  EXPECT_TRUE(IsSelected(1));
  EXPECT_EQ(list->SelectedIndex(), 1);
  numbers->Remove(2);  // an item leaving the list leaves the selection
  EXPECT_EQ(list->SelectedItems().Size(), 1u);
  list->SelectedItems().Clear();
  EXPECT_EQ(list->SelectedIndex(), -1);
  EXPECT_EQ(changes, (std::vector<std::string>{"+2", "+3", "-2", "-3"}));
}

TEST_F(ListViewTest, ItemClickTakesThePlaceOfSelectionWhenEnabled) {
  list->SetIsItemClickEnabled(true);
  std::vector<int> clicked;
  list->ItemClick.Add([&](const std::any&, const ItemClickEventArgs& e) {
    clicked.push_back(std::any_cast<int>(e.ClickedItem));
    EXPECT_EQ(e.OriginalSource, list->ContainerFromIndex(1).get());
  });
  list->ContainerFromIndex(1)->RaiseKeyPress(VirtualKey::Enter);
  EXPECT_EQ(clicked, std::vector<int>{2});
  EXPECT_TRUE(changes.empty());
}

TEST_F(ItemsControlTest, GridViewsWrapTheirItemsAndScrollViewersClampTheirOffsets) {
  auto grid = std::make_shared<GridView>();
  std::vector<int> many;
  for (int i = 0; i < 10; ++i) many.push_back(i);
  grid->SetItemsSource(std::make_shared<ObservableCollection<int>>(many));
  grid->SetItemTemplate(std::make_shared<DataTemplate>([] {
    auto box = std::make_shared<TextBlock>("x");
    box->SetWidth(100);
    box->SetHeight(100);
    return box;
  }));
  ui.window->SetContent(grid);
  ui.Pump();
  auto wrap = std::dynamic_pointer_cast<ItemsWrapGrid>(grid->ItemsPanelRoot());
  ASSERT_NE(wrap, nullptr);
  EXPECT_EQ(grid->ContainerFromIndex(5)->TransformToVisual(wrap.get()).Transform({0, 0}), (Point{100, 100}));
  auto viewer = grid->ScrollViewer();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->ExtentHeight(), 300);
  EXPECT_EQ(viewer->ScrollableHeight(), 0);
  ui.window->SetSize({400, 150});
  ui.Pump();
  EXPECT_EQ(viewer->ScrollableHeight(), 150);
  EXPECT_TRUE(viewer->ChangeView(std::nullopt, 500));
  EXPECT_EQ(viewer->VerticalOffset(), 150);
  EXPECT_FALSE(viewer->ChangeView(std::nullopt, 150));
  ui.Pump();
  EXPECT_EQ(grid->ContainerFromIndex(4)->TransformToVisual(grid.get()).Transform({0, 0}), (Point{0, -50}));
}

}  // namespace
}  // namespace tarvolin::platform::ui
