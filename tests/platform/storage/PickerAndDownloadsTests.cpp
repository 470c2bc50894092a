/*
 * Checks that the pickers fail without a presenter, and that the downloads path follows HOME and
 * the desktop's user directories, with new items placed in a subfolder named after the package.
 * The environment belongs to the whole process, so the downloads tests each open a HomeScope
 * first; its destructor puts the old variables back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "platform/appmodel/Package.h"
#include "platform/core/Exceptions.h"
#include "platform/storage/DownloadsFolder.h"
#include "platform/storage/FileOpenPicker.h"
#include "platform/storage/FolderPicker.h"
#include "platform/storage/StorageFile.h"
#include "platform/storage/StorageFolder.h"
#include "platform/system/ProcessRunner.h"
#include "tests/support/TestSupport.h"

namespace tarvolin::platform::storage {
namespace {

/// Points HOME and XDG_CONFIG_HOME into the test's data folder for the scope.
class HomeScope {
 public:
  HomeScope() : home_(testing::MakeScratchFolder("home")) {
    Save("HOME", home_);
    Save("XDG_CONFIG_HOME", home_ / ".config");
  }
  ~HomeScope() {
    for (auto& [name, value] : saved_) value ? (void)setenv(name.c_str(), value->c_str(), 1) : (void)unsetenv(name.c_str());
  }
  const std::filesystem::path& Home() const { return home_; }

 private:
  void Save(const std::string& name, const std::filesystem::path& value) {
    const char* old = std::getenv(name.c_str());
    // A variable that was not set is kept as nullopt, so the destructor unsets it again instead of
    // leaving it behind with a value.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
  }
  std::filesystem::path home_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(PickerTests, APickerWithoutFileTypesOrWithoutAPresenterFails) {
  PickerPresenter::Set(nullptr);
  FolderPicker folders;
  EXPECT_THROW(folders.PickSingleFolderAsync().Get(), InvalidOperationException);
  // With a type in the filter, the only thing still lacking is the presenter, set to null above.
  folders.FileTypeFilter().push_back("*");
  EXPECT_THROW(folders.PickSingleFolderAsync().Get(), InvalidOperationException);
  FileOpenPicker files;
  files.FileTypeFilter().push_back(".zip");
  EXPECT_THROW(files.PickMultipleFilesAsync().Get(), InvalidOperationException);
}

TEST(DownloadsFolderTests, TheConfiguredDownloadDirectoryWinsOverTheUsualPlace) {
  HomeScope scope;
  EXPECT_EQ(DownloadsFolder::UserDownloadsPath(), scope.Home() / "Downloads");

  // The usual place is checked before this skip, so that half of the test runs even where the tool
  // is absent.
  if (system::FindProgram("xdg-user-dir").empty()) GTEST_SKIP() << "xdg-user-dir is not installed";
  testing::WriteFile(scope.Home() / ".config" / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n");
  EXPECT_EQ(DownloadsFolder::UserDownloadsPath(), scope.Home() / "Fetched");
}

TEST(DownloadsFolderTests, ItemsAreCreatedInTheApplicationsOwnFolderOnly) {
  HomeScope scope;
  auto app = scope.Home() / "Downloads" / appmodel::Package::Current()->DisplayName();
  auto file = DownloadsFolder::CreateFileAsync("a.zip").Get();
  EXPECT_EQ(file->Path(), (app / "a.zip").string());
  EXPECT_THROW(DownloadsFolder::CreateFileAsync("a.zip").Get(), IOException);
  // Even OpenIfExists does not hand back the a.zip that is already there: the result has a path of
  // its own.
  auto unique = DownloadsFolder::CreateFileAsync("a.zip", CreationCollisionOption::OpenIfExists).Get();
  EXPECT_NE(unique->Path(), file->Path());
  auto folder = DownloadsFolder::CreateFolderAsync("out", CreationCollisionOption::ReplaceExisting).Get();
  EXPECT_EQ(folder->Path(), (app / "out").string());
}

}  // namespace
}  // namespace tarvolin::platform::storage
