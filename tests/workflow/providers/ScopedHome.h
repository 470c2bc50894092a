// For tests that reach the user's folders: HOME and XDG_CONFIG_HOME point into the test's data folder
// for the scope, so the download directory is a fresh "Downloads" folder there.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/TestSupport.h"

namespace tarvolin::testing {

class ScopedHome {
 public:
  ScopedHome() : home_(MakeScratchFolder("home")) {
    Save("HOME", home_);
    Save("XDG_CONFIG_HOME", home_ / ".config");
  }
  ~ScopedHome() {
    for (auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }
  ScopedHome(const ScopedHome&) = delete;
  ScopedHome& operator=(const ScopedHome&) = delete;

  const std::filesystem::path& Home() const { return home_; }
  std::filesystem::path Downloads() const { return home_ / "Downloads"; }

 private:
  void Save(const std::string& name, const std::filesystem::path& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
  }

  std::filesystem::path home_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace tarvolin::testing
