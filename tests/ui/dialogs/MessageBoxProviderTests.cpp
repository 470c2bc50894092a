/*
 * Checks the provider that turns a list of caller's buttons into a platform message dialog and the
 * user's choice back into one of those buttons. A scripted presenter stands in for the user: a
 * test starts a show, pumps so the dialog reaches the presenter, inspects what was recorded, then
 * chooses or dismisses and awaits the task. The device family limits how many buttons appear, so
 * the fixture sets it before making the provider, and a parameterised fixture repeats the cap
 * check for several families.
 */
#include "ui/dialogs/MessageBoxProvider.h"

#include <gtest/gtest.h>

#include "foundation/injection/DeriziVazovizFactoryInitializer.h"
#include "foundation/injection/Factory.h"
#include "platform/appmodel/DeviceFamily.h"
#include "tests/support/UiTestSupport.h"

namespace tarvolin::ui {
namespace {

using platform::appmodel::DeviceFamily;
using platform::appmodel::DeviceFamilyScope;

// The name is what the dialog shows as its label. Action stays unset unless a test assigns one.
std::shared_ptr<CustomButton> MakeButton(std::string name, bool isDefault = false) {
  auto button = std::make_shared<CustomButton>();
  button->Name = std::move(name);
  button->IsDefault = isDefault;
  return button;
}

// Keeps the order of the names, so a button's index here matches its index among the shown labels.
// Tests hold on to the list to compare the answer by pointer.
std::vector<std::shared_ptr<CustomButton>> MakeButtons(std::initializer_list<const char*> names) {
  std::vector<std::shared_ptr<CustomButton>> buttons;
  for (auto name : names) buttons.push_back(MakeButton(name));
  return buttons;
}

// A provider made on a device of the chosen family, with a scripted user answering its dialogs.
class MessageBoxProviderTest : public ::testing::Test {
 protected:
  // The member order matters: the device family is in force before the UI scope starts, and the
  // provider is made last, in the body, once the common factory has its bindings.
  explicit MessageBoxProviderTest(const char* family = DeviceFamily::Desktop) : device(family) {
    foundation::Factory::CommonFactory().Initialize(foundation::DeriziVazovizFactoryInitializer());
    provider = std::make_shared<MessageBoxProvider>();
  }

