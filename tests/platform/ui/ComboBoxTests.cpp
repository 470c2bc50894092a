/*
 * Drives a three-item ComboBox by taps and key presses and checks the selected index, whether the
 * list is open, and the order of events. The fixture's handlers write opening, closing and each
 * newly selected item into one shared log, so a test can compare the whole sequence at once.
 */
#include "platform/ui/ComboBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/UiTestSupport.h"

namespace tarvolin::platform::ui {
namespace {

class ComboBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box->SetItemsSource(formats);
    box->SetSelectedIndex(0);
    // The handlers are added after the initial selection of index 0, so that selection never
    // appears in the log.
    box->DropDownOpened.Add([this](const std::any&, const EventArgs&) { log.push_back("open"); });
    box->DropDownClosed.Add([this](const std::any&, const EventArgs&) { log.push_back("closed"); });
    box->SelectionChanged.Add([this](const std::any&, const SelectionChangedEventArgs&) {
      // SelectedItem must hold a string here; a change to no selection would make the any_cast
      // throw.
      log.push_back(std::any_cast<std::string>(box->SelectedItem()));
    });
  }
  testing::UiTestScope ui;
  std::shared_ptr<ObservableCollection<std::string>> formats = std::make_shared<ObservableCollection<std::string>>(
      std::vector<std::string>{"ZIP (.zip)", "7zip (.7z)", "XZ (.xz)"});
  std::shared_ptr<ComboBox> box = std::make_shared<ComboBox>();
  std::vector<std::string> log;
};

TEST_F(ComboBoxTest, TappingOpensTheListAndTappingAnItemChoosesItAndClosesIt) {
  box->RaiseTapped();
  EXPECT_TRUE(box->IsDropDownOpen());
  box->ContainerFromIndex(2)->RaiseTapped();
  EXPECT_FALSE(box->IsDropDownOpen());
  EXPECT_EQ(box->SelectedIndex(), 2);
  // The selection changes before the list closes, so a close handler already sees the new item.
  EXPECT_EQ(log, (std::vector<std::string>{"open", "XZ (.xz)", "closed"}));
}

TEST_F(ComboBoxTest, ArrowKeysMoveTheSelectionWithinTheListAndOnlyOneItemIsEverChosen) {
  box->RaiseKeyPress(VirtualKey::Down);
  box->RaiseKeyPress(VirtualKey::Down);
  box->RaiseKeyPress(VirtualKey::Down);
  box->RaiseKeyPress(VirtualKey::Up);
  EXPECT_EQ(box->SelectedIndex(), 1);
  box->SetSelectionMode(ListViewSelectionMode::Multiple);
  EXPECT_EQ(box->SelectionMode(), ListViewSelectionMode::Single);
  EXPECT_THROW(box->SelectedItems().Append(std::string("ZIP (.zip)")), InvalidOperationException);
  // The index goes 1, 2, 2, 1: the third Down stops at the last item and raises no event, leaving
  // three entries for four presses.
  EXPECT_EQ(log, (std::vector<std::string>{"7zip (.7z)", "XZ (.xz)", "7zip (.7z)"}));
}

TEST_F(ComboBoxTest, TheEndsAndPagesChooseAndEscTakesBackWhatTheOpenListChose) {
  struct Step {
    VirtualKey key;
    int expected;
    bool open;
  };
  // Steps build on each other. Enter opens the list at index 1; End, Up and Home then move to 2, 1
  // and 0, and Escape restores the 1 it was opened with. After the second opening Enter keeps the
  // 2, so Escape on the closed list changes nothing.
  const std::vector<Step> steps = {
      {VirtualKey::End, 2, false},  {VirtualKey::Home, 0, false},    {VirtualKey::PageDown, 2, false},
      {VirtualKey::PageUp, 0, false}, {VirtualKey::Down, 1, false},  {VirtualKey::Enter, 1, true},
      {VirtualKey::End, 2, true},     {VirtualKey::Up, 1, true},     {VirtualKey::Home, 0, true},
      {VirtualKey::Escape, 1, false}, {VirtualKey::Space, 1, true},  {VirtualKey::Down, 2, true},
      {VirtualKey::Enter, 2, false},  {VirtualKey::Escape, 2, false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(static_cast<int>(step.key));
    box->RaiseKeyPress(step.key);
    EXPECT_EQ(box->SelectedIndex(), step.expected);
    EXPECT_EQ(box->IsDropDownOpen(), step.open);
  }
}

}  // namespace
}  // namespace tarvolin::platform::ui
