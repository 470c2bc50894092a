// Test entry point: gives every test its own data folder in TARVOLIN_HOME, which is also its HOME (so
// nothing a test does reaches the real user's Downloads), removes it afterwards, and points the
// archive engine at the worker program of this build.
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/async/Runtime.h"

namespace {

class TestHomeListener : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    auto base = std::filesystem::temp_directory_path();
    std::string pattern = (base / "tarvolin-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    home_ = pattern;
    setenv("TARVOLIN_HOME", home_.c_str(), 1);
    const char* home = std::getenv("HOME");
    userHome_ = home ? std::optional<std::string>(home) : std::nullopt;
    setenv("HOME", home_.c_str(), 1);
  }
  void OnTestEnd(const ::testing::TestInfo& info) override {
    std::error_code ignored;
    if (info.result() == nullptr || info.result()->Passed() || std::getenv("TARVOLIN_KEEP_FAILED") == nullptr)
      std::filesystem::remove_all(home_, ignored);
    unsetenv("TARVOLIN_HOME");
    if (userHome_)
      setenv("HOME", userHome_->c_str(), 1);
    else
      unsetenv("HOME");
  }

 private:
  std::filesystem::path home_;
  std::optional<std::string> userHome_;
};

/// A test that must also hold for an ordinary user runs itself again with TARVOLIN_TEST_RUN_AS naming
/// one: the process becomes that user before anything else (and ends at once when it cannot).
void BecomeTheUserAsked() {
  const char* name = std::getenv("TARVOLIN_TEST_RUN_AS");
  if (name == nullptr) return;
  const struct passwd* user = getpwnam(name);
  if (user == nullptr || setgroups(0, nullptr) != 0 || setresgid(user->pw_gid, user->pw_gid, user->pw_gid) != 0 ||
      setresuid(user->pw_uid, user->pw_uid, user->pw_uid) != 0)
    _exit(3);
}

}  // namespace

int main(int argc, char** argv) {
  BecomeTheUserAsked();
  // Archive runs go through the engine's worker program, which the build puts beside the application.
  setenv("TARVOLIN_ENGINE", TARVOLIN_ENGINE_PATH, 0);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new TestHomeListener);
  const int status = RUN_ALL_TESTS();
  // Work a test started and didn't wait for (an application's start-up chores), a timer or a waiter
  // thread would otherwise meet the statics and library state that exit destroys; the application
  // ends its runtime the same way.
  tarvolin::platform::async::ShutdownRuntime(std::chrono::seconds(5));
  return status;
}
