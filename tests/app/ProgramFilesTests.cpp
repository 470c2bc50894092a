// The program's own files live apart from the person's data: installed under the prefix's lib/tarvolin,
// never in the data folder, and a start without them says which folder is wrong instead of opening a
// blank screen.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/TestSupport.h"

namespace tarvolin::testing {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string output;
};

/// Runs `command` in a shell with the test's data folder; its exit status and what it printed.
Outcome RunShell(const std::string& command) {
  Outcome outcome;
  FILE* pipe = ::popen((command + " 2>&1 </dev/null").c_str(), "r");
  if (!pipe) return outcome;
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe)) outcome.output += buffer.data();
  int status = ::pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

TEST(ProgramFilesTest, TheInstallKeepsTheProgramApartFromTheDataAndAMissingPartIsNamed) {
  auto prefix = TestHome() / "prefix";
  auto installing = RunShell("cmake --install " + Quoted(TARVOLIN_BUILD_DIR) + " --prefix " + Quoted(prefix));
  ASSERT_EQ(installing.status, 0) << installing.output;
  EXPECT_TRUE(fs::exists(prefix / "lib" / "tarvolin" / "App.xaml"));
  EXPECT_TRUE(fs::is_directory(prefix / "lib" / "tarvolin" / "Strings"));
  EXPECT_FALSE(fs::exists(prefix / "share" / "tarvolin"));  // where the person's data goes

  // The installed program finds its files by its own place; without them it names the folder.
  const std::string start = "env -u TARVOLIN_PACKAGE TARVOLIN_HOME=" + Quoted(TestHome() / "data") + " " +
                            Quoted(prefix / "bin" / "tarvolin") + " --terminal";
  fs::remove(prefix / "lib" / "tarvolin" / "App.xaml");
  auto damaged = RunShell(start);
  EXPECT_EQ(damaged.status, 1);
  EXPECT_NE(damaged.output.find((prefix / "lib" / "tarvolin").string()), std::string::npos) << damaged.output;
  EXPECT_NE(damaged.output.find("App.xaml is missing"), std::string::npos) << damaged.output;

  fs::remove_all(prefix / "lib" / "tarvolin");
  auto missing = RunShell(start);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.output.find("there is no folder " + (prefix / "lib" / "tarvolin").string()), std::string::npos)
      << missing.output;
}

}  // namespace
}  // namespace tarvolin::testing
