/*
 * Checks how keys, text, pointer moves, wheel turns, dropped paths and resizes turn into events,
 * focus changes, clicks and edits on the elements of a window. Keys and text go to the focused
 * element, pointer input to the element under the point, and an open dialog or modal element keeps
 * the keys to itself. The fixture lays two buttons and a text box on a grid, at positions the
 * pointer tests rely on, and logs events in the order they come. The last test stands apart from
 * the fixture and covers the reading of pasted text as paths.
 */
#include "platform/ui/input/InputLayer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/storage/IStorageItem.h"
#include "platform/ui/Border.h"
#include "platform/ui/Button.h"
#include "platform/ui/Grid.h"
#include "platform/ui/PasswordBox.h"
#include "platform/ui/Popup.h"
#include "platform/ui/ScrollViewer.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/TextBox.h"
#include "platform/ui/render/CellGrid.h"
#include "platform/ui/render/Renderer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"

namespace tarvolin::platform::ui::input {
namespace {

// Left and top alignment turn the margin into the button's position. The one placed at (100, 0)
// covers x from 100 to 180 and y from 0 to 32, so {110, 10} lies in it and {10, 10} lies in the
// one at the origin.
std::shared_ptr<Button> PlacedButton(const std::string& label, double x, double y) {
  auto button = std::make_shared<Button>(label);
  button->SetWidth(80);
  button->SetHeight(32);
  button->SetMargin({x, y, 0, 0});
  button->SetHorizontalAlignment(HorizontalAlignment::Left);
  button->SetVerticalAlignment(VerticalAlignment::Top);
  return button;
}

// Walks up the visual parents, counting the element itself as inside; a null element gives false.
// The pointer tests need it because a hit finds the innermost element, such as the text in a
// button, and not the button.
bool Inside(const UIElement* element, const UIElement* container) {
  for (; element; element = element->VisualParent())
    if (element == container) return true;
  return false;
}

class InputLayerTest : public ::testing::Test {
 protected:
  // The order of appending is the Tab order the tests expect: first, second, box, and round to
  // first again. A Grid lays children of the same cell over each other, so the margin moves the
  // box down, clear of the buttons.
  void SetUp() override {
    root->Children().Append(first);
    root->Children().Append(second);
    root->Children().Append(box);
    box->SetMargin({0, 200, 0, 0});
    box->SetWidth(200);
    box->SetHorizontalAlignment(HorizontalAlignment::Left);
    box->SetVerticalAlignment(VerticalAlignment::Top);
    ui.window->SetContent(root);
    ui.Pump();
  }
  // All handlers write to one log, so it keeps the order across elements as well as across events.
  // None of them sets Handled, so logging does not change where a key goes.
  void Log(UIElement& element, const std::string& name) {
    element.PreviewKeyDown.Add([this, name](const std::any&, KeyRoutedEventArgs&) { log.push_back("preview " + name); });
    element.KeyDown.Add([this, name](const std::any&, KeyRoutedEventArgs&) { log.push_back("down " + name); });
    element.KeyUp.Add([this, name](const std::any&, KeyRoutedEventArgs&) { log.push_back("up " + name); });
  }

