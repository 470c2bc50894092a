/*
 * Exercises the behaviour view models inherit from their base class: busy counting, completion
 * texts, clipboard writes, sharing and going back, along with the shared application-bar state and
 * the relay commands. The fixture drives a bare subclass inside a test window with real
 * navigation, and the results are read from property events, messenger messages and recorded
 * clipboard and share requests. Clipboard tests follow one text through a hidden window or a
 * refused write to the event that finally delivers it. The relay command test needs none of this
 * and runs without the fixture.
 */
#include "workflow/viewmodels/ViewModel.h"

#include <gtest/gtest.h>

#include "platform/appmodel/DeviceFamily.h"
#include "platform/system/DataTransferManager.h"
#include "platform/ui/Grid.h"
#include "platform/ui/RoutedEventArgs.h"
#include "tests/support/system/RecordingClipboard.h"
#include "tests/support/system/RecordingShareTarget.h"
#include "tests/workflow/viewmodels/ViewModelTestSupport.h"
#include "workflow/resources/CommonResources.h"
#include "workflow/viewmodels/BusyCountChangeMessage.h"
#include "workflow/viewmodels/CommonViewModel.h"
#include "workflow/viewmodels/ViewModelLocator.h"

namespace tarvolin::workflow {
namespace {

using tarvolin::testing::PropertyLog;

// Makes two inherited members public so that the tests can call them directly; it adds no
// behaviour of its own.
class TestViewModel : public ViewModel {
 public:
  using ViewModel::OpenFolderPrompt;
  using ViewModel::SetContentToClipboard;
};

// The order of the members matters: the world comes first, so the window and the providers exist
// when the model is built and are still there when the fixture releases it.
class ViewModelTests : public ::testing::Test {
 protected:
  std::vector<std::string> ClipboardTexts() {
    std::vector<std::string> texts;
    for (const auto& content : clipboard.Contents()) texts.push_back(content.GetText());
    return texts;
  }

  tarvolin::testing::ViewModelWorld world;
  tarvolin::testing::RecordingClipboard clipboard;
  std::shared_ptr<TestViewModel> model = std::make_shared<TestViewModel>();
};

// Each step writes a count and lists the stored value, whether IsBusy is announced, and the
// reported change. Writing -3 at 0 is clamped to 0 and reports 0; going from 1 to 2 reports 1 but
// announces nothing, because the model was busy already; going from 1 to 0 reports -1 and
// announces IsBusy.
TEST_F(ViewModelTests, TheBusyCountAnnouncesOnlyWhenBeingBusyChangesAndReportsEveryWrite) {
  struct Step {
    std::int32_t write;
    std::int32_t stored;
    bool raisesIsBusy;
    std::int32_t change;
  };
  const std::vector<Step> steps{{-3, 0, false, 0}, {1, 1, true, 1}, {2, 2, false, 1},
                                {1, 1, false, -1}, {0, 0, true, -1}, {0, 0, false, 0}};
  std::vector<std::int32_t> changes;
  // Only the address of this variable is used, as the key under which the handler is registered
  // and later removed.
  int recipient = 0;
  Messenger::Default().Register<BusyCountChangeMessage>(
      &recipient, [&](const BusyCountChangeMessage& m) { changes.push_back(m.ChangeValue); });
  PropertyLog log(*model);
  for (const auto& step : steps) {
    model->SetBusyCount(step.write);
    EXPECT_EQ(model->BusyCount(), step.stored) << step.write;
    EXPECT_EQ(model->IsBusy(), step.stored > 0);
    EXPECT_EQ(log.Take(), step.raisesIsBusy ? std::vector<std::string>{"IsBusy"} : std::vector<std::string>{})
        << step.write;
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back(), step.change);
  }
  // Six writes give six messages, including the two that changed nothing.
  EXPECT_EQ(changes.size(), steps.size());
  // The handler refers to local variables of this test, so it must not stay registered with the
  // shared messenger after they are gone.
  Messenger::Default().Unregister(&recipient);

  {
    // The count is back at 0 here, so the scope alone makes the model busy, and its end must undo
    // that.
    ViewModel::BusyScope scope(*model);
    EXPECT_TRUE(model->IsBusy());
  }
  EXPECT_FALSE(model->IsBusy());
}

// Repeating a value is silent: five writes, two of them repeats, leave three names in the order of
// the first writes.
TEST_F(ViewModelTests, TheCompletionMessageAnnouncesRealChangesOnly) {
  PropertyLog log(*model);
  model->SetCompletedMessageText("done");
  model->SetCompletedMessageText("done");
  model->SetCompletedMessageTitle("Title");
  model->SetIsNeedShowCompletedMessage(true);
  model->SetIsNeedShowCompletedMessage(true);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"CompletedMessageText", "CompletedMessageTitle",
                                                  "IsNeedShowCompletedMessage"}));
}

TEST_F(ViewModelTests, AClipboardWriteWhileTheWindowIsHiddenWaitsUntilItShows) {
  model->SetContentToClipboard("/now");
  EXPECT_EQ(ClipboardTexts(), std::vector<std::string>{"/now"});

  world.window->SetVisible(false);
  model->SetContentToClipboard("/first");
  // Only one text is kept waiting, so this one replaces "/first", which never reaches the
  // clipboard.
  model->SetContentToClipboard("/second");
  // A visibility event while the window is still hidden does not lose the text.
  world.window->VisibilityChanged.Invoke(std::any(world.window.get()), platform::ui::VisibilityChangedEventArgs(false));
  EXPECT_EQ(ClipboardTexts().size(), 1u);
  world.window->SetVisible(true);
  EXPECT_EQ(ClipboardTexts(), (std::vector<std::string>{"/now", "/second"}));
  // Hiding and showing once more proves that the waiting text was dropped after its delivery;
  // otherwise "/second" would be written twice.
  world.window->SetVisible(false);
  world.window->SetVisible(true);
  EXPECT_EQ(ClipboardTexts().size(), 2u);
}

