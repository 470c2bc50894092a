#include "platform/system/detail/ProcessRunner.h"

#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"
#include "tests/platform/system/SystemTestSupport.h"

namespace platform = tarvolin::platform;
namespace support = tarvolin::testing;
using namespace tarvolin::platform::system::detail;

TEST(ProcessRunnerTests, PassesArgumentsAndInputUntouchedAndReportsTheExitCode) {
  auto folder = support::MakeScratchFolder("bin");
  auto program = support::WriteRecordingProgram(folder, "tool", 3);
  const std::string awkward = "$(touch pwned) `x` ; rm -rf / \"quoted\" 'single'";
  int code = RunProcessAsync({program.string(), awkward, "-n", ""}, std::string("line1\nline2\0x", 13)).Get();
  EXPECT_EQ(code, 3);
  EXPECT_EQ(support::ReadFile(folder / "tool.args"), awkward + "\n-n\n\n");
  EXPECT_EQ(support::ReadFile(folder / "tool.input"), std::string("line1\nline2\0x", 13));
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST(ProcessRunnerTests, SurvivesAProgramThatExitsWithoutReadingItsInput) {
  auto truePath = FindProgram("true");
  ASSERT_FALSE(truePath.empty());
  // Far more than a pipe holds: the writer meets a closed pipe, which must not end this process.
  EXPECT_EQ(RunProcessAsync({truePath}, std::string(4 << 20, 'x')).Get(), 0);
}

TEST(ProcessRunnerTests, FailsClearlyForAProgramThatCannotStart) {
  auto folder = support::MakeScratchFolder("bin");
  EXPECT_THROW((void)RunProcessAsync({(folder / "missing").string()}), platform::IOException);
  EXPECT_THROW((void)RunProcessAsync({}), platform::ArgumentException);
}

TEST(ProcessRunnerTests, FindsProgramsOnThePathOnlyWhenExecutable) {
  auto folder = support::MakeScratchFolder("bin");
  auto program = support::WriteRecordingProgram(folder, "tool");
  support::WriteFile(folder / "plain", "not a program");
  EXPECT_EQ(FindProgram(program.string()), program.string());
  EXPECT_EQ(FindProgram((folder / "plain").string()), "");
  EXPECT_NE(FindProgram("sh"), "");
  EXPECT_EQ(FindProgram("no-such-program-here"), "");
  EXPECT_EQ(FindProgram(""), "");
}
