/*
 * Sends taps, keys, focus moves and drops into a window and checks which element receives them.
 * The fixture puts one small button in the corner of a grid that fills the window, so a point can
 * be chosen to hit either the button or the bare grid. Flyouts and popups are then laid over that
 * page to see how an open one changes where input goes and where focus returns. They are pumped
 * before a tap is aimed at them, so that their positions are laid out. The last two tests drive
 * controls directly, without the window.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/AppBar.h"
#include "platform/ui/Border.h"
#include "platform/ui/Button.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Flyout.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Popup.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/VisualTreeHelper.h"
#include "platform/ui/TextBlock.h"
#include "platform/storage/StorageFile.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"

namespace tarvolin::platform::ui {
namespace {

// The button covers x 0 to 100 and y 0 to 40 of an 800 by 600 window. A tap at {10, 10} therefore
// hits it, while {500, 500} and {300, 300} reach only the grid.
class InputDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    button->SetWidth(100);
    button->SetHeight(40);
    button->SetHorizontalAlignment(HorizontalAlignment::Left);
    button->SetVerticalAlignment(VerticalAlignment::Top);
    button->Click.Add([this](const std::any&, const RoutedEventArgs&) { ++clicks; });
    root->Children().Append(button);
    ui.window->SetContent(root);
    ui.Pump();
  }
  testing::UiTestScope ui{{800, 600}};
  std::shared_ptr<Grid> root = std::make_shared<Grid>();
  std::shared_ptr<Button> button = std::make_shared<Button>("Ok");
  int clicks = 0;
};

TEST_F(InputDispatchTest, ATapReachesTheTopmostElementAndFocusesTheControlUnderIt) {
  EXPECT_TRUE(ui.window->DispatchTap({10, 10}));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(ui.window->FocusedElement(), button);
  EXPECT_EQ(button->FocusState(), FocusState::Pointer);
  std::vector<Point> positions;
  // Added after the first tap, so the list holds the second tap alone, with its position in the
  // grid's coordinates, which here equal the window's.
  root->Tapped.Add([&](const std::any&, TappedRoutedEventArgs& e) { positions.push_back(e.Position); });
  EXPECT_TRUE(ui.window->DispatchTap({500, 500}));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(positions, (std::vector<Point>{{500, 500}}));
}

TEST_F(InputDispatchTest, APanelThatTakesNoHitsPassesNoneToWhatItHolds) {
  // A page switches its settings off during a run this way: their buttons must not be pressed.
  root->SetIsHitTestVisible(false);
  ui.window->DispatchTap({10, 10});
  EXPECT_EQ(clicks, 0);
  // The lookup by coordinates follows the same rule as tapping: with hit testing off on the grid,
  // neither the grid nor the button inside it is found.
  EXPECT_TRUE(VisualTreeHelper::FindElementsInHostCoordinates({10, 10}, nullptr).empty());
  root->SetIsHitTestVisible(true);
  EXPECT_TRUE(ui.window->DispatchTap({10, 10}));
  EXPECT_EQ(clicks, 1);
}

TEST_F(InputDispatchTest, ATapOutsideALightDismissFlyoutOnlyClosesIt) {
  auto flyout = std::make_shared<Flyout>();
  auto content = std::make_shared<Border>();
  content->SetWidth(50);
  content->SetHeight(20);
  flyout->SetContent(content);
  std::vector<std::string> log;
  flyout->Opened.Add([&](const std::any&, const EventArgs&) { log.push_back("opened"); });
  flyout->Closed.Add([&](const std::any&, const EventArgs&) { log.push_back("closed"); });
  // Attaching ties the flyout to the button, and showing it by that same element makes the button
  // its target, which decides where it is placed.
  Flyout::SetAttachedFlyout(*button, flyout);
  Flyout::ShowAttachedFlyout(button);
  ui.Pump();
  EXPECT_TRUE(flyout->IsOpen());
  EXPECT_EQ(flyout->Target(), button);
  // Placed below its target.
  EXPECT_EQ(content->TransformToVisual(nullptr).Transform({0, 0}), (Point{0, 40}));
  // The content is 50 by 20 and starts at y 40, just under the button, so it spans y 40 to 60 and
  // {10, 45} falls inside.
  EXPECT_EQ(VisualTreeHelper::FindElementsInHostCoordinates({10, 45}, nullptr).front(), content);
  ui.window->DispatchTap({10, 45});  // inside: stays open
  EXPECT_TRUE(flyout->IsOpen());
  // The tap is spent on closing the flyout, so DispatchTap returns false although a button lies at
  // that point.
  EXPECT_FALSE(ui.window->DispatchTap({10, 10}));  // outside: closes it, the button is not clicked
  EXPECT_FALSE(flyout->IsOpen());
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"opened", "closed"}));
  // The content stays in its presenter after closing, so the chain can still be checked: the
  // visual parent is the presenter, and the presenter's own parent is a popup.
  auto presenter = dynamic_cast<FrameworkElement*>(content->VisualParent());
  ASSERT_NE(presenter, nullptr);
  EXPECT_NE(dynamic_cast<FlyoutPresenter*>(presenter), nullptr);
  EXPECT_NE(dynamic_cast<Popup*>(presenter->Parent()), nullptr);
}

TEST_F(InputDispatchTest, WhileADialogShowsATapBesideItReachesNothingBehindIt) {
  // The dialog in a popup over the page, a message the window holds modal, and a toast (a popup that
  // takes no keys) standing over either.
  auto dialogButton = std::make_shared<Button>("dialog");
  // The areas are kept apart so that a point identifies its target: the dialog takes y 200 to 240
  // on the left, the toast y 400 to 420, and the message x 700 to 800 at the top right.
  dialogButton->SetWidth(100);
  dialogButton->SetHeight(40);
  auto popup = std::make_shared<Popup>();
  popup->SetVerticalOffset(200);
  popup->SetChild(dialogButton);
  root->Children().Append(popup);
  auto toastText = std::make_shared<Border>();
  toastText->SetWidth(50);
  toastText->SetHeight(20);
  auto toast = std::make_shared<Popup>();
  toast->SetVerticalOffset(400);
  toast->SetChild(toastText);
  root->Children().Append(toast);
  int toastTaps = 0;
  toastText->Tapped.Add([&](const std::any&, TappedRoutedEventArgs&) { ++toastTaps; });
  int dialogClicks = 0;
  dialogButton->Click.Add([&](const std::any&, const RoutedEventArgs&) { ++dialogClicks; });
  auto message = std::make_shared<Button>("message");
  message->SetWidth(100);
  message->SetHeight(40);
  message->SetHorizontalAlignment(HorizontalAlignment::Right);
  message->SetVerticalAlignment(VerticalAlignment::Top);
  root->Children().Append(message);
  // The toast stays open through both cases, before and after each dialog is shown, so being
  // opened earlier must not put it out of reach.
  toast->SetIsOpen(true);
  ui.Pump();

  // The two ways of blocking the page differ only in how they are switched on and off and in which
  // point lies inside them, so one loop can run the same checks on both.
  struct Case {
    const char* name;
    std::function<void(bool)> show;
    Point inside;
  };
  const Case cases[] = {
      {"a dialog in a popup", [&](bool on) { popup->SetIsOpen(on); }, {10, 210}},
      {"a message held modal",
       [&](bool on) {
         if (on) ui.window->AddModalElement(message);
         else ui.window->RemoveModalElement(message.get());
       },
       {790, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.show(true);
    ui.Pump();
    // Read after the dialog is shown, so the later comparison concerns only the blocked tap and
    // not any focus change made by showing the dialog.
    auto focused = ui.window->FocusedElement();
    clicks = 0;
    EXPECT_FALSE(ui.window->DispatchTap({10, 10}));
    EXPECT_EQ(clicks, 0) << "the page's button behind the dialog";
    EXPECT_EQ(ui.window->FocusedElement(), focused) << "the focus stays where it was";
    EXPECT_TRUE(ui.window->DispatchTap(c.inside)) << "the dialog itself takes taps";
    toastTaps = 0;
    EXPECT_TRUE(ui.window->DispatchTap({10, 410}));
    EXPECT_EQ(toastTaps, 1) << "a toast over the dialog is still clicked";
    c.show(false);
    ui.Pump();
    EXPECT_TRUE(ui.window->DispatchTap({10, 10}));
    EXPECT_EQ(clicks, 1) << "once it closed, the page takes taps again";
  }
  // Counted over both cases: only the popup case taps this button, since {790, 10} in the other
  // case hits the message.
  EXPECT_EQ(dialogClicks, 1);
}

TEST_F(InputDispatchTest, AClosedDialogGivesTheFocusBackToTheElementThatHadIt) {
  auto other = std::make_shared<Button>("other");
  other->SetVerticalAlignment(VerticalAlignment::Bottom);
  root->Children().Append(other);
  // Creates a closed popup with one button in it and puts it in the page's tree. The popups stay
  // there throughout, and only their open state changes.
  auto make = [this] {
    auto popup = std::make_shared<Popup>();
    popup->SetChild(std::make_shared<Button>("in the dialog"));
    root->Children().Append(popup);
    return popup;
  };
  auto first = make();
  auto second = make();
  ui.Pump();
  // The focus goes to an element that is not the first in the page, so giving it back can be told
  // from merely starting over at the first button.
  other->Focus(FocusState::Keyboard);

  // A dialog takes the focus (Tab into it), a second one over it takes it in turn.
  first->SetIsOpen(true);
  ASSERT_TRUE(ui.window->MoveFocus(true));
  EXPECT_EQ(ui.window->FocusedElement(), first->Child());
  second->SetIsOpen(true);
  ASSERT_TRUE(ui.window->MoveFocus(true));
  EXPECT_EQ(ui.window->FocusedElement(), second->Child());
  // The dialogs close in the reverse of the order they opened, and each closing hands the focus
  // one level down: from the second to the first, then to the page.
  second->SetIsOpen(false);
  EXPECT_EQ(ui.window->FocusedElement(), first->Child()) << "back into the dialog beneath";
  first->SetIsOpen(false);
  EXPECT_EQ(ui.window->FocusedElement(), other) << "back to the page's element, not its first one";

  // A focus the page chose itself after the dialog is left alone.
  first->SetIsOpen(true);
  ASSERT_TRUE(ui.window->MoveFocus(true));
  first->Child()->SetVisibility(Visibility::Collapsed);  // gives the focus up while it closes
  button->Focus(FocusState::Keyboard);
  first->SetIsOpen(false);
  EXPECT_EQ(ui.window->FocusedElement(), button);
  // Closing the dialog used up or dropped the remembered element, so there is nothing left to
  // return to and the call reports false.
  EXPECT_FALSE(ui.window->ReturnFocus());
}

// A drop needs two consents: the element must allow drops, and its DragOver handler must accept an
// operation. Here the handler accepts Copy from the start, yet the first attempt returns None
// because AllowDrop is still off.
TEST_F(InputDispatchTest, DropsReachOnlyElementsThatAllowThemAndAcceptAnOperation) {
  auto folder = testing::MakeScratchFolder("drop");
  testing::WriteFile(folder / "a.zip", "zip");
  // RunUntil works the dispatcher until the asynchronous result is ready, which lets the test use
  // the file as a plain value.
  auto file = ui.dispatcher->RunUntil(storage::StorageFile::GetFileFromPathAsync((folder / "a.zip").string()));
  auto data = std::make_shared<DataPackageView>();
  data->SetStorageItems({file});
  std::vector<std::string> dropped;
  root->DragOver.Add([](const std::any&, DragEventArgs& e) { e.AcceptedOperation = DataPackageOperation::Copy; });
  root->Drop.Add([&](const std::any&, DragEventArgs& e) {
    // A failed assertion here leaves only the handler, not the whole test.
    ASSERT_TRUE(e.DataView->Contains(StandardDataFormats::StorageItems()));
    for (auto& item : ui.dispatcher->RunUntil(e.DataView->GetStorageItemsAsync())) dropped.push_back(item->Name());
  });
  EXPECT_EQ(ui.window->DispatchDrop({300, 300}, data), DataPackageOperation::None);  // not allowed yet
  root->SetAllowDrop(true);
  EXPECT_EQ(ui.window->DispatchDrop({300, 300}, data), DataPackageOperation::Copy);
  EXPECT_EQ(dropped, std::vector<std::string>{"a.zip"});
  EXPECT_FALSE(data->Contains(StandardDataFormats::Text()));
  // The package holds files and no text, so asking for text fails with an exception that RunUntil
  // passes on to the caller.
  EXPECT_THROW(ui.dispatcher->RunUntil(data->GetTextAsync()), InvalidOperationException);
}

TEST_F(InputDispatchTest, TheWindowHearsEveryKeyBeforeTheFocusedElement) {
  std::vector<std::string> log;
  ui.window->CoreKeyDown.Add([&](const std::any&, KeyRoutedEventArgs& e) {
    log.push_back("window " + std::to_string(static_cast<int>(e.Key)));
  });
  button->KeyUp.Add([&](const std::any&, KeyRoutedEventArgs&) { log.push_back("button"); });
  button->Focus(FocusState::Keyboard);
  // One call produces both halves of the key press: the window logs the key going down, with
  // Escape as 27, and the focused button then logs it coming up.
  ui.window->RaiseKeyPress(VirtualKey::Escape);
  EXPECT_EQ(log, (std::vector<std::string>{"window 27", "button"}));
}

TEST_F(InputDispatchTest, ClearingTheFocusWhenNothingHasItChangesNothing) {
  ASSERT_EQ(ui.window->FocusedElement(), nullptr);
  // Clearing counts as a success even with nothing focused, and the same call takes the focus from
  // a button that has it.
  EXPECT_TRUE(ui.window->SetFocusedElement(nullptr, FocusState::Programmatic));
  EXPECT_EQ(ui.window->FocusedElement(), nullptr);
  button->Focus(FocusState::Keyboard);
  EXPECT_TRUE(ui.window->SetFocusedElement(nullptr, FocusState::Programmatic));
  EXPECT_EQ(button->FocusState(), FocusState::Unfocused);
}

TEST_F(InputDispatchTest, TabMovesFocusInTabOrderAndStaysInsideAnOpenPopup) {
  auto first = std::make_shared<Button>("first");
  auto last = std::make_shared<Button>("last");
  auto disabled = std::make_shared<Button>("off");
  disabled->SetIsEnabled(false);
  // Appended before the others but given a higher tab index, so it must come after both elements
  // that keep the default. Those two follow their order in the tree, the disabled button is
  // skipped, and the fourth move wraps round to the start.
  last->SetTabIndex(5);
  root->Children().Append(last);
  root->Children().Append(disabled);
  root->Children().Append(first);
  std::vector<std::shared_ptr<UIElement>> order;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(ui.window->MoveFocus(true));
    order.push_back(ui.window->FocusedElement());
  }
  EXPECT_EQ(order, (std::vector<std::shared_ptr<UIElement>>{button, first, last, button}));
  EXPECT_TRUE(ui.window->MoveFocus(false));
  EXPECT_EQ(ui.window->FocusedElement(), last);

  auto popup = std::make_shared<Popup>();
  auto inside = std::make_shared<Button>("inside");
  popup->SetChild(inside);
  root->Children().Append(popup);
  popup->SetIsOpen(true);
  // Focus was on a page element, so the first move must enter the popup. The second has nowhere
  // else to go inside it and wraps to the same button.
  ASSERT_TRUE(ui.window->MoveFocus(true));
  EXPECT_EQ(ui.window->FocusedElement(), inside);
  ASSERT_TRUE(ui.window->MoveFocus(true));
  EXPECT_EQ(ui.window->FocusedElement(), inside);
}

TEST_F(InputDispatchTest, CheckBoxesCycleThroughTheirStates) {
  auto box = std::make_shared<CheckBox>("Sub-folder");
  std::vector<std::string> log;
  box->Checked.Add([&](const std::any&, const RoutedEventArgs&) { log.push_back("checked"); });
  box->Unchecked.Add([&](const std::any&, const RoutedEventArgs&) { log.push_back("unchecked"); });
  box->Indeterminate.Add([&](const std::any&, const RoutedEventArgs&) { log.push_back("indeterminate"); });
  // The tap checks the box and Space unchecks it. With three states on, the toggles go checked,
  // indeterminate, unchecked; the last one, made while disabled, logs nothing.
  box->RaiseTapped();
  box->RaiseKeyPress(VirtualKey::Space);
  box->SetIsThreeState(true);
  box->Toggle();
  box->Toggle();
  box->Toggle();
  box->SetIsEnabled(false);
  box->Toggle();
  EXPECT_EQ(log, (std::vector<std::string>{"checked", "unchecked", "checked", "indeterminate", "unchecked"}));
}

TEST_F(InputDispatchTest, ProgressAndBarsKeepTheirState) {
  ProgressBar bar;
  bar.SetMinimum(10);
  bar.SetMaximum(20);
  bar.SetValue(15.0);
  // The fraction is measured from the minimum: (15 - 10) / (20 - 10) is 0.5. A value of 99 lies
  // past the maximum, so the fraction stops at 1.
  EXPECT_DOUBLE_EQ(bar.Fraction(), 0.5);
  bar.SetValue(99.0);
  EXPECT_DOUBLE_EQ(bar.Fraction(), 1.0);
  auto appBar = std::make_shared<AppBar>();
  int opened = 0;
  appBar->Opened.Add([&](const std::any&, const EventArgs&) { ++opened; });
  appBar->SetIsOpen(true);
  // Setting the state it already has must not raise Opened a second time.
  appBar->SetIsOpen(true);
  EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace tarvolin::platform::ui
