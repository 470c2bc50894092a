/*
 * Checks the command line from raw arguments to what the program acts on. Parse turns arguments
 * into a mode, flags and paths; BuildActivationAsync turns that result into a file or launch
 * activation and collects the paths it could not open; WindowNotice words the message for the
 * terminal. The first and last tests are tables of cases, while the middle one needs real files
 * and a dispatcher to run the asynchronous step.
 */
#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "platform/async/Dispatcher.h"
#include "tests/support/AsyncTestSupport.h"
#include "tests/support/TestSupport.h"

namespace testing_ = tarvolin::testing;
namespace platform = tarvolin::platform;
using namespace tarvolin::app;
using tarvolin::platform::appmodel::ActivationKind;

TEST(CommandLineTests, ReadsWhatAPersonTypes) {
  using Mode = CommandLine::Mode;
  // The expected fields count only as far as the mode goes: Run rows compare all of them, Error
  // rows need just a non-empty message, and Help and Version rows compare the mode alone. The
  // values beside "--launch x a.zip" are therefore not checked.
  struct Case {
    std::vector<std::string> arguments;
    Mode action;
    bool terminal;
    bool launch;
    std::string launchArguments;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {{}, Mode::Run, false, false, "", {}},
      {{"a.zip"}, Mode::Run, false, false, "", {"a.zip"}},
      {{"--terminal", "a.txt", "photos/"}, Mode::Run, true, false, "", {"a.txt", "photos/"}},
      {{"--launch", "folderToken=x"}, Mode::Run, false, true, "folderToken=x", {}},
      {{"--help", "a.zip"}, Mode::Help, false, false, "", {}},
      {{"-h"}, Mode::Help, false, false, "", {}},
      {{"--version"}, Mode::Version, false, false, "", {}},
      {{"--", "--odd-name.zip", "-"}, Mode::Run, false, false, "", {"--odd-name.zip", "-"}},
      {{"--launch"}, Mode::Error, false, false, "", {}},
      {{"--bogus"}, Mode::Error, false, false, "", {}},
      {{"--launch", "x", "a.zip"}, Mode::Error, false, true, "x", {"a.zip"}},
  };
  for (const auto& c : cases) {
    // Joined only to label a failure with the arguments of its row.
    std::string joined;
    for (const auto& a : c.arguments) joined += a + " ";
    SCOPED_TRACE(joined);
    auto line = CommandLine::Parse(c.arguments);
    EXPECT_EQ(line.Action, c.action);
    if (c.action == Mode::Error) {
      EXPECT_FALSE(line.Error.empty());
      continue;
    }
    if (c.action != Mode::Run) continue;
    EXPECT_EQ(line.Terminal, c.terminal);
    EXPECT_EQ(line.HasLaunchArguments, c.launch);
    EXPECT_EQ(line.LaunchArguments, c.launchArguments);
    EXPECT_EQ(line.Paths, c.paths);
  }
  EXPECT_NE(CommandLine::HelpText().find("Usage: tarvolin"), std::string::npos);
  // rfind with position 0 can match only at the start, so this tests for a prefix without
  // searching the rest of the text.
  EXPECT_EQ(CommandLine::VersionText().rfind("Tarvolin ", 0), 0u);
}

TEST(CommandLineTests, FilesBecomeAFileActivationAndMissingOnesAreNamed) {
  // Supplies the dispatcher that RunUntil below uses to drive each activation to its result, so it
  // has to outlive all three calls.
  testing_::UiThreadScope ui;
  auto folder = testing_::MakeScratchFolder("items");
  testing_::WriteFile(folder / "a.zip", "not really");
  std::filesystem::create_directories(folder / "photos");

  // One archive, one folder and one path that was never created, to show that a missing item does
  // not spoil the others.
  auto line = CommandLine::Parse(
      {(folder / "a.zip").string(), (folder / "photos").string(), (folder / "gone.7z").string()});
  auto activation = ui.dispatcher->RunUntil(BuildActivationAsync(line));
  // Stops the test on a wrong kind, before the downcast result below is dereferenced.
  ASSERT_EQ(activation->Args->Kind(), ActivationKind::File);
  auto files = std::dynamic_pointer_cast<platform::appmodel::FileActivatedEventArgs>(activation->Args);
  // Two of the three paths remain, in the order they were given; the indexes below rely on this
  // count.
  ASSERT_EQ(files->Files().size(), 2u);
  EXPECT_EQ(files->Files()[0]->Name(), "a.zip");
  EXPECT_TRUE(files->Files()[1]->IsOfType(platform::storage::StorageItemTypes::Folder));
  // The missing path comes back in full, just as it was passed in, not shortened to its file name.
  EXPECT_EQ(activation->Unopened, std::vector<std::string>{(folder / "gone.7z").string()});

  // Nothing that exists: a plain launch, with the missing file named for the message.
  auto missing = ui.dispatcher->RunUntil(
      BuildActivationAsync(CommandLine::Parse(std::vector<std::string>{"/no/such/file.zip"})));
  EXPECT_EQ(missing->Args->Kind(), ActivationKind::Launch);
  EXPECT_EQ(missing->Unopened, std::vector<std::string>{"/no/such/file.zip"});

  // The text after --launch must reach the launch arguments unchanged. The cast below is asserted
  // because it gives null for any other kind of activation.
  auto launch = ui.dispatcher->RunUntil(
      BuildActivationAsync(CommandLine::Parse(std::vector<std::string>{"--launch", "folderToken=t"})));
  auto args = std::dynamic_pointer_cast<platform::appmodel::LaunchActivatedEventArgs>(launch->Args);
  ASSERT_NE(args, nullptr);
  EXPECT_EQ(args->Arguments(), "folderToken=t");
}

TEST(CommandLineTests, AStartFromATerminalSaysWhereTheWindowTookOver) {
  struct Case {
    std::vector<std::string> arguments;
    bool handedOver;
    std::vector<std::string> said;
  };
  // Rows that were not handed over expect the display name in the notice; rows that were expect
  // word of the window already open. Files are named without their folders, so "dir/b.zip" appears
  // as "b.zip".
  const Case cases[] = {
      {{}, false, {"in its window", "display :0", "tarvolin --terminal"}},
      {{"/tmp/x/holiday photos.zip"}, false, {"opened holiday photos.zip in its window", "display :0"}},
      {{"a.zip", "dir/b.zip"}, true, {"Handed a.zip, b.zip to the Tarvolin window that is already open"}},
      {{"--launch", "folderToken=x"}, true, {"Tarvolin is already open in its window"}},
  };
  for (const auto& c : cases) {
    auto notice = CommandLine::Parse(c.arguments).WindowNotice(c.handedOver, ":0");
    // Looks for fragments, so the wording around them can change without breaking the test.
    for (const auto& part : c.said) EXPECT_NE(notice.find(part), std::string::npos) << notice;
    // The notice has to bring its own line end.
    EXPECT_EQ(notice.back(), '\n');
  }
}
