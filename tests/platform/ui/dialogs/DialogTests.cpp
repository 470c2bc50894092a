/*
 * Drives message boxes, toasts, the share dialog and the file and folder pickers as a user would,
 * and reads the outcome off the rendered screen. Keys, text and pointer moves go in through an
 * InputLayer on a window of 640 by 480 pixels; the screen comes back as plain text from a grid of
 * 80 by 30 cells. Queued work runs when the dispatcher is pumped and toasts age when the clock is
 * advanced, so a test pumps between an input and a look at its effect. Presenters, clipboards and
 * environment variables belong to the whole process and reach beyond the test that sets them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/storage/FileOpenPicker.h"
#include "platform/storage/FolderPicker.h"
#include "platform/storage/Pickers.h"
#include "platform/system/ToastNotification.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/Popup.h"
#include "platform/ui/Button.h"
#include "platform/ui/ContentControl.h"
#include "platform/ui/Grid.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/TextBox.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/dialogs/MessageDialogPresenter.h"
#include "platform/system/Clipboard.h"
#include "platform/system/DataRequest.h"
#include "platform/system/ToastNotificationManager.h"
#include "platform/ui/dialogs/PickerDialog.h"
#include "platform/ui/dialogs/ShareDialog.h"
#include "platform/ui/dialogs/ToastOverlay.h"
#include "platform/ui/input/InputLayer.h"
#include "platform/ui/render/CellGrid.h"
#include "platform/ui/render/Renderer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/system/RecordingLauncher.h"
#include "tests/support/UiTestSupport.h"

namespace tarvolin::platform::ui::dialogs {
namespace {

using input::InputLayer;

// Fills the window with a page that holds the single word "page". With nothing standing over it,
// Screen() gives back exactly "page", which tests take as the sign that a dialog or toast is gone;
// more text on this page would break those comparisons.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page->Children().Append(std::make_shared<TextBlock>("page"));
    ui.window->SetContent(page);
    ui.Pump();
  }
  // Pumps and lays out first, so what the last input queued is in the picture. A cell is 8 by 16
  // pixels, and 640 / 8 = 80, 480 / 16 = 30: another window size needs another grid.
  std::string Screen() {
    ui.Pump();
    ui.window->UpdateLayout();
    render::CellGrid grid(80, 30);
    render::CellGridDrawingContext context(grid);
    renderer.Render(*ui.window, context);
    return grid.Text();
  }
  /// The middle of the first cell showing `text`, in view pixels.
  Point Where(const std::string& text) {
    // The newlines before the match give the row, the distance from the last of them the column.
    // Text in column 5 of row 2 yields x = 5 * 8 + 4 = 44 and y = 2 * 16 + 8 = 40. The column
    // counts bytes of the screen text, so what stands to the left has to take one byte a cell.
    auto screen = Screen();
    auto at = screen.find(text);
    EXPECT_NE(at, std::string::npos) << text << "\n" << screen;
    auto lineStart = screen.rfind('\n', at);
    double row = static_cast<double>(std::count(screen.begin(), screen.begin() + static_cast<long>(at), '\n'));
    // On the first row no newline precedes the match, so the column counts from 0; on a later row,
    // lineStart + 1 skips the newline itself.
    double column = static_cast<double>(at - (lineStart == std::string::npos ? 0 : lineStart + 1));
    return {column * 8 + 4, row * 16 + 8};
  }
  // Stays ahead of the InputLayer, which is built from this window: members are initialised in the
  // order they are declared.
  testing::UiTestScope ui{{640, 480}};
  InputLayer input{ui.window};
  render::Renderer renderer;
  std::shared_ptr<StackPanel> page = std::make_shared<StackPanel>();
};

// The screen has 80 * 30 = 2,400 cells, fewer than the text has characters, so no layout of the
// box could show the whole text at once.
TEST_F(DialogTest, ALongMessageScrollsInsideTheBoxAndItsButtonsStayInView) {
  MessageDialog::SetPresenter(std::make_shared<MessageDialogPresenter>());
  // A server's message of 3,000 characters in a window of 80 by 30 cells.
  std::string text;
  for (int i = 0; text.size() < 3000; ++i) text += "word" + std::to_string(i) + " ";
  // Added after the loop has reached its length, so the marker is the very last thing to scroll
  // to.
  text += "THE-END";
  auto dialog = std::make_shared<MessageDialog>(text, "From the server");
  dialog->Commands().push_back(std::make_shared<UICommand>("Close"));
  dialog->Commands().push_back(std::make_shared<UICommand>("Later"));
  auto shown = dialog->ShowAsync();
  ui.Pump();
  auto screen = Screen();
  EXPECT_NE(screen.find("From the server"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Close"), std::string::npos) << "the buttons are in view\n" << screen;
  EXPECT_NE(screen.find("Later"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("THE-END"), std::string::npos) << "the text's end is below, to scroll to\n" << screen;
  // Far more pages than the text fills, so the test does not depend on the exact height of the
  // box. The surplus presses have to leave the view at the end.
  for (int i = 0; i < 40; ++i) input.KeyPress(VirtualKey::PageDown);
  screen = Screen();
  EXPECT_NE(screen.find("THE-END"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Close"), std::string::npos) << screen;
  input.KeyPress(VirtualKey::Escape);
  ui.Pump();
  ASSERT_TRUE(shown.IsCompleted());
}

TEST_F(DialogTest, AMessageDialogAnswersEnterTabAndEscape) {
  MessageDialog::SetPresenter(std::make_shared<MessageDialogPresenter>());
  // Puts up the same question anew, with "Keep" (index 1) as the default, and pumps so that the
  // dialog is ready before the first key. The caller gets the dialog along with its pending answer
  // and so holds on to both.
  auto ask = [&] {
    auto dialog = std::make_shared<MessageDialog>("Replace the archive?", "Archive exists");
    dialog->Commands().push_back(std::make_shared<UICommand>("Replace"));
    dialog->Commands().push_back(std::make_shared<UICommand>("Keep"));
    dialog->SetDefaultCommandIndex(1);
    auto shown = dialog->ShowAsync();
    ui.Pump();
    return std::make_pair(dialog, shown);
  };
  auto [first, answer] = ask();
  auto screen = Screen();
  EXPECT_NE(screen.find("Archive exists"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Replace the archive?"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Keep"), std::string::npos) << screen;
  input.KeyPress(VirtualKey::Enter);  // the default command has the focus
  ui.Pump();
  ASSERT_TRUE(answer.IsCompleted());
  EXPECT_EQ(answer.Get()->Label(), "Keep");
  EXPECT_EQ(Screen(), "page");

  auto [second, other] = ask();
  input.KeyPress(VirtualKey::Tab);  // stays inside the dialog: from Keep round to Replace
  input.KeyPress(VirtualKey::Enter);
  ui.Pump();
  EXPECT_EQ(other.Get()->Label(), "Replace");

  // The arrows move between the buttons too, round in both directions.
  struct Arrow {
    VirtualKey key;
    const char* pressed;
  };
  // With two buttons and the focus on index 1, a step either way lands on index 0: back from 1 to
  // 0, or forward past the end and round to 0. That is why all four arrows expect "Replace".
  for (auto [key, pressed] : {Arrow{VirtualKey::Left, "Replace"}, Arrow{VirtualKey::Right, "Replace"},
                              Arrow{VirtualKey::Up, "Replace"}, Arrow{VirtualKey::Down, "Replace"}}) {
    auto [dialog, chosen] = ask();
    input.KeyPress(key);
    input.KeyPress(VirtualKey::Enter);
    ui.Pump();
    ASSERT_TRUE(chosen.IsCompleted());
    EXPECT_EQ(chosen.Get()->Label(), pressed) << static_cast<int>(key);
  }
  {
    auto [dialog, chosen] = ask();
    // Two steps forward go from 1 round to 0 and on to 1. A focus that merely stuck at "Replace"
    // would pass the single steps above but not this one.
    input.KeyPress(VirtualKey::Right);
    input.KeyPress(VirtualKey::Right);
    input.KeyPress(VirtualKey::Enter);
    ui.Pump();
    EXPECT_EQ(chosen.Get()->Label(), "Keep");
  }

  auto [third, dismissed] = ask();
  input.KeyPress(VirtualKey::Escape);
  ui.Pump();
  ASSERT_TRUE(dismissed.IsCompleted());
  // Escape completes the operation with a null command, so a caller has to check the result before
  // asking for its label.
  EXPECT_EQ(dismissed.Get(), nullptr);
  EXPECT_FALSE(MessageDialog::IsShowing());
}

TEST_F(DialogTest, AToastShowsForAFewSecondsAndATapActivatesIt) {
  auto overlay = std::make_shared<ToastOverlay>();
  auto toast = std::make_shared<system::ToastNotification>(system::ToastTemplateType::ToastText02);
  toast->SetText(0, "Packing finished");
  toast->SetText(1, "photos.zip");
  int activated = 0;
  toast->Activated.Add([&](const system::ToastNotification&) { ++activated; });
  overlay->Show(toast);
  auto screen = Screen();
  EXPECT_NE(screen.find("Packing finished"), std::string::npos) << screen;
  EXPECT_NE(screen.find("photos.zip"), std::string::npos) << screen;
  // The toast must still stand after 4 seconds and be gone after 4 + 2 = 6, so its lifetime can
  // change within that span without touching the test.
  ui.Advance(std::chrono::seconds(4));
  EXPECT_EQ(overlay->ShownCount(), 1u);
  ui.Advance(std::chrono::seconds(2));
  EXPECT_EQ(overlay->ShownCount(), 0u);
  EXPECT_EQ(Screen(), "page");

  // The same toast can be shown again once it has run out. The tap lands on its second line, and
  // both the event and the removal follow with no time advanced.
  overlay->Show(toast);
  EXPECT_TRUE(ui.window->DispatchTap(Where("photos.zip")));
  EXPECT_EQ(activated, 1);
  EXPECT_EQ(overlay->ShownCount(), 0u);
}

TEST_F(DialogTest, AToastSaysWhatToClickWhereThereIsAPointerAndWhichKeyElse) {
  auto overlay = std::make_shared<ToastOverlay>();
  auto toast = std::make_shared<system::ToastNotification>(system::ToastTemplateType::ToastText02);
  toast->SetText(0, "The archive was unpacked.");
  toast->SetText(1, "Click to open the folder.");
  toast->SetKeyText(1, "Press Enter on Open folder to open the folder.");
  // A terminal that reported no mouse.
  overlay->Show(toast);
  auto screen = Screen();
  EXPECT_NE(screen.find("Press Enter on Open folder"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Click"), std::string::npos) << screen;
  // Lets the first toast run out, so that the later search for "Press Enter" cannot find its text
  // still on the screen.
  ui.Advance(std::chrono::seconds(6));
  // Once the pointer moved over it, or in a desktop window.
  tarvolin::platform::ui::input::InputLayer input(ui.window);
  input.PointerMoved({10, 10});
  EXPECT_TRUE(ui.window->HasPointer());
  overlay->Show(toast);
  screen = Screen();
  EXPECT_NE(screen.find("Click to open the folder."), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Press Enter"), std::string::npos) << screen;
}

TEST_F(DialogTest, AToastCoversNothingThePageShowsAndMovesOutOfTheWayOfWhatComesLater) {
  // A page with its controls at the top right and its key line at the bottom.
  auto grid = std::make_shared<Grid>();
  auto change = std::make_shared<Button>("Change folder");
  change->SetHorizontalAlignment(HorizontalAlignment::Right);
  change->SetVerticalAlignment(VerticalAlignment::Top);
  // Sixteen pixels are one row down and two columns in from the right, so the button's margins
  // fall on whole cells.
  change->SetMargin({0, 16, 16, 0});
  auto keys = std::make_shared<TextBlock>("F5 unpack  Esc back");
  keys->SetHorizontalAlignment(HorizontalAlignment::Right);
  keys->SetVerticalAlignment(VerticalAlignment::Bottom);
  grid->Children().Append(change);
  grid->Children().Append(keys);
  ui.window->SetContent(grid);
  ui.Pump();
  auto overlay = std::make_shared<ToastOverlay>();
  auto toast = std::make_shared<system::ToastNotification>(system::ToastTemplateType::ToastText02);
  toast->SetText(0, "The archive was unpacked.");
  toast->SetText(1, "Click to open the folder.");
  overlay->Show(toast);
  auto screen = Screen();
  // Each text has to be found unbroken. A toast drawn over part of a control would cut its text in
  // the screen and the search for it would fail.
  for (auto shown : {"Change folder", "Esc back", "The archive was unpacked.", "Click to open the folder."})
    EXPECT_NE(screen.find(shown), std::string::npos) << shown << "\n" << screen;

  // A message comes up where the toast is: the toast makes way for it.
  auto message = std::make_shared<TextBlock>("The files were unpacked to /home/me/Downloads");
  message->SetHorizontalAlignment(HorizontalAlignment::Right);
  message->SetVerticalAlignment(VerticalAlignment::Top);
  // Where() gives the middle of a cell, 8 pixels below its top, so taking off 8 puts the message
  // exactly on the row of the toast's second line. Were that row 5, Where() would give 88 and the
  // margin would be 80.
  message->SetMargin({0, Where("Click to open").Y - 8, 16, 0});
  // The page changes while the toast is up and Show() is not called again, so the overlay has to
  // find its new place by itself.
  grid->Children().Append(message);
  screen = Screen();
  for (auto shown : {"Change folder", "Esc back", "The files were unpacked to", "The archive was unpacked."})
    EXPECT_NE(screen.find(shown), std::string::npos) << shown << "\n" << screen;

  // Gone, it leaves the page as it was.
  ui.Advance(std::chrono::seconds(6));
  EXPECT_EQ(overlay->ShownCount(), 0u);
  screen = Screen();
  // The message left on the page says "were unpacked", so this wording can come from the toast
  // alone.
  EXPECT_EQ(screen.find("archive was unpacked"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Change folder"), std::string::npos) << screen;
}

/// The desktop's clipboard, which takes files as files.
class FilesClipboard final : public system::IClipboard {
 public:
  // Each copy replaces the list, so it holds the files of the last package and not a history.
  void SetContent(const system::DataPackage& content) override { files = content.StorageItems(); }
  // This answer is what brings up "Copy file" in the share dialog; with no clipboard that takes
  // files, the offer is left out.
  bool TakesFiles() const override { return true; }
  std::vector<std::filesystem::path> files;
};

/// Collects the toasts shown.
class ToastRecorder final : public system::IToastPresenter {
 public:
  // Keeps the first line of each toast, in the order shown; a change to a second line goes
  // unnoticed by tests that use this.
  void Show(const std::shared_ptr<const system::ToastNotification>& toast) override { texts.push_back(toast->Text(0)); }
  std::vector<std::string> texts;
};

TEST_F(DialogTest, AShareOffersWhatCanBeDoneWithTheArchiveOrText) {
  auto desktop = std::make_shared<FilesClipboard>();
  // Has to come before the share, since the offers depend on which clipboards there are.
  system::Clipboard::AddClipboard(desktop);
  ShareDialog share;
  system::DataRequest archive;
  archive.Data().Properties().Title = "photos.zip";
  archive.Data().SetStorageItems({testing::TestHome() / "photos.zip"});
  share.Share(archive);
  auto screen = Screen();
  for (auto offered : {"Share photos.zip", "Copy file", "Copy path", "Show in file manager", "Close"})
    EXPECT_NE(screen.find(offered), std::string::npos) << offered << "\n" << screen;
  input.KeyPress(VirtualKey::Tab);  // from "Copy file" to "Copy path"
  input.KeyPress(VirtualKey::Enter);
  EXPECT_FALSE(share.IsOpen());
  ASSERT_TRUE(system::Clipboard::GetContent().has_value());
  // What is copied is the full path, not the title the dialog shows.
  EXPECT_EQ(system::Clipboard::GetContent()->GetText(), (testing::TestHome() / "photos.zip").string());

  system::DataRequest text;
  text.Data().SetText("https://example.org/x");
  share.Share(text);
  EXPECT_NE(Screen().find("Copy text"), std::string::npos);
  // For text, "Copy text" has the focus from the start, so Enter presses it without a Tab.
  input.KeyPress(VirtualKey::Enter);
  EXPECT_EQ(system::Clipboard::GetContent()->GetText(), "https://example.org/x");

  system::DataRequest refused;
  // A refused request still opens the dialog, which then shows this reason instead of offers.
  refused.FailWithDisplayText("Nothing to share yet.");
  share.Share(refused);
  EXPECT_NE(Screen().find("Nothing to share yet."), std::string::npos);
  input.KeyPress(VirtualKey::Escape);
  EXPECT_FALSE(share.IsOpen());
  // The clipboard is reached through static functions, so its content and the added clipboard
  // would otherwise carry over into the next test.
  system::Clipboard::Clear();
  system::Clipboard::RemoveClipboard(desktop);
}

TEST_F(DialogTest, EveryShareButtonDoesWhatItSaysAndSaysSo) {
  auto toasts = std::make_shared<ToastRecorder>();
  system::ToastNotificationManager::AddPresenter(toasts);
  testing::RecordingLauncher launcher;
  launcher.SetResult(false);  // nothing on this system opens a folder
  const auto archive = testing::TestHome() / "photos.zip";
  // The temporary stream is closed at the end of this statement, so the file is complete before it
  // is shared.
  std::ofstream(archive) << "zip";
  auto shareArchive = [&](ShareDialog& share) {
    system::DataRequest request;
    request.Data().Properties().Title = "photos.zip";
    request.Data().SetStorageItems({archive});
    share.Share(request);
  };
  // One dialog serves all the shares below, so each press has to leave it closed and ready for the
  // next request.
  ShareDialog share;
  // Finds the button by its label rather than by a fixed number of Tabs, because the offers change
  // with the content and with the clipboards present.
  auto press = [&](const std::string& label) {
    // Called for its pump and layout; the text is not used.
    Screen();
    // Eight Tabs bound the search. If no button carries the label, Enter goes to whatever has the
    // focus by then, and the toasts compared at the end do not match.
    for (int tabs = 0; tabs < 8; ++tabs) {
      auto button = std::dynamic_pointer_cast<Button>(ui.window->FocusedElement());
      auto content = button ? button->Content() : std::any();
      // The content is a std::any. The pointer form of any_cast gives null for an empty value or
      // another type, where the value form would throw.
      if (auto text = std::any_cast<std::string>(&content); text && *text == label) break;
      input.KeyPress(VirtualKey::Tab);
    }
    input.KeyPress(VirtualKey::Enter);
    ui.Pump();
    EXPECT_FALSE(share.IsOpen()) << label;
  };

  // In the terminal no clipboard takes a file: the share does not offer to copy one.
  shareArchive(share);
  EXPECT_EQ(Screen().find("Copy file"), std::string::npos) << Screen();
  press("Copy path");
  shareArchive(share);
  press("Show in file manager");
  system::DataRequest text;
  text.Data().SetText("https://example.org/x");
  share.Share(text);
  press("Copy text");

  // With the desktop's clipboard the file itself is copied.
  auto desktop = std::make_shared<FilesClipboard>();
  system::Clipboard::AddClipboard(desktop);
  shareArchive(share);
  press("Copy file");
  EXPECT_EQ(desktop->files, (std::vector<std::filesystem::path>{archive}));
  // The launcher notes the folder even when it is set to fail, so the one press leaves one entry.
  EXPECT_EQ(launcher.Folders().size(), 1u);
  // One toast for each press, in the order of the presses. The failed launch names the folder that
  // holds the archive.
  EXPECT_EQ(toasts->texts, (std::vector<std::string>{
                               "The path was copied.",
                               "Nothing on this system can open a folder. The folder is " + testing::TestHome().string(),
                               "The text was copied.", "The file was copied."}));
  system::Clipboard::RemoveClipboard(desktop);
  system::Clipboard::Clear();
  system::ToastNotificationManager::RemovePresenter(toasts);
}

// Adds a home folder with known entries and sends the storage pickers to a PickerDialog. A picker
// opens in $HOME and lists "../", then "sub/", then the files that pass its filter; the key
// sequences in the tests count on that order.
class PickerTest : public DialogTest {
 protected:
  void SetUp() override {
    // The base fixture puts the page into the window; without it the dialogs would have nothing to
    // stand over.
    DialogTest::SetUp();
    home = testing::TestHome() / "home";
    std::filesystem::create_directories(home / "sub");
    // "sub/d.zip" needs the folder made just above: an ofstream creates no directories and would
    // fail without a word. Each file holds its own name.
    for (auto name : {"a.zip", "b.7z", "c.txt", ".hidden.zip", "sub/d.zip"}) std::ofstream(home / name) << name;
    previousHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (testing::TestHome() / "config").c_str(), 1);
    storage::PickerPresenter::Set(std::make_shared<storage::PathPickerPresenter>(std::make_shared<PickerDialog>()));
  }
  void TearDown() override {
    // The presenter and the variables are global, so what SetUp changed is taken back before
    // another test runs.
    storage::PickerPresenter::Set(nullptr);
    setenv("HOME", previousHome.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
  }
  // Pumps after every key, so that what one key opens or moves is in place when the next arrives.
  void Keys(const std::vector<VirtualKey>& keys) {
    for (auto key : keys) {
      input.KeyPress(key);
      ui.Pump();
    }
  }
  /// Types `text` a character at a time, as a terminal delivers it.
  void Type(const std::string& text) {
    // Splits by byte, so the text has to be ASCII; a longer UTF-8 character would arrive in
    // pieces.
    for (char c : text) {
      input.Text(std::string(1, c));
      ui.Pump();
    }
  }
  std::filesystem::path home;
  std::string previousHome;
};

TEST_F(PickerTest, ADialogThatComesUpBeneathAnOpenPickerTakesTheFocusOnlyOnceThePickerCloses) {
  // Keys typed ahead opened the picker before the page had put up its own dialog.
  storage::FileOpenPicker files;
  files.FileTypeFilter().push_back(".zip");
  // Stays pending while the picker is open. RunUntil further down runs the dispatcher until a
  // choice completes it.
  auto picked = files.PickSingleFileAsync();
  ui.Pump();
  auto entry = ui.window->FocusedElement();
  ASSERT_NE(entry, nullptr);
  auto beneath = std::make_shared<Popup>();
  auto ok = std::make_shared<Button>("OK");
  beneath->SetChild(ok);
  page->Children().Append(beneath);
  beneath->SetIsOpen(true);
  ui.Pump();
  // Opening the popup has not taken the focus, and asking for it outright is refused too while the
  // picker is above.
  EXPECT_FALSE(ok->Focus(FocusState::Keyboard));
  EXPECT_EQ(ui.window->FocusedElement(), entry);
  Keys({VirtualKey::Down, VirtualKey::Down});  // still the picker's keys: past sub/ to a.zip
  Keys({VirtualKey::Enter});
  auto chosen = ui.dispatcher->RunUntil(picked);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->Path(), (home / "a.zip").string());
  // The dialog beneath now has the keys.
  EXPECT_EQ(ui.window->FocusedElement(), ok);
  beneath->SetIsOpen(false);
}

TEST_F(PickerTest, KeysChooseTwoFilesAndThenAFolder) {
  storage::FileOpenPicker files;
  files.FileTypeFilter().push_back(".zip");
  files.FileTypeFilter().push_back(".7z");
  auto picked = files.PickMultipleFilesAsync();
  ui.Pump();
  auto screen = Screen();
  EXPECT_NE(screen.find("Open files"), std::string::npos) << screen;
  EXPECT_NE(screen.find(home.string()), std::string::npos) << screen;
  for (auto shown : {"../", "sub/", "a.zip", "b.7z"}) EXPECT_NE(screen.find(shown), std::string::npos) << shown;
  // ".hidden.zip" passes the ".zip" filter, so it is the leading dot that keeps it out, while
  // "c.txt" fails the filter.
  for (auto hidden : {"c.txt", ".hidden"}) EXPECT_EQ(screen.find(hidden), std::string::npos) << hidden;

  // The focus starts on "../": down to a.zip, choose it, down to b.7z, choose it, Tab to Open.
  Keys({VirtualKey::Down, VirtualKey::Down, VirtualKey::Space, VirtualKey::Down, VirtualKey::Space, VirtualKey::Tab,
        VirtualKey::Enter});
  auto chosen = ui.dispatcher->RunUntil(picked);
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen[0]->Path(), (home / "a.zip").string());
  EXPECT_EQ(chosen[1]->Path(), (home / "b.7z").string());
  EXPECT_EQ(Screen(), "page");

  // Into "sub" with Right and back out with Left, then choose it and Select Folder.
  storage::FolderPicker folders;
  folders.FileTypeFilter().push_back("*");  // the platform asks for a filter even when picking a folder
  auto folder = folders.PickSingleFolderAsync();
  ui.Pump();
  // Down goes from "../" to "sub/", and Right opens it, so the path on the screen becomes that of
  // "sub".
  Keys({VirtualKey::Down, VirtualKey::Right});
  EXPECT_NE(Screen().find((home / "sub").string()), std::string::npos);
  // Left returns to the home folder, where Down and Space choose "sub/" without opening it.
  Keys({VirtualKey::Left, VirtualKey::Down, VirtualKey::Space});
  // Looks for the button by its label. The search gives up after 8 Tabs, or at once if the label
  // is not on the screen, so a lost button fails the test instead of hanging it.
  for (int i = 0; i < 8 && Screen().find("Select Folder") != std::string::npos; ++i) {
    auto focused = std::dynamic_pointer_cast<ContentControl>(ui.window->FocusedElement());
    if (focused && focused->ContentText() == "Select Folder") break;
    Keys({VirtualKey::Tab});
  }
  Keys({VirtualKey::Enter});
  auto result = ui.dispatcher->RunUntil(folder);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->Path(), (home / "sub").string());
}

TEST_F(PickerTest, ALetterGoesToTheNextEntryStartingWithItEvenFarDownALongFolder) {
  auto many = home / "many";
  std::filesystem::create_directories(many);
  // Adding 1000 gives every number four digits, a1000.zip to a1299.zip, so the names sort by
  // number and lie between "B2.zip" and "b1.zip".
  for (int i = 0; i < 300; ++i) std::ofstream(many / ("a" + std::to_string(1000 + i) + ".zip")) << i;
  for (auto name : {"b1.zip", "B2.zip", "zeta.zip"}) std::ofstream(many / name) << name;
  struct Case {
    const char* typed;
    const char* chosen;
  };
  const Case cases[] = {
      // The focus starts on the first file, "B2.zip" (capitals sort first).
      {"z", "zeta.zip"},  // past 300 entries, out of sight
      {"b", "b1.zip"},    // the next one, letter case aside
      {"bb", "B2.zip"},   // and round to the top
      {"q", "B2.zip"},    // nothing starts with it: the focus stays
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // A new dialog for each case starts the focus at "../" again. It is called without a storage
    // picker in between, so the result is a list of path strings.
    PickerDialog dialog;
    auto picked = dialog.PickAsync({false, false, {".zip"}, many.string(), ""});
    ui.Pump();
    Keys({VirtualKey::Down});  // from "../" to the first file
    // For "bb" the first b goes from "B2.zip" to "b1.zip"; the second passes "zeta.zip", wraps
    // round to the top and comes to "B2.zip".
    Type(c.typed);
    // The grid has 30 rows and the folder 303 files, so the list has to scroll along for the
    // chosen entry to be on the screen.
    EXPECT_NE(Screen().find(c.chosen), std::string::npos) << Screen();
    Keys({VirtualKey::Enter});
    auto chosen = ui.dispatcher->RunUntil(picked);
    EXPECT_EQ(chosen, std::vector<std::string>{(many / c.chosen).string()});
  }
}

TEST_F(PickerTest, EscapeCancelsAndATypedFilePathIsPicked) {
  storage::FileOpenPicker picker;
  picker.FileTypeFilter().push_back("*");
  auto cancelled = picker.PickSingleFileAsync();
  ui.Pump();
  Keys({VirtualKey::Escape});
  // Cancelling completes the operation with null rather than leaving it pending, and the same
  // picker can then be used again.
  EXPECT_EQ(ui.dispatcher->RunUntil(cancelled), nullptr);

  auto typed = picker.PickSingleFileAsync();
  ui.Pump();
  Keys({VirtualKey::Tab, VirtualKey::Tab});
  // Focus wraps from the last entry's neighbours round to the path box; find it.
  for (int i = 0; i < 10 && !std::dynamic_pointer_cast<TextBox>(ui.window->FocusedElement()); ++i) Keys({VirtualKey::Tab});
  ASSERT_TRUE(std::dynamic_pointer_cast<TextBox>(ui.window->FocusedElement()));
  // What the box held is replaced: a path relative to the folder shown.
  Type("sub/d.zip");
  Keys({VirtualKey::Enter});
  auto file = ui.dispatcher->RunUntil(typed);
  ASSERT_NE(file, nullptr);
  // A relative path is resolved against the folder the picker shows, here the home folder.
  EXPECT_EQ(file->Path(), (home / "sub" / "d.zip").string());
}

TEST_F(PickerTest, APathTypedInTheBoxIsChosenOrOpened) {
  // Lies beside the home folder, so its files are not in the list the picker starts with and have
  // to be reached by path.
  auto elsewhere = testing::TestHome() / "elsewhere";
  std::filesystem::create_directories(elsewhere / "inner");
  std::ofstream(elsewhere / "file.zip") << "zip";
  std::ofstream(elsewhere / "inner" / "deep.zip") << "zip";
  struct Case {
    const char* name;
    /// Whether Shift+Tab goes to the box first (else the path is typed into the list, where the focus starts).
    bool shiftTab;
    std::string typed;
    /// Keys after Enter (in the folder the typed path opened).
    std::vector<VirtualKey> then;
    std::filesystem::path chosen;
  };
  std::vector<Case> cases = {
      {"a file's full path, in the box after Shift+Tab", true, (elsewhere / "file.zip").string(), {},
       elsewhere / "file.zip"},
      {"a file's path typed in the list goes to the box", false, (elsewhere / "file.zip").string(), {}, elsewhere / "file.zip"},
      {"a path from the home folder", false, "~/sub/d.zip", {}, home / "sub" / "d.zip"},
      {"a folder opens, and a file in it is chosen with keys", true, (elsewhere / "inner").string(),
       {VirtualKey::Down, VirtualKey::Enter}, elsewhere / "inner" / "deep.zip"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    storage::FileOpenPicker picker;
    picker.FileTypeFilter().push_back(".zip");
    auto picked = picker.PickSingleFileAsync();
    ui.Pump();
    if (c.shiftTab) {
      input.KeyPress(VirtualKey::Tab, VirtualKeyModifiers::Shift);
      ui.Pump();
      ASSERT_TRUE(std::dynamic_pointer_cast<TextBox>(ui.window->FocusedElement()));
    }
    Type(c.typed);
    auto box = std::dynamic_pointer_cast<TextBox>(ui.window->FocusedElement());
    ASSERT_TRUE(box);
    // Typed into the list, the first character has to move the focus to the box and still arrive
    // in it. A "/" or "~" lost on the way would show here.
    EXPECT_EQ(box->Text(), c.typed);
    Keys({VirtualKey::Enter});
    // Empty where the typed path is a file, since Enter has picked it already. For the folder,
    // Enter opens it with the focus on "../"; Down then goes to "deep.zip" and the second Enter
    // picks it.
    Keys(c.then);
    EXPECT_EQ(Screen(), "page");  // the dialog closed
    auto file = ui.dispatcher->RunUntil(picked);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Path(), c.chosen.string());
  }
}

}  // namespace
}  // namespace tarvolin::platform::ui::dialogs