TEST_F(ViewModelTests, ARefusedClipboardWriteIsRetriedWhenTheContentGetsTheFocus) {
  auto content = std::make_shared<platform::ui::Grid>();
  // The retry hangs on the focus event of the window's content, so the content has to be in place
  // before the write is refused.
  world.window->SetContent(content);
  clipboard.SetRefusing(true);
  model->SetContentToClipboard("/refused");
  EXPECT_TRUE(ClipboardTexts().empty());

  clipboard.SetRefusing(false);
  platform::ui::RoutedEventArgs focus;
  content->GotFocus.Invoke(std::any(), focus);
  EXPECT_EQ(ClipboardTexts(), std::vector<std::string>{"/refused"});
  // A second focus event must not write again, since the text was already delivered by the first.
  content->GotFocus.Invoke(std::any(), focus);
  EXPECT_EQ(ClipboardTexts().size(), 1u);
}

TEST_F(ViewModelTests, TheCompletionMessageNamesEnterUntilAPointerHasBeenSeen) {
  // A terminal without a mouse has nothing to press "here" with: the message names the key.
  world.window->SetHasPointer(false);
  EXPECT_EQ(TestViewModel::OpenFolderPrompt(), CommonResources::EnterToOpenFolderLabel());
  world.window->SetHasPointer(true);
  EXPECT_EQ(TestViewModel::OpenFolderPrompt(), CommonResources::PressToOpenLabel());
}

TEST_F(ViewModelTests, ShareOpensTheSharePanelFromBothPlaces) {
  tarvolin::testing::RecordingShareTarget target;
  // The flag arrives once as a bool and once as text; either form, and either value, has to lead
  // to one share request.
  model->ShareCommand()->Execute(std::any(true));
  model->ShareCommand()->Execute(std::any(std::string("False")));
  EXPECT_EQ(target.Requests().size(), 2u);
}

TEST_F(ViewModelTests, GoingBackShowsTheApplicationBarEvenWithNothingToGoBackTo) {
  auto common = ViewModelLocator::Common();
  // The main page is the first page visited, so the command has no earlier page to return to and
  // the source stays the same, yet the bar must still appear.
  world.navigation->Navigate(NavigationSource::MainPage);
  EXPECT_FALSE(common->IsAppBarVisible());
  model->GoBackCommand()->Execute({});
  EXPECT_TRUE(common->IsAppBarVisible());
  EXPECT_EQ(world.navigation->CurrentSource(), NavigationSource::MainPage);

  world.navigation->Navigate(NavigationSource::PackingPage);
  // The bar was left visible by the first half; hiding it makes the last check depend on the
  // second command.
  common->SetIsAppBarVisible(false);
  model->GoBackCommand()->Execute({});
  EXPECT_EQ(world.navigation->CurrentSource(), NavigationSource::MainPage);
  EXPECT_TRUE(common->IsAppBarVisible());
}

TEST_F(ViewModelTests, TheSharedStateIsOneObjectAndStartsShownOnPhonesOnly) {
  ViewModelLocator a, b;
  EXPECT_EQ(a.CommonViewModel(), b.CommonViewModel());
  EXPECT_FALSE(a.CommonViewModel()->IsMobileDevice());
  EXPECT_FALSE(a.CommonViewModel()->IsAppBarVisible());

  platform::appmodel::DeviceFamilyScope phone(platform::appmodel::DeviceFamily::Mobile);
  // Built directly instead of through the locator, whose shared object was already created under
  // the earlier device family.
  auto mobile = std::make_shared<CommonViewModel>();
  EXPECT_TRUE(mobile->IsMobileDevice());
  EXPECT_TRUE(mobile->IsAppBarVisible());
  PropertyLog log(*mobile);
  // The value is already true and is announced all the same: unlike the completion texts, this
  // setter does not compare before raising.
  mobile->SetIsMobileDevice(true);
  mobile->SetIsProgressRingVisible(false);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"IsMobileDevice", "IsProgressRingVisible"}));
}

TEST(RelayCommandTests, ParametersArriveAsTheirTypeAndCanExecuteGuardsExecution) {
  struct Case {
    std::any parameter;
    bool expected;
  };
  // A bool passes through and text is read without regard to the case of its first letter, while a
  // missing parameter or one of another type, such as the number 3, counts as false.
  const std::vector<Case> cases{{std::any(true), true}, {std::any(std::string("True")), true},
                                {std::any(std::string("false")), false}, {std::any(), false}, {std::any(3), false}};
  for (const auto& c : cases) EXPECT_EQ(RelayCommandOf<bool>::ParameterOf(c.parameter), c.expected);

  int runs = 0;
  bool allowed = false;
  RelayCommand command([&] { ++runs; }, [&] { return allowed; });
  int changes = 0;
  command.CanExecuteChanged().Add([&](const std::any&, const platform::EventArgs&) { ++changes; });
  // Execute asks the guard itself, so this call is dropped and `runs` ends at 1 rather than 2.
  command.Execute({});
  allowed = true;
  // Changing `allowed` notifies nobody; listeners hear of it only through this explicit call,
  // hence the single change counted.
  command.RaiseCanExecuteChanged();
  command.Execute({});
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace tarvolin::workflow
