/*
 * Runs real child processes and checks what reaches them and what comes back: arguments, input,
 * exit code, output, signal mask and open descriptors. Some of the programs are shell scripts
 * written into a scratch folder, others are system tools looked up with FindProgram. Where a
 * script records into files, the test waits in Get() first, because the files are complete only
 * once the script has ended.
 */
#include "platform/system/ProcessRunner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>

#include "platform/core/Exceptions.h"
#include "tests/platform/system/SystemTestSupport.h"

namespace platform = tarvolin::platform;
namespace support = tarvolin::testing;
using namespace tarvolin::platform::system;

TEST(ProcessRunnerTests, PassesArgumentsAndInputUntouchedAndReportsTheExitCode) {
  auto folder = support::MakeScratchFolder("bin");
  auto program = support::WriteRecordingProgram(folder, "tool", 3);
  const std::string awkward = "$(touch pwned) `x` ; rm -rf / \"quoted\" 'single'";
  // The length 13 is needed because the input contains a null byte, at which a plain literal would
  // end: 6 + 5 characters, the null and the x.
  int code = RunProcessAsync({program.string(), awkward, "-n", ""}, std::string("line1\nline2\0x", 13)).Get();
  EXPECT_EQ(code, 3);
  // The script writes one argument per line, so the empty last argument shows as a blank line.
  EXPECT_EQ(support::ReadFile(folder / "tool.args"), awkward + "\n-n\n\n");
  EXPECT_EQ(support::ReadFile(folder / "tool.input"), std::string("line1\nline2\0x", 13));
  // A shell reading the first argument would have run the touch and left this file.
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
  // Neither call is followed by Get(): the exception has to come from the call itself, not from
  // the task.
  EXPECT_THROW((void)RunProcessAsync({(folder / "missing").string()}), platform::IOException);
  EXPECT_THROW((void)RunProcessAsync({}), platform::ArgumentException);
}

TEST(ProcessRunnerTests, FindsProgramsOnThePathOnlyWhenExecutable) {
  auto folder = support::MakeScratchFolder("bin");
  auto program = support::WriteRecordingProgram(folder, "tool");
  support::WriteFile(folder / "plain", "not a program");
  EXPECT_EQ(FindProgram(program.string()), program.string());
  // The file exists but was never made executable, so it counts as not found.
  EXPECT_EQ(FindProgram((folder / "plain").string()), "");
  EXPECT_NE(FindProgram("sh"), "");
  EXPECT_EQ(FindProgram("no-such-program-here"), "");
  EXPECT_EQ(FindProgram(""), "");
}

// Both directions exceed a pipe's usual capacity. A runner that wrote all its input before reading
// would wait for the script while the script waits for it.
TEST(ProcessRunnerTests, KeepsTheOutputOfAProgramThatWritesWhileItsInputIsStillComing) {
  auto folder = support::MakeScratchFolder("bin");
  auto program = folder / "chatty";
  // Writes more than a pipe holds before reading anything, then echoes its input's size.
  support::WriteFile(program, "#!/bin/sh\nhead -c 200000 /dev/zero | tr '\\0' x\nwc -c\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  auto result = RunProcessForOutputAsync({program.string()}, std::string(300000, 'y')).Get();
  EXPECT_EQ(result.ExitCode, 0);
  ASSERT_GE(result.Output.size(), 64u * 1024u);
  // Of the 200000 x's and the count after them, the first 65536 bytes are kept. The exit code 0
  // shows that the script could still write the rest.
  EXPECT_EQ(result.Output.size(), 64u * 1024u);  // bounded
  EXPECT_EQ(result.Output.substr(0, 3), "xxx");
}

TEST(ProcessRunnerTests, StartsProgramsWithDefaultSignalsAndOnlyTheStandardDescriptors) {
  auto ls = FindProgram("ls");
  auto grep = FindProgram("grep");
  ASSERT_FALSE(ls.empty());
  ASSERT_FALSE(grep.empty());
  auto marker = support::MakeScratchFolder("fd") / "leak-marker";
  support::WriteFile(marker, "");
  int leaked = ::open(marker.c_str(), O_RDONLY);  // without close-on-exec, as careless code opens files
  sigset_t pipeBlocked, previous;
  sigemptyset(&pipeBlocked);
  sigaddset(&pipeBlocked, SIGPIPE);
  // A child inherits the signal mask of the thread that starts it, and exec keeps it, so the
  // runner has to reset it.
  pthread_sigmask(SIG_BLOCK, &pipeBlocked, &previous);
  // With -l, ls prints the target of each of its own descriptors, so an inherited one would show
  // the marker's name.
  auto descriptors = RunProcessForOutputAsync({ls, "-l", "/proc/self/fd"}).Get();
  auto signals = RunProcessForOutputAsync({grep, "^SigBlk", "/proc/self/status"}).Get();
  // Puts the mask back for the tests that run later on this thread.
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  ::close(leaked);
  EXPECT_EQ(descriptors.ExitCode, 0);
  EXPECT_EQ(descriptors.Output.find("leak-marker"), std::string::npos) << descriptors.Output;
  // The mask is a hex bit set with signal n at bit n - 1; a blocked SIGPIPE, signal 13, would read
  // 0000000000001000.
  EXPECT_EQ(signals.Output, "SigBlk:\t0000000000000000\n");
}