  // Stays ahead of the InputLayer, which takes its window when it is built.
  testing::UiTestScope ui{{800, 600}};
  InputLayer input{ui.window};
  std::shared_ptr<Grid> root = std::make_shared<Grid>();
  std::shared_ptr<Button> first = PlacedButton("One", 0, 0);
  std::shared_ptr<Button> second = PlacedButton("Two", 100, 0);
  std::shared_ptr<TextBox> box = std::make_shared<TextBox>();
  std::vector<std::string> log;
};

TEST_F(InputLayerTest, PreviewKeysTunnelFromTheRootThenKeysBubbleFromTheFocus) {
  Log(*root, "root");
  Log(*first, "button");
  VirtualKeyModifiers seen{};
  first->KeyDown.Add([&](const std::any&, KeyRoutedEventArgs& e) { seen = e.Modifiers; });
  ASSERT_TRUE(first->Focus(FocusState::Keyboard));
  // A KeyPress is a key down and a key up. Preview comes with the down alone, so two elements give
  // six entries: two previews, two downs and two ups.
  input.KeyPress(VirtualKey::F5, VirtualKeyModifiers::Control | VirtualKeyModifiers::Shift);
  EXPECT_EQ(log, (std::vector<std::string>{"preview root", "preview button", "down button", "down root", "up button",
                                           "up root"}));
  EXPECT_EQ(seen, VirtualKeyModifiers::Control | VirtualKeyModifiers::Shift);

  // An element around the focus that takes a key in preview keeps it from the focused element.
  log.clear();
  // Added after the logging handler, which therefore still writes "preview root" before the key is
  // marked handled. The button then gets neither its preview nor its KeyDown, and the call returns
  // true.
  root->PreviewKeyDown.Add([](const std::any&, KeyRoutedEventArgs& e) { e.Handled = true; });
  EXPECT_TRUE(input.KeyDown(VirtualKey::A));
  EXPECT_EQ(log, (std::vector<std::string>{"preview root"}));
}

TEST_F(InputLayerTest, KeysWithoutFocusGoToTheContentAndCarryTheirRepeatState) {
  std::vector<std::uint32_t> repeats;
  // Nothing has been given the focus, so the keys go to the window's content, which is this grid.
  root->KeyDown.Add([&](const std::any&, KeyRoutedEventArgs& e) { repeats.push_back(e.KeyStatus.RepeatCount); });
  input.KeyDown(VirtualKey::Enter);
  // The third argument marks a repeat of a held key. The handler sees it as a RepeatCount of 1,
  // against 0 for the first press.
  input.KeyDown(VirtualKey::Enter, VirtualKeyModifiers::None, true);
  EXPECT_EQ(repeats, (std::vector<std::uint32_t>{0, 1}));
}

TEST_F(InputLayerTest, AHeldEnterWhosePressMovedTheFocusDoesNotPressWhatTookIt) {
  // The first button closes something and hands the focus on, as a dialog's OK button does.
  int secondPressed = 0;
  // Enter clicks on the way down, so the focus has already moved on while the key is still held.
  first->Click.Add([&](const std::any&, const RoutedEventArgs&) { second->Focus(FocusState::Keyboard); });
  second->Click.Add([&](const std::any&, const RoutedEventArgs&) { ++secondPressed; });
  ASSERT_TRUE(first->Focus(FocusState::Keyboard));
  EXPECT_TRUE(input.KeyDown(VirtualKey::Enter));
  ASSERT_EQ(ui.window->FocusedElement(), second);
  // These repeats belong to a press that went to the first button. The focus is on the second by
  // now, so they are dropped until the key is let go.
  for (int i = 0; i < 3; ++i) input.KeyDown(VirtualKey::Enter, VirtualKeyModifiers::None, true);
  input.KeyUp(VirtualKey::Enter);
  EXPECT_EQ(secondPressed, 0) << "the key's repeats are not a press of the next control";

  // After the release, a new press goes to the second button and counts 1; its repeat finds the
  // focus where the press went and counts 2.
  input.KeyDown(VirtualKey::Enter);
  input.KeyDown(VirtualKey::Enter, VirtualKeyModifiers::None, true);
  EXPECT_EQ(secondPressed, 2) << "a new press, and its repeats where it went";

  // A held arrow or Tab goes on moving the focus.
  ASSERT_TRUE(input.KeyDown(VirtualKey::Tab));
  // Unlike Enter, a repeated Tab counts although its own press has moved the focus. Dropping it
  // would stop a held Tab after one step.
  EXPECT_TRUE(input.KeyDown(VirtualKey::Tab, VirtualKeyModifiers::None, true));
  EXPECT_EQ(ui.window->FocusedElement(), first) << "Tab, then its repeat: past the box, round to the first";
}

TEST_F(InputLayerTest, TabAndShiftTabMoveTheFocusAndStayInsideAnOpenDialog) {
  // With no focus yet, the first Tab goes to the first control.
  EXPECT_TRUE(input.KeyPress(VirtualKey::Tab));
  EXPECT_EQ(ui.window->FocusedElement(), first);
  input.KeyPress(VirtualKey::Tab);
  EXPECT_EQ(ui.window->FocusedElement(), second);
  input.KeyPress(VirtualKey::Tab, VirtualKeyModifiers::Shift);
  EXPECT_EQ(ui.window->FocusedElement(), first);

  auto popup = std::make_shared<Popup>();
  auto panel = std::make_shared<StackPanel>();
  auto ok = std::make_shared<Button>("Ok");
  auto cancel = std::make_shared<Button>("Cancel");
  panel->Children().Append(ok);
  panel->Children().Append(cancel);
  popup->SetChild(panel);
  popup->SetIsOpen(true);
  ui.Pump();
  std::vector<std::shared_ptr<UIElement>> visited;
  // Four Tabs over two buttons go round twice. The first lands on "Ok" although the focus was on
  // the page's first button, because the open popup takes the keys.
  for (int i = 0; i < 4; ++i) {
    input.KeyPress(VirtualKey::Tab);
    visited.push_back(ui.window->FocusedElement());
  }
  EXPECT_EQ(visited, (std::vector<std::shared_ptr<UIElement>>{ok, cancel, ok, cancel}));
  // The page cannot have the focus while the popup is open, so the popup goes before the next part
  // gives it back to the first button.
  popup->SetIsOpen(false);

  // A Tab that an element handles does not move the focus.
  ui.window->SetFocusedElement(first.get(), FocusState::Keyboard);
  // Tab moves the focus when no element has handled it, so a control keeps the key for itself by
  // setting Handled.
  first->KeyDown.Add([](const std::any&, KeyRoutedEventArgs& e) { e.Handled = true; });
  input.KeyPress(VirtualKey::Tab);
  EXPECT_EQ(ui.window->FocusedElement(), first);
}

TEST_F(InputLayerTest, TextGoesIntoTheFocusedBoxWithoutControlCharacters) {
  EXPECT_FALSE(input.Text("lost"));  // nothing has the focus
  ASSERT_TRUE(box->Focus(FocusState::Keyboard));
  // The control character and the newline are dropped and the rest is kept: "h", "i" and " there"
  // make "hi there".
  EXPECT_TRUE(input.Text("h\x01i\n there"));
  EXPECT_EQ(box->Text(), "hi there");
  input.KeyPress(VirtualKey::Back);
  EXPECT_EQ(box->Text(), "hi ther");

  auto password = std::make_shared<PasswordBox>();
  root->Children().Append(password);
  ui.Pump();
  ASSERT_TRUE(password->Focus(FocusState::Keyboard));
  // The accented letter takes two bytes in UTF-8 and has to arrive whole in the password box as
  // well.
  input.Text("s3cr\u00e9t");
  EXPECT_EQ(password->Password(), "s3cr\u00e9t");
}

TEST_F(InputLayerTest, KeysMoveTheCaretAndTextGoesInWhereItStands) {
  // Each case starts from a focused box holding "abcd" with the caret at its end.
  struct Step {
    // A step that has text types it and its key is ignored; without text the key is pressed with
    // the modifiers.
    VirtualKey key = VirtualKey::None;
    const char* text = nullptr;
    VirtualKeyModifiers modifiers = VirtualKeyModifiers::None;
  };
  struct Case {
    const char* name;
    bool password;
    std::vector<Step> steps;
    const char* expected;
    // Counted in characters, not bytes: the accented letter counts as one, though UTF-8 needs two
    // bytes for it.
    int caret;
  };
  auto key = [](VirtualKey k) { return Step{k, nullptr}; };
  auto type = [](const char* t) { return Step{VirtualKey::None, t}; };
  auto control = [](VirtualKey k) { return Step{k, nullptr, VirtualKeyModifiers::Control}; };
  // In the second case the caret goes from 4 to 2, "X" lands behind "ab" and moves it to 3. In the
  // wide character case it is at 5 after the accented letter, back at 4 after Left and at 5 again
  // after "_". The last case shows that a key alone inserts nothing; the letter comes from the
  // text that follows.
  std::vector<Case> cases = {
      {"typed at the end", false, {type("ef")}, "abcdef", 6},
      {"Left twice, then typed", false, {key(VirtualKey::Left), key(VirtualKey::Left), type("X")}, "abXcd", 3},
      {"Home, then typed", false, {key(VirtualKey::Home), type("0")}, "0abcd", 1},
      {"Left stops at the start", false, {key(VirtualKey::Home), key(VirtualKey::Left), type("<")}, "<abcd", 1},
      {"Right stops at the end", false, {key(VirtualKey::Right), type(">")}, "abcd>", 5},
      {"End after Home", false, {key(VirtualKey::Home), key(VirtualKey::End), type("!")}, "abcd!", 5},
      {"Back deletes before the caret", false, {key(VirtualKey::Left), key(VirtualKey::Back)}, "abd", 2},
      {"Delete deletes after the caret", false, {key(VirtualKey::Home), key(VirtualKey::Delete)}, "bcd", 0},
      {"Delete at the end does nothing", false, {key(VirtualKey::Delete)}, "abcd", 4},
      {"a wide character is one step", false, {type("\u00e9"), key(VirtualKey::Left), type("_")}, "abcd_\u00e9", 5},
      {"password: Left, then typed", true, {key(VirtualKey::Left), type("X")}, "abcXd", 4},
      {"password: Home and Delete", true, {key(VirtualKey::Home), key(VirtualKey::Delete)}, "bcd", 0},
      {"Ctrl+A selects all, typing replaces it", false, {key(VirtualKey::Left), control(VirtualKey::A), type("z")}, "z", 1},
      {"Ctrl+A, then Delete empties the box", false, {control(VirtualKey::A), key(VirtualKey::Delete)}, "", 0},
      {"A without Ctrl is only typed", false, {key(VirtualKey::A), type("a")}, "abcda", 5},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto textBox = std::make_shared<TextBox>();
    auto passwordBox = std::make_shared<PasswordBox>();
    // Both boxes are made, but the one the case asks for is the one that goes into the tree. The
    // common base lets the steps treat the two alike.
    std::shared_ptr<Control> target = c.password ? std::static_pointer_cast<Control>(passwordBox) : textBox;
    target->SetWidth(200);
    target->SetHorizontalAlignment(HorizontalAlignment::Left);
    target->SetVerticalAlignment(VerticalAlignment::Top);
    root->Children().Append(target);
    ui.Pump();
    // Set before the box gets the focus; the cases count on the caret being at the end, position
    // 4, when the first step runs.
    if (c.password) passwordBox->SetPassword("abcd");
    else textBox->SetText("abcd");
    ASSERT_TRUE(target->Focus(FocusState::Keyboard));
    for (auto& step : c.steps) {
      if (step.text) input.Text(step.text);
      else input.KeyPress(step.key, step.modifiers);
    }
    EXPECT_EQ(c.password ? passwordBox->Password() : textBox->Text(), c.expected);
    // No case ends with a selection, so SelectionStart is the position of the caret.
    EXPECT_EQ(c.password ? passwordBox->CaretIndex() : textBox->SelectionStart(), c.caret);
    // The caret is drawn where it stands: one cell per character to the right of where Home puts it.
    auto caretColumn = [&] {
      ui.Pump();
      // The window is 800 / 8 = 100 columns wide and 600 / 16 = 37.5 rows high, so 40 rows cover
      // it.
      render::CellGrid grid(100, 40);
      render::CellGridDrawingContext context(grid);
      render::Renderer().Render(*ui.window, context);
      return grid.CaretColumn();
    };
    // Has to be read before Home moves the caret. Taking the start column off leaves out the box's
    // position and border, so what remains is the number of characters before the caret.
    int column = caretColumn();
    input.KeyPress(VirtualKey::Home);
    int start = caretColumn();
    // A difference of 0 is right for some cases and says nothing about where the caret was drawn,
    // so the start has to be a real column as well.
    EXPECT_GE(start, 0);
    EXPECT_EQ(column - start, c.caret);
    // The next case puts its box in the same place, so this one has to leave the tree first.
    root->Children().Remove(target.get());
    ui.Pump();
  }
}

TEST_F(InputLayerTest, TypingReplacesTheSelection) {
  ASSERT_TRUE(box->Focus(FocusState::Keyboard));
  input.Text("/home/someone");
  box->SelectAll();
  EXPECT_EQ(box->SelectedText(), "/home/someone");
  input.Text("/tmp");
  EXPECT_EQ(box->Text(), "/tmp");
  // Select takes a start and a length: 1 and 2 in "/tmp" cover "tm". Back removes the selection
  // and not the "/" before it, which leaves "/p".
  box->Select(1, 2);
  EXPECT_EQ(box->SelectedText(), "tm");
  input.KeyPress(VirtualKey::Back);
  EXPECT_EQ(box->Text(), "/p");
  // With "/" selected, Right goes to the end of the selection, index 1, and no step further. So
  // "x" lands between "/" and "p".
  box->Select(0, 1);
  input.KeyPress(VirtualKey::Right);  // ends the selection at its end
  input.Text("x");
  EXPECT_EQ(box->Text(), "/xp");
}

TEST_F(InputLayerTest, PointerHoverPressAndReleaseMakeAClickOnlyWhenReleasedOnThePressedElement) {
  int clicks = 0;
  first->Click.Add([&](const std::any&, const RoutedEventArgs&) { ++clicks; });
  second->PointerEntered.Add([&](const std::any&, PointerRoutedEventArgs&) { log.push_back("entered two"); });
  second->PointerExited.Add([&](const std::any&, PointerRoutedEventArgs&) { log.push_back("exited two"); });

  input.PointerMoved({110, 10});
  EXPECT_TRUE(Inside(input.ElementUnderPointer().get(), second.get()));  // the button's text
  input.PointerMoved({10, 10});
  EXPECT_EQ(log, (std::vector<std::string>{"entered two", "exited two"}));

  input.PointerPressed({10, 10}, PointerButton::Left);
  EXPECT_TRUE(Inside(input.PressedElement().get(), first.get()));
  // Press and release are 2 pixels apart but both inside the first button, which is enough for a
  // click. The click also gives that button the focus.
  input.PointerReleased({12, 12}, PointerButton::Left);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(ui.window->FocusedElement(), first);

  input.PointerPressed({10, 10}, PointerButton::Left);
  input.PointerReleased({110, 10}, PointerButton::Left);  // slid off: no click
  // A right press and release on one spot raise no Click either, so the count below stays at 1.
  input.PointerPressed({10, 10}, PointerButton::Right);
  input.PointerReleased({10, 10}, PointerButton::Right);
  EXPECT_EQ(clicks, 1);
}

TEST_F(InputLayerTest, TheWheelScrollsTheScrollViewerUnderThePointer) {
  auto viewer = std::make_shared<ScrollViewer>();
  auto tall = std::make_shared<Border>();
  tall->SetHeight(1000);
  viewer->SetContent(std::static_pointer_cast<UIElement>(tall));
  viewer->SetHeight(100);
  viewer->SetVerticalAlignment(VerticalAlignment::Top);
  viewer->SetMargin({0, 300, 0, 0});
  root->Children().Append(viewer);
  ui.Pump();
  // Two notches move the view by 96 pixels, 48 a notch, and a positive count scrolls down.
  input.PointerWheel({50, 350}, 2);
  ui.Pump();
  EXPECT_EQ(viewer->VerticalOffset(), 96);
  // Five notches back are 240 pixels, more than the 96 scrolled so far, so the offset stops at 0
  // instead of going to -144.
  input.PointerWheel({50, 350}, -5);
  ui.Pump();
  EXPECT_EQ(viewer->VerticalOffset(), 0);
  // The viewer stands at 0 with room below, so a turn that reached it would show as 96.
  input.PointerWheel({50, 50}, 2);  // not over it
  ui.Pump();
  EXPECT_EQ(viewer->VerticalOffset(), 0);
}

TEST_F(InputLayerTest, ClicksReachOnlyWhatAScrollViewerShows) {
  // Ten 40-pixel buttons in a 100-pixel viewer at y 300, scrolled down by 300: row 7 is cut by its
  // top edge, rows 0 to 6 lie above it, out of sight, row 0 where the page's own buttons are.
  auto viewer = std::make_shared<ScrollViewer>();
  auto rows = std::make_shared<StackPanel>();
  std::vector<int> clicked;
  for (int i = 0; i < 10; ++i) {
    auto row = std::make_shared<Button>("row " + std::to_string(i));
    row->SetHeight(40);
    // The row number is captured by value; a reference would point to a loop variable that is gone
    // when the click comes.
    row->Click.Add([&clicked, i](const std::any&, const RoutedEventArgs&) { clicked.push_back(i); });
    rows->Children().Append(row);
  }
  viewer->SetContent(std::static_pointer_cast<UIElement>(rows));
  viewer->SetHeight(100);
  viewer->SetVerticalAlignment(VerticalAlignment::Top);
  viewer->SetMargin({0, 300, 0, 0});
  root->Children().Append(viewer);
  int firstClicks = 0;
  first->Click.Add([&](const std::any&, const RoutedEventArgs&) { ++firstClicks; });
  // The first pump lays the viewer out before it is asked to scroll. Its content is 10 * 40 = 400
  // pixels tall, so 300 is the furthest a view of 100 can go.
  ui.Pump();
  viewer->ChangeView(std::nullopt, 300.0);
  ui.Pump();

  auto click = [&](Point at) {
    input.PointerPressed(at, PointerButton::Left);
    input.PointerReleased(at, PointerButton::Left);
    ui.Pump();
  };
  // Row n now lies at y = 300 + 40n - 300 = 40n. Row 0 covers 0 to 40, right over the page's
  // buttons, and row 7 covers 280 to 320, of which the part from 300 on is shown.
  click({10, 10});   // the page's button, with row 0 scrolled over it
  click({10, 290});  // just above the viewer: the hidden part of row 7
  EXPECT_EQ(firstClicks, 1);
  EXPECT_TRUE(clicked.empty());
  // The click at y 290 has not moved the focus either: what is clipped takes neither the click nor
  // the focus.
  EXPECT_EQ(ui.window->FocusedElement(), first);
  click({10, 310});  // the shown part of row 7
  EXPECT_EQ(clicked, std::vector<int>{7});
}

TEST_F(InputLayerTest, KeysGoOnlyToAnOpenDialogOrAMessageHeldModal) {
  // The first button logs too although no entry of its own is expected. That shows the key did not
  // reach it while it had the focus.
  Log(*first, "first");
  ui.window->SetFocusedElement(first.get(), FocusState::Keyboard);
  // A dialog in a popup of the tree (as a page's own dialogs are) opens while the page has the focus.
  auto popup = std::make_shared<Popup>();
  auto ok = std::make_shared<Button>("Ok");
  Log(*ok, "ok");
  popup->SetChild(ok);
  root->Children().Append(popup);
  popup->SetIsOpen(true);
  ui.Pump();
  input.KeyPress(VirtualKey::A);
  EXPECT_EQ(ui.window->FocusedElement(), ok);
  // While the popup is open, a request to focus something on the page is refused and returns
  // false.
  EXPECT_FALSE(ui.window->SetFocusedElement(second.get(), FocusState::Programmatic));  // a page's request
  popup->SetIsOpen(false);
  ui.Pump();

  // A message standing over the page, held modal while shown: Tab stays inside it.
  auto message = std::make_shared<StackPanel>();
  auto open = std::make_shared<Button>("Open folder");
  auto accept = std::make_shared<Button>("OK");
  message->Children().Append(open);
  message->Children().Append(accept);
  root->Children().Append(message);
  ui.Pump();
  ui.window->SetFocusedElement(second.get(), FocusState::Keyboard);
  // The message is a plain panel in the grid, not a popup. Being registered as modal is what keeps
  // Tab between its two buttons and takes the focus away from the page.
  ui.window->AddModalElement(message);
  std::vector<std::shared_ptr<UIElement>> visited;
  for (int i = 0; i < 3; ++i) {
    input.KeyPress(VirtualKey::Tab);
    visited.push_back(ui.window->FocusedElement());
  }
  EXPECT_EQ(visited, (std::vector<std::shared_ptr<UIElement>>{open, accept, open}));
  // The message is not taken off the window's modal elements here; hiding it is enough to give the
  // page the keys again.
  message->SetVisibility(Visibility::Collapsed);  // closed: the page takes the keys again
  ui.Pump();
  EXPECT_TRUE(ui.window->SetFocusedElement(first.get(), FocusState::Keyboard));
  EXPECT_EQ(log, (std::vector<std::string>{"preview ok", "down ok", "up ok"}));
}

TEST_F(InputLayerTest, DroppedPathsReachTheElementThereOrThePageDropTarget) {
  auto file = testing::TestHome() / "dropped.zip";
  std::ofstream(file) << "x";
  auto folder = testing::TestHome() / "a folder";
  std::filesystem::create_directories(folder);
  std::vector<std::string> names;
  root->SetAllowDrop(true);
  // An element accepts a drop by setting an operation here, before the Drop event comes.
  root->DragOver.Add([](const std::any&, DragEventArgs& e) { e.AcceptedOperation = DataPackageOperation::Copy; });
  auto token = root->Drop.Add([&](const std::any&, DragEventArgs& e) {
    // Runs the dispatcher inside the handler, so the items are read before it returns and the
    // names are there when the drop completes.
    auto items = ui.dispatcher->RunUntil(e.DataView->GetStorageItemsAsync());
    for (auto& item : items) names.push_back(item->Name());
  });
  // The path that does not exist is left out. The file and the folder arrive in the order given,
  // and the drop still succeeds.
  auto drop = input.DropPaths({400, 400}, {file.string(), (testing::TestHome() / "missing").string(), folder.string()});
  EXPECT_TRUE(ui.dispatcher->RunUntil(drop));
  EXPECT_EQ(names, (std::vector<std::string>{"dropped.zip", "a folder"}));

  // Over an element that takes no drops, the drop goes to the page's drop target.
  names.clear();
  // The grid lies beneath the whole page, so it has to stop taking drops, or it would be the
  // target of the next one too.
  root->SetAllowDrop(false);
  root->Drop.Remove(token);
  auto target = std::make_shared<Border>();
  target->SetAllowDrop(true);
  target->SetMargin({0, 400, 0, 0});
  target->DragOver.Add([](const std::any&, DragEventArgs& e) { e.AcceptedOperation = DataPackageOperation::Copy; });
  target->Drop.Add([&](const std::any&, DragEventArgs&) { names.push_back("target"); });
  root->Children().Append(target);
  ui.Pump();
  // The point is on the first button, while the target starts at y 400. The drop still reaches it,
  // as the button takes none.
  auto second = input.DropPaths({10, 10}, {file.string()});
  EXPECT_TRUE(ui.dispatcher->RunUntil(second));
  EXPECT_EQ(names, (std::vector<std::string>{"target"}));
  // With no existing path there is nothing to hand over, and the operation gives false.
  auto nothing = input.DropPaths({10, 10}, {(testing::TestHome() / "missing").string()});
  EXPECT_FALSE(ui.dispatcher->RunUntil(nothing));
}

TEST_F(InputLayerTest, AResizeChangesTheWindowBoundsAndLaysOutAgain) {
  std::vector<Size> sizes;
  ui.window->SizeChanged.Add([&](const std::any&, const WindowSizeChangedEventArgs& e) { sizes.push_back(e.Size); });
  // No pump follows: the event, the new bounds and the new layout are all done when Resize
  // returns.
  input.Resize({400, 320});
  EXPECT_EQ(sizes, (std::vector<Size>{{400, 320}}));
  EXPECT_EQ(ui.window->Bounds(), (Rect{0, 0, 400, 320}));
  EXPECT_EQ(root->ActualWidth(), 400);
}

TEST(PathsFromPastedTextTest, ReadsPathsAndFileUrisAsTerminalsPasteThem) {
  testing::UiThreadScope scope;
  auto home = testing::TestHome();
  std::filesystem::create_directories(home / "with space");
  std::ofstream(home / "a.zip") << "a";
  std::ofstream(home / "with space" / "b c.7z") << "b";
  auto a = (home / "a.zip").string();
  auto bc = (home / "with space" / "b c.7z").string();
  auto escaped = std::string(bc);
  // Stepping on by 2 passes the backslash just put in and the space behind it. A step of 1 would
  // find the same space again and the loop would not end.
  for (std::size_t at = escaped.find(' '); at != std::string::npos; at = escaped.find(' ', at + 2))
    escaped.insert(at, "\\");
  auto uri = "file://" + bc;
  // Each replacement takes a space away, so searching from the start comes to an end here.
  for (std::size_t at = uri.find(' '); at != std::string::npos; at = uri.find(' ')) uri.replace(at, 1, "%20");

  struct Case {
    const char* name;
    std::string pasted;
    std::vector<std::string> expected;
  };
  // The answer is the full list of paths or nothing: one piece that is missing, relative or on
  // another host empties it. Text that as a whole names a file counts as one path, spaces and all;
  // otherwise spaces and line ends separate, and quotes or backslashes keep a space inside a path.
  std::vector<Case> cases = {
      {"one path", a, {a}},
      {"a path with spaces as it is", bc, {bc}},
      {"escaped spaces, two paths", a + " " + escaped + " ", {a, bc}},
      {"quoted", "'" + bc + "' \"" + a + "\"", {bc, a}},
      {"file URIs on lines", "file://" + a + "\r\n" + uri + "\n", {a, bc}},
      {"localhost URI", "file://localhost" + a, {a}},
      {"plain text", "hello world", {}},
      {"one missing path spoils the drop", a + " /nonexistent/x.zip", {}},
      {"relative paths are text", "a.zip", {}},
      {"remote URI", "file://server" + a, {}},
      {"open quote", "'" + a, {}},
      {"empty", "  \n ", {}},
  };
  for (auto& c : cases) EXPECT_EQ(PathsFromPastedText(c.pasted), c.expected) << c.name;
}

}  // namespace
}  // namespace tarvolin::platform::ui::input
