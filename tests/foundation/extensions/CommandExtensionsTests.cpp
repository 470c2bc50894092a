/*
 * Checks the helpers that call a command which may be missing or unwilling. A missing command
 * counts as one that cannot execute, and executing asks the command first. The recording command
 * notes what reaches it, so a call that was held back shows as a count that did not change.
 */
#include "foundation/extensions/CommandExtensions.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tarvolin::foundation;

namespace {
class RecordingCommand : public tarvolin::platform::ICommand {
 public:
  bool canExecute = true;
  int executed = 0;
  std::any lastParameter;
  bool CanExecute(const std::any& parameter) override {
    // Both methods store the parameter, so lastParameter alone does not tell which was called;
    // executed does.
    lastParameter = parameter;
    return canExecute;
  }
  void Execute(const std::any& parameter) override {
    ++executed;
    lastParameter = parameter;
  }
  tarvolin::platform::CommandEvent& CanExecuteChanged() override { return changed; }
  tarvolin::platform::CommandEvent changed;
};
}  // namespace

TEST(CommandExtensionsTests, AMissingCommandCannotExecuteAndExecutesNothing) {
  EXPECT_FALSE(CommandExtensions::SafeCanExecute(nullptr, std::any(1)));
  EXPECT_NO_THROW(CommandExtensions::SafeExecute(nullptr, std::any(1)));
  EXPECT_FALSE(CommandExtensions::SafeCanExecute(std::shared_ptr<tarvolin::platform::ICommand>{}, {}));
}

TEST(CommandExtensionsTests, ACommandRunsOnlyWhenItCanWithTheGivenParameter) {
  auto command = std::make_shared<RecordingCommand>();
  command->canExecute = false;
  EXPECT_FALSE(CommandExtensions::SafeCanExecute(command, std::any(7)));
  // The caller need not ask first: SafeExecute makes the check itself and drops the call without
  // an error.
  CommandExtensions::SafeExecute(command, std::any(7));
  EXPECT_EQ(command->executed, 0);

  command->canExecute = true;
  EXPECT_TRUE(CommandExtensions::SafeCanExecute(command.get(), std::any(8)));
  CommandExtensions::SafeExecute(command, std::any(9));
  EXPECT_EQ(command->executed, 1);
  EXPECT_EQ(std::any_cast<int>(command->lastParameter), 9);
}
