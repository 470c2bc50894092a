/*
 * Tests the listeners that turn taps, loads and item clicks into command runs, together with the
 * command collection that groups several commands. A tap starts at an element and bubbles through
 * its parents until one of them handles it, so the tap tests build nested elements and check who
 * took it. Test commands record the parameter of each run and can be told to refuse, which shows
 * both that a command ran and what it received. The launcher is shared by the whole process, so
 * the fixture resets it after each test.
 */
#include <gtest/gtest.h>

#include "platform/async/Task.h"
#include "platform/system/ILauncher.h"
#include "platform/system/Launcher.h"
#include "platform/ui/Border.h"
#include "platform/ui/Button.h"
#include "platform/ui/Grid.h"
#include "platform/ui/InputEventArgs.h"
#include "platform/ui/ListViewBase.h"
#include "platform/ui/PropertyAccessors.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/markup/XamlReader.h"
#include "tests/support/UiTestSupport.h"
#include "tests/ui/controls/TestCommand.h"
#include "ui/controls/CommandCollection.h"
#include "ui/controls/LoadedListener.h"
#include "ui/controls/TapListener.h"

namespace tarvolin::ui {
namespace {

using namespace platform::ui;
using testing::TestCommand;

// Stands in for the system launcher and keeps the addresses it was asked to open. Both calls
// finish without suspending and report success, so a test can read the addresses straight after a
// tap.
class RecordingLauncher : public platform::system::ILauncher {
 public:
  platform::async::Task<bool> LaunchFolderAsync(const std::filesystem::path&) override { co_return true; }
  platform::async::Task<bool> LaunchUriAsync(const std::string& uri) override {
    uris.push_back(uri);
    co_return true;
  }
  std::vector<std::string> uris;
};

class ListenerTest : public ::testing::Test {
 protected:
  // The launcher is static state. Without this reset, a recorder installed by one test would still
  // be in place for the next.
  void TearDown() override { platform::system::Launcher::SetLauncher(nullptr); }
  testing::UiTestScope ui;
};

/// Taps `element` as the user would: the event starts there and bubbles up.
void Tap(UIElement& element) { element.RaiseTapped(); }

TEST_F(ListenerTest, ATapRunsTheOwnersCommandUnlessSomethingNearerTakesIt) {
  auto outer = std::make_shared<Grid>();
  auto inner = std::make_shared<Border>();
  auto leaf = std::make_shared<Border>();
  auto button = std::make_shared<Button>();
  auto panel = std::make_shared<StackPanel>();
  panel->Children().Append(inner);
  panel->Children().Append(button);
  inner->SetChild(leaf);
  outer->Children().Append(panel);
  auto outerCommand = std::make_shared<TestCommand>();
  // Starts out refusing, so the first tap has to pass the inner element and go on to the outer
  // one.
  auto innerCommand = std::make_shared<TestCommand>(false);
  TapListener::SetTapCommand(outer.get(), outerCommand);
  // The parameter is stored as a std::string and not as a character pointer, because the any_cast
  // below must name the exact stored type.
  TapListener::SetTapCommandParameter(outer.get(), std::string("outer"));
  TapListener::SetTapCommand(inner.get(), innerCommand);

  Tap(*leaf);  // the inner command cannot run, so the outer one does
  ASSERT_EQ(outerCommand->runs.size(), 1u);
  EXPECT_EQ(std::any_cast<std::string>(outerCommand->runs[0]), "outer");
  innerCommand->SetCanExecute(true);
  Tap(*leaf);  // now the inner element takes the tap
  EXPECT_EQ(innerCommand->runs.size(), 1u);
  EXPECT_EQ(outerCommand->runs.size(), 1u);
  Tap(*button);  // an enabled button takes its own taps
  EXPECT_EQ(outerCommand->runs.size(), 1u);
  // A disabled button no longer claims the tap, so it bubbles on to the grid and the outer total
  // goes from 1 to 2.
  button->SetIsEnabled(false);
  Tap(*button);
  EXPECT_EQ(outerCommand->runs.size(), 2u);

  // Setting a null command ends the listening, so the next tap leaves both totals as they were.
  TapListener::SetTapCommand(outer.get(), nullptr);
  TapListener::SetTapCommand(inner.get(), nullptr);
  Tap(*leaf);
  EXPECT_EQ(outerCommand->runs.size(), 2u);
  EXPECT_EQ(innerCommand->runs.size(), 1u);
}

// The address alone opens on a tap. Once a command sits on the same element the tap runs that
// command once and the launcher's total stays at 1, so one tap never does both.
TEST_F(ListenerTest, AnAddressOpensOnTapAndACommandBesideItRunsOnceInstead) {
  auto launcher = std::make_shared<RecordingLauncher>();
  platform::system::Launcher::SetLauncher(launcher);
  auto element = std::make_shared<Border>();
  TapListener::SetNavigationUri(element.get(), "https://example.org/");
  Tap(*element);
  EXPECT_EQ(launcher->uris, std::vector<std::string>{"https://example.org/"});
  auto command = std::make_shared<TestCommand>();
  TapListener::SetTapCommand(element.get(), command);
  Tap(*element);
  EXPECT_EQ(command->runs.size(), 1u);
  EXPECT_EQ(launcher->uris.size(), 1u);
  EXPECT_THROW(TapListener::GetTapCommand(nullptr), platform::ArgumentNullException);
}

TEST_F(ListenerTest, IsNeedHandleTapStopsTheTapFromBubbling) {
  auto outer = std::make_shared<Border>();
  auto inner = std::make_shared<Border>();
  outer->SetChild(inner);
  int reachedOuter = 0;
  // A plain handler on the parent shows whether the tap got that far, independently of any
  // listener there.
  outer->Tapped.Add([&](const std::any&, TappedRoutedEventArgs&) { ++reachedOuter; });
  // Works without a command: the inner element marks the tap handled although it has nothing to
  // run.
  TapListener::SetIsNeedHandleTap(inner.get(), true);
  Tap(*inner);
  EXPECT_EQ(reachedOuter, 0);
  auto command = std::make_shared<TestCommand>();
  TapListener::SetTapCommand(inner.get(), command);
  Tap(*inner);  // marked handled before the command runs
  EXPECT_EQ(command->runs.size(), 1u);
  EXPECT_EQ(reachedOuter, 0);
  // Both the flag and the command have to go before the tap bubbles again, since a command that
  // runs also takes the tap.
  TapListener::SetIsNeedHandleTap(inner.get(), false);
  TapListener::SetTapCommand(inner.get(), nullptr);
  Tap(*inner);
  EXPECT_EQ(reachedOuter, 1);
}

// The single command has priority over the collection. The collection runs only when no single
// command is set, and then each of its items is asked on its own: the first runs with its own
// parameter, the second refuses and is skipped.
TEST_F(ListenerTest, LoadedListenerRunsItsCommandOrElseItsCollectionOnEveryLoad) {
  auto element = std::make_shared<Border>();
  auto command = std::make_shared<TestCommand>();
  auto collection = std::make_shared<CommandCollection>();
  auto first = std::make_shared<CommandItem>();
  auto second = std::make_shared<CommandItem>();
  auto firstCommand = std::make_shared<TestCommand>();
  auto secondCommand = std::make_shared<TestCommand>(false);
  first->SetCommand(firstCommand);
  first->SetCommandParameter(std::string("p"));
  second->SetCommand(secondCommand);
  collection->Append(first);
  collection->Append(second);
  LoadedListener::SetCommand(element.get(), command);
  LoadedListener::SetCommandsCollection(element.get(), collection);
  // Taking the element out of the window at the end of each round makes the next SetContent a new
  // load. The total therefore equals the round number, 1 and then 2.
  for (int load = 1; load <= 2; ++load) {
    ui.window->SetContent(element);
    ui.Pump();
    EXPECT_EQ(command->runs.size(), static_cast<std::size_t>(load));
    ui.window->SetContent(nullptr);
    ui.Pump();
  }
  EXPECT_TRUE(firstCommand->runs.empty());
  // With the single command gone, the third load falls back to the collection, while the command's
  // total stays at 2.
  LoadedListener::SetCommand(element.get(), nullptr);
  ui.window->SetContent(element);
  ui.Pump();
  ASSERT_EQ(firstCommand->runs.size(), 1u);
  EXPECT_EQ(std::any_cast<std::string>(firstCommand->runs[0]), "p");
  EXPECT_TRUE(secondCommand->runs.empty());
  EXPECT_EQ(command->runs.size(), 2u);
}

TEST_F(ListenerTest, ACommandCollectionCombinesItsItemsAnswersByMode) {
  CommandCollection collection;
  // An empty collection answers true, so it does not block whoever asks.
  EXPECT_TRUE(collection.CanExecute({}));
  int changes = 0;
  collection.CanExecuteChanged().Add([&](const std::any&, const platform::EventArgs&) { ++changes; });
  auto yes = std::make_shared<CommandItem>();
  yes->SetCommand(std::make_shared<TestCommand>(true));
  auto noCommand = std::make_shared<TestCommand>(false);
  auto no = std::make_shared<CommandItem>();
  no->SetCommand(noCommand);
  collection.Append(yes);
  collection.Append(no);
  EXPECT_EQ(changes, 2);
  // The answers are true and false, and in the default mode one willing item is enough. In the All
  // mode set below, the same two answers give false.
  EXPECT_TRUE(collection.CanExecute({}));
  collection.CanExecuteMode = CollectionCanExecuteMode::All;
  EXPECT_FALSE(collection.CanExecute({}));
  noCommand->SetCanExecute(true);  // an item's command change reaches the collection
  EXPECT_EQ(changes, 3);
  EXPECT_TRUE(collection.CanExecute({}));
  // Index 1 is the refusing item, which has just been switched on. The removal raises one change
  // and must also drop the collection's subscription to that item, otherwise the next
  // SetCanExecute would count as a fifth.
  collection.RemoveAt(1);
  noCommand->SetCanExecute(false);
  EXPECT_EQ(changes, 4);  // the removal, and nothing from the removed item
}

TEST_F(ListenerTest, ACommandCollectionAsksItemsAddedAfterItsLastAnswerWhenItRuns) {
  CommandCollection collection;
  auto first = std::make_shared<TestCommand>(true);
  auto item = std::make_shared<CommandItem>();
  item->SetCommand(first);
  collection.Append(item);
  // This answer covers one item. Two more are appended afterwards without asking again, so at the
  // time of the run the collection holds three items.
  ASSERT_TRUE(collection.CanExecute({}));
  auto willing = std::make_shared<TestCommand>(true);
  auto unwilling = std::make_shared<TestCommand>(false);
  for (auto& command : {willing, unwilling}) {
    auto added = std::make_shared<CommandItem>();
    added->SetCommand(command);
    collection.Append(added);
  }
  // The items added since then are asked now: the willing one runs and the unwilling one is
  // skipped. Neither is run blindly nor left out for want of a stored answer.
  collection.Execute(std::any(7));
  EXPECT_EQ(first->runs.size(), 1u);
  EXPECT_EQ(willing->runs.size(), 1u);
  EXPECT_TRUE(unwilling->runs.empty());
  // The willing command moves from index 1 to index 0. It must still run, which brings its total
  // to 2.
  collection.RemoveAt(0);  // fewer items than stored answers: nothing is read past the list
  collection.Execute({});
  EXPECT_EQ(willing->runs.size(), 2u);
}

struct Row {
  std::string Name;
};

TEST_F(ListenerTest, AnItemClickPassesTheItemOrThePropertyThePathNames) {
  // Registration is global to the process, and the static initialiser performs it once even if the
  // test is repeated. It is what lets a path given as text read a field of a plain C++ struct.
  static bool registered = [] {
    PropertyAccessors::Register<Row, std::string>("Name", [](Row& r) { return r.Name; });
    return true;
  }();
  (void)registered;
  auto list = std::make_shared<ListView>();
  list->SetIsItemClickEnabled(true);
  // The list holds a shared pointer inside a std::any, so the command receives that same pointer,
  // and comparing pointers proves that no copy of the row was passed.
  auto item = std::make_shared<Row>(Row{"report.zip"});
  list->Items().Append(std::any(item));
  ui.window->SetContent(list);
  ui.Pump();
  auto command = std::make_shared<TestCommand>();
  ItemClickListener::SetCommand(list.get(), command);
  list->ClickItemAt(0);
  ASSERT_EQ(command->runs.size(), 1u);
  EXPECT_EQ(std::any_cast<std::shared_ptr<Row>>(command->runs[0]), item);
  // With a path set, the command gets the value of that property instead of the row, here the
  // string report.zip.
  ItemClickListener::SetPropertyPath(list.get(), "Name");
  list->ClickItemAt(0);
  ASSERT_EQ(command->runs.size(), 2u);
  EXPECT_EQ(std::any_cast<std::string>(command->runs[1]), "report.zip");
  ItemClickListener::SetCommand(list.get(), nullptr);
  list->ClickItemAt(0);
  EXPECT_EQ(command->runs.size(), 2u);
}

TEST_F(ListenerTest, ListenersAreSetFromMarkup) {
  // Covers the route from markup, where the attached properties are found through the namespace
  // prefix. The binding has no path, so it yields the data context itself, and the command arrives
  // when the data context is set after loading.
  auto command = std::make_shared<TestCommand>();
  auto root = std::any_cast<std::shared_ptr<DependencyObject>>(platform::ui::markup::XamlReader::Load(R"(
    <Border xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation" xmlns:c="using:Tarvolin.Controls"
            c:TapListener.TapCommand="{Binding}" c:TapListener.TapCommandParameter="from markup"/>)"));
  auto border = std::dynamic_pointer_cast<Border>(root);
  // The cast to the interface pointer matters, because std::any remembers the exact type it was
  // given and a pointer to TestCommand would not match a request for ICommand.
  border->SetDataContext(std::any(std::static_pointer_cast<platform::ICommand>(command)));
  Tap(*border);
  ASSERT_EQ(command->runs.size(), 1u);
  EXPECT_EQ(std::any_cast<std::string>(command->runs[0]), "from markup");
}

}  // namespace
}  // namespace tarvolin::ui
