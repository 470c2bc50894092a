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
    box->DropDownOpened.Add([this](const std::any&, const EventArgs&) { log.push_back("open"); });
    box->DropDownClosed.Add([this](const std::any&, const EventArgs&) { log.push_back("closed"); });
    box->SelectionChanged.Add([this](const std::any&, const SelectionChangedEventArgs&) {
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
  EXPECT_EQ(log, (std::vector<std::string>{"7zip (.7z)", "XZ (.xz)", "7zip (.7z)"}));
}

}  // namespace
}  // namespace tarvolin::platform::ui
