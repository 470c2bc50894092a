// Test entry point: gives every test its own data folder in TARVOLIN_HOME and removes it afterwards,
// and points the archive engine at the worker program of this build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class TestHomeListener : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    auto base = std::filesystem::temp_directory_path();
    std::string pattern = (base / "tarvolin-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    home_ = pattern;
    setenv("TARVOLIN_HOME", home_.c_str(), 1);
  }
  void OnTestEnd(const ::testing::TestInfo& info) override {
    std::error_code ignored;
    if (info.result() == nullptr || info.result()->Passed() || std::getenv("TARVOLIN_KEEP_FAILED") == nullptr)
      std::filesystem::remove_all(home_, ignored);
    unsetenv("TARVOLIN_HOME");
  }

 private:
  std::filesystem::path home_;
};

}  // namespace

int main(int argc, char** argv) {
  // Archive runs go through the engine's worker program, which the build puts beside the application.
  setenv("TARVOLIN_ENGINE", TARVOLIN_ENGINE_PATH, 0);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new TestHomeListener);
  return RUN_ALL_TESTS();
}
