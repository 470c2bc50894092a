/*
 * Puts the app's controls one at a time into a test window, changes their properties or raises
 * pointer input on them, and reads the outcome from the named elements inside. The fixture's UI
 * scope supplies the window, runs pending work with Pump and moves time with Advance, so a test
 * decides when the toast's two seconds are over. Test commands record their runs, which shows
 * which button reached which command.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/ui/Button.h"
#include "platform/ui/FontIcon.h"
#include "platform/ui/InputEventArgs.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/PropertyAccessors.h"
#include "platform/ui/VisualStateManager.h"
#include "platform/ui/input/InputLayer.h"
#include "tests/support/UiTestSupport.h"
#include "tests/ui/controls/TestCommand.h"
#include "ui/controls/ButtonControls.h"
#include "ui/controls/ReportControls.h"

namespace tarvolin::ui {
namespace {

using namespace platform::ui;
using namespace std::chrono_literals;

class AppControlTest : public ::testing::Test {
 protected:
  testing::UiTestScope ui;

  template <typename T>
  std::shared_ptr<T> Shown(const std::shared_ptr<T>& control) {
    // Replaces whatever the window showed before, so an earlier control leaves the page here. The
    // pump comes before the return, so callers can check the control as shown.
    ui.window->SetContent(control);
    ui.Pump();
    return control;
  }
};

using tarvolin::testing::Part;

TEST_F(AppControlTest, TheToastShowsForTwoSecondsEachTime) {
  auto toast = Shown(std::make_shared<ToastMessageControl>());
  EXPECT_EQ(toast->Visibility(), Visibility::Collapsed);
  toast->SetText("Copied");
  toast->SetSymbol("*");
  toast->SetIsShowing(true);
  EXPECT_EQ(toast->Visibility(), Visibility::Visible);
  EXPECT_EQ(Part<TextBlock>(*toast, "ToastText")->Text(), "Copied");
  // 1500 ms plus the later 500 ms make exactly 2000 ms since the first SetIsShowing(true). Had the
  // second call restarted the time, the toast would still have 1500 ms left when it is checked.
  ui.Advance(1500ms);
  toast->SetIsShowing(true);  // already showing: the two seconds do not start again
  ui.Advance(500ms);
  EXPECT_EQ(toast->Visibility(), Visibility::Collapsed);
  EXPECT_FALSE(toast->IsShowing());
  // The toast cleared IsShowing itself when its time ran out, so true is a change again and starts
  // a full new showing.
  toast->SetIsShowing(true);
  EXPECT_EQ(toast->Visibility(), Visibility::Visible);
  ui.Advance(2s);
  EXPECT_FALSE(toast->IsShowing());
}

TEST_F(AppControlTest, AToastLeavingThePageWhileShowingIsOver) {
  auto toast = Shown(std::make_shared<ToastMessageControl>());
  toast->SetIsShowing(true);
  // Taking the toast off the page must end the showing at once: no time is advanced before the two
  // checks below.
  ui.window->SetContent(nullptr);
  ui.Pump();
  EXPECT_FALSE(toast->IsShowing());
  EXPECT_EQ(toast->Visibility(), Visibility::Collapsed);
  Shown(toast);
  // Three seconds exceed a whole showing, so neither the return to the page nor a leftover of the
  // interrupted showing may bring the message back.
  ui.Advance(3s);
  EXPECT_EQ(toast->Visibility(), Visibility::Collapsed);
  toast->SetIsShowing(true);
  ui.Advance(2s);
  EXPECT_FALSE(toast->IsShowing());
}

TEST_F(AppControlTest, TheProgressControlSwitchesBetweenStartAndStop) {
  auto progress = Shown(std::make_shared<ProgressControl>());
  auto start = std::make_shared<testing::TestCommand>();
  auto stop = std::make_shared<testing::TestCommand>();
  // std::any gives a value back only under the exact type it was stored with, so the pointer is
  // cast to the ICommand type first; a pointer to TestCommand would not be found as one.
  progress->SetValue(ProgressControl::StartProccessCommandProperty(),
                     std::any(std::static_pointer_cast<platform::ICommand>(start)));
  progress->SetValue(ProgressControl::StopProccessCommandProperty(),
                     std::any(std::static_pointer_cast<platform::ICommand>(stop)));
  progress->SetValue(ProgressControl::CurrentProgressProperty(), 0.25);
  progress->SetValue(ProgressControl::RightProgressLabelProperty(), std::any(std::string("25%")));
  auto startButton = Part<IconButton>(*progress, "StartButton");
  auto stopButton = Part<IconButton>(*progress, "StopButton");
  Part<FrameworkElement>(*progress, "ProgressPanel");
  EXPECT_EQ(startButton->Visibility(), Visibility::Visible);
  EXPECT_EQ(stopButton->Visibility(), Visibility::Collapsed);
  progress->SetValue(ProgressControl::IsStartedNowProperty(), true);
  EXPECT_EQ(startButton->Visibility(), Visibility::Collapsed);
  EXPECT_EQ(stopButton->Visibility(), Visibility::Visible);
  EXPECT_EQ(Part<ProgressBar>(*progress, "ProgressBar")->Value(), 0.25);
  EXPECT_EQ(Part<TextBlock>(*progress, "ProgressLabel")->Text(), "25%");
  // The tap goes to the button inside the stop button's own markup, so the command must be passed
  // on from the inner button to the outer one's command.
  Part<Button>(*stopButton, "RoundedButton")->RaiseTapped();
  EXPECT_EQ(stop->runs.size(), 1u);
  EXPECT_TRUE(start->runs.empty());
}

TEST_F(AppControlTest, EveryControlFindsItsNamedPartsInItsMarkup) {
  auto completed = Shown(std::make_shared<CompletedControl>());
  // The returned parts are dropped; what counts is that each name is found with the type asked
  // for.
  for (const char* name : {"CompletedGrid", "CompleteHeader", "CompleteMessage", "ButtonsPanel"})
    Part<FrameworkElement>(*completed, name);
  for (const char* name : {"OpenFolderButton", "OpenFolderWarningButton", "ShareButton", "AcceptButton"})
    Part<TileButton>(*completed, name);
  completed->SetValue(CompletedControl::MessageTitleProperty(), std::any(std::string("Done")));
  EXPECT_EQ(Part<TextBlock>(*completed, "CompleteHeader")->Text(), "Done");

  auto ring = Shown(std::make_shared<ProgressRingControl>());
  ring->SetValue(ProgressRingControl::IsActiveProperty(), true);
  EXPECT_TRUE(Part<ProgressRing>(*ring, "Ring")->IsActive());

  auto tile = Shown(std::make_shared<TileButton>());
  tile->SetValue(TileButton::TextProperty(), std::any(std::string("Pack")));
  EXPECT_EQ(Part<TextBlock>(*tile, "LabelText")->Text(), "Pack");

  auto symbol = Shown(std::make_shared<SymbolButton>());
  Part<FontIcon>(*symbol, "FontIcon");
  Part<FrameworkElement>(*symbol, "Button");
  // The last argument turns transitions off, so the caption must be collapsed without any time
  // being advanced.
  EXPECT_TRUE(VisualStateManager::GoToState(*symbol, "Mobile", false));
  EXPECT_EQ(Part<TextBlock>(*symbol, "Caption")->Visibility(), Visibility::Collapsed);

  auto icon = Shown(std::make_shared<IconButton>());
  EXPECT_FALSE(icon->Get<bool>(IconButton::IsAnimationEnabledProperty()));
}

// The page's view model as the completion message sees it: its command that opens the output folder.
struct FinishedRun {
  std::shared_ptr<testing::TestCommand> open = std::make_shared<testing::TestCommand>();
};

TEST_F(AppControlTest, OpenFolderOnTheCompletionMessageAndItsTextOpenTheOutputFolderWhenPressed) {
  // Makes the command reachable by its name on a FinishedRun. The test sets no command on the
  // control itself, so the runs counted below come through the data context.
  PropertyAccessors::Register<FinishedRun, std::shared_ptr<platform::ICommand>>(
      "OpenOutputFolderCommand", [](FinishedRun& run) { return std::static_pointer_cast<platform::ICommand>(run.open); });
  auto run = std::make_shared<FinishedRun>();
  auto completed = std::make_shared<CompletedControl>();
  completed->SetDataContext(std::any(run));
  completed->SetValue(CompletedControl::MessageTextProperty(), std::any(std::string("Press here to open the output folder.")));
  Shown(completed);
  input::InputLayer input(ui.window);
  // Pressed as a person does: a click in the middle of each.
  auto press = [&](const UIElement& element) {
    auto size = element.RenderSize();
    // The middle is taken in the element's own coordinates and then moved to the root's: for a 200
    // by 40 element it is (100, 20) plus the element's offset. This needs a finished layout, which
    // Shown provides.
    Point centre = element.TransformToRoot().Transform({size.Width / 2, size.Height / 2});
    input.PointerPressed(centre, input::PointerButton::Left);
    input.PointerReleased(centre, input::PointerButton::Left);
    ui.Pump();
  };
  press(*Part<TileButton>(*completed, "OpenFolderButton"));
  EXPECT_EQ(run->open->runs.size(), 1u);
  press(*Part<TextBlock>(*completed, "CompleteMessage"));
  // The count adds up over both presses: one from the button, one from the message text.
  EXPECT_EQ(run->open->runs.size(), 2u);
}

TEST_F(AppControlTest, AnAboutItemLightsUpOnlyWhileThePointerIsOver) {
  auto item = Shown(std::make_shared<AboutItem>());
  auto highlight = Part<UIElement>(*item, "PointerOverGrid");
  PointerRoutedEventArgs entered(item.get());
  item->RaisePointerEntered(entered);
  // Read without Pump or Advance, so the highlight has to change inside the event handler, not
  // through a running animation.
  EXPECT_EQ(highlight->Opacity(), 0.1);
  PointerRoutedEventArgs exited(item.get());
  item->RaisePointerExited(exited);
  EXPECT_EQ(highlight->Opacity(), 0);
}

}  // namespace
}  // namespace tarvolin::ui