  DeviceFamilyScope device;
  testing::UiTestScope ui;
  std::shared_ptr<MessageBoxProvider> provider;
};

TEST_F(MessageBoxProviderTest, TheOneTextOverloadShowsAnUntitledBoxWithOneOkButton) {
  auto shown = provider->ShowAsync("Done.");
  ui.Pump();
  // Fatal when no dialog was shown, since the next line takes a reference to the first one.
  ASSERT_EQ(ui.presenter->ShownDialogs().size(), 1u);
  const auto& dialog = ui.presenter->ShownDialogs()[0];
  EXPECT_EQ(dialog.Content, "Done.");
  EXPECT_EQ(dialog.Title, "");
  EXPECT_EQ(dialog.Labels, std::vector<std::string>{"Ok"});
  EXPECT_FALSE(shown.IsCompleted());
  ui.presenter->Choose(0);
  ui.dispatcher->RunUntil(shown);
}

TEST_F(MessageBoxProviderTest, TheChosenCommandGivesBackTheCallersButtonAfterItsActionRan) {
  // One button more than the desktop cap of three, so "Never" is left out of the labels.
  auto buttons = MakeButtons({"Yes", "No", "Later", "Never"});
  int laterRuns = 0;
  buttons[2]->Action = [&] { ++laterRuns; };
  auto shown = provider->ShowAsync("Replace the file?", "Archive", buttons);
  ui.Pump();
  ASSERT_EQ(ui.presenter->ShownDialogs().size(), 1u);
  EXPECT_EQ(ui.presenter->ShownDialogs()[0].Labels, (std::vector<std::string>{"Yes", "No", "Later"}));
  EXPECT_EQ(ui.presenter->ShownDialogs()[0].Title, "Archive");
  ui.presenter->Choose(2);
  // Checked before the task is awaited: the action runs as part of the choice, ahead of the
  // result.
  EXPECT_EQ(laterRuns, 1);
  EXPECT_EQ(ui.dispatcher->RunUntil(shown), buttons[2]);
}

TEST_F(MessageBoxProviderTest, TheLastDefaultButtonWithinTheCapBecomesTheDefaultCommand) {
  auto buttons = MakeButtons({"Yes", "No", "Cancel", "Help"});
  buttons[1]->IsDefault = true;
  buttons[3]->IsDefault = true;  // left out with its button
  auto shown = provider->ShowAsync("Text", "Title", buttons);
  ui.Pump();
  // Of the four buttons the first three are shown, so the mark on index 3 drops out and index 1
  // remains.
  EXPECT_EQ(ui.presenter->ShownDialogs()[0].DefaultCommandIndex, 1u);
  ui.presenter->Choose(1);
  EXPECT_EQ(ui.dispatcher->RunUntil(shown), buttons[1]);
}

TEST_F(MessageBoxProviderTest, ADismissalAnswersTheLastButtonOfTheWholeList) {
  auto buttons = MakeButtons({"A", "B", "C", "D"});
  auto shown = provider->ShowAsync("Text", "Title", buttons);
  ui.Pump();
  ui.presenter->Dismiss();
  // The answer is "D", although it was cut off by the cap and never appeared on the screen.
  EXPECT_EQ(ui.dispatcher->RunUntil(shown), buttons[3]);
}

TEST_F(MessageBoxProviderTest, AnEmptyButtonListAlwaysAnswersNull) {
  auto dismissed = provider->ShowAsync("Text", "Title", {});
  ui.Pump();
  ui.presenter->Dismiss();
  EXPECT_EQ(ui.dispatcher->RunUntil(dismissed), nullptr);

  auto closed = provider->ShowAsync("Text", "Title", {});
  ui.Pump();
  // The platform shows its own "Close" for a dialog without commands; it is none of the caller's.
  EXPECT_EQ(ui.presenter->ShownDialogs()[1].Labels, std::vector<std::string>{"Close"});
  ui.presenter->Choose(0);
  EXPECT_EQ(ui.dispatcher->RunUntil(closed), nullptr);
}

TEST_F(MessageBoxProviderTest, AFailingShowFailsTheReturnedTask) {
  // Without a presenter the platform dialog cannot be shown, which makes the provider's own show
  // fail.
  platform::ui::MessageDialog::SetPresenter(nullptr);
  auto shown = provider->ShowAsync("Text", "Title", MakeButtons({"Ok"}));
  ui.Pump();
  // The failure must already be stored in the task after one pump; otherwise the get below would
  // have nothing to throw.
  ASSERT_TRUE(shown.IsCompleted());
  EXPECT_THROW(shown.Get(), platform::InvalidOperationException);
}

struct ButtonCapCase {
  const char* Family;
  std::size_t Shown;
};

// Takes the parameter through the interface class, because the base fixture already derives from
// the GoogleTest class; TestWithParam would bring in a second copy of it.
class MessageBoxButtonCapTest : public MessageBoxProviderTest, public ::testing::WithParamInterface<ButtonCapCase> {
 protected:
  // The parameter is already set when GoogleTest constructs the fixture, so it can choose the
  // family here.
  MessageBoxButtonCapTest() : MessageBoxProviderTest(GetParam().Family) {}
};

TEST_P(MessageBoxButtonCapTest, ShowsNoMoreButtonsThanTheDeviceAllows) {
  EXPECT_EQ(static_cast<std::size_t>(MessageBoxProvider::GetMaximumButtonsCount()), GetParam().Shown);
  auto buttons = MakeButtons({"1", "2", "3", "4"});
  auto shown = provider->ShowAsync("Text", "Title", buttons);
  ui.Pump();
  ASSERT_EQ(ui.presenter->ShownDialogs().size(), 1u);
  EXPECT_EQ(ui.presenter->ShownDialogs()[0].Labels.size(), GetParam().Shown);
  // Picks the last button on screen. With a cap of 2 that is index 1, and the answer must be the
  // caller's second button, not the last of the four.
  ui.presenter->Choose(GetParam().Shown - 1);
  EXPECT_EQ(ui.dispatcher->RunUntil(shown), buttons[GetParam().Shown - 1]);
}

INSTANTIATE_TEST_SUITE_P(DeviceFamilies, MessageBoxButtonCapTest,
                         ::testing::Values(ButtonCapCase{DeviceFamily::Desktop, 3}, ButtonCapCase{DeviceFamily::Xbox, 3},
                                           ButtonCapCase{DeviceFamily::Mobile, 2}, ButtonCapCase{DeviceFamily::IoT, 2}));

}  // namespace
}  // namespace tarvolin::ui
