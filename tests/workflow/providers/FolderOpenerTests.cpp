/*
 * Checks that opening a folder either hands it to the system launcher or shows a toast that names
 * it. One toast recorder serves all three attempts, so its count runs on from 0 after a success to
 * 1 after a failed launch and 2 with no launcher set.
 */
#include "workflow/providers/FolderOpener.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/support/system/RecordingLauncher.h"
#include "workflow/resources/CommonResources.h"

namespace tarvolin::workflow {
namespace {

class RecordingToasts : public IToastProvider {
 public:
  void ShowToast(const std::string& text) override { shown.push_back(text); }
  void ShowConvertingToast(const std::string& title) override { shown.push_back(title); }
  void ShowConvertingToast(const std::string& title, const std::shared_ptr<platform::storage::IStorageFolder>&) override {
    shown.push_back(title);
  }
  std::vector<std::string> shown;
};

TEST(FolderOpenerTests, AFolderGoesToTheOpenerAndWhereNothingCanOpenItAToastShowsItsPath) {
  auto folder = testing::MakeScratchFolder("output").string();
  auto toasts = std::make_shared<RecordingToasts>();
  {
    testing::RecordingLauncher launcher;
    EXPECT_TRUE(OpenFolderOrSayAsync(folder, toasts).Get());
    EXPECT_EQ(launcher.Folders(), std::vector<std::filesystem::path>{folder});
    EXPECT_TRUE(toasts->shown.empty());
    launcher.SetResult(false);  // the opener ran and failed
    EXPECT_FALSE(OpenFolderOrSayAsync(folder, toasts).Get());
    ASSERT_EQ(toasts->shown.size(), 1u);
  }
  // No opener at all (no xdg-open, no desktop): said, with the path, never silently nothing.
  auto previous = platform::system::Launcher::Current();
  // The launcher is shared by the whole process, so the earlier one is put back right after the
  // call, before the checks that could end the test.
  platform::system::Launcher::SetLauncher(nullptr);
  EXPECT_FALSE(OpenFolderOrSayAsync(folder, toasts).Get());
  platform::system::Launcher::SetLauncher(previous);
  ASSERT_EQ(toasts->shown.size(), 2u);
  EXPECT_NE(toasts->shown[1].find(folder), std::string::npos) << toasts->shown[1];
  // rfind with position 0 can match only at the very start, so this asks whether the toast begins
  // with the pattern's first 20 characters.
  EXPECT_EQ(toasts->shown[1].rfind(CommonResources::CannotOpenFolderPattern().substr(0, 20), 0), 0u) << toasts->shown[1];
}

}  // namespace
}  // namespace tarvolin::workflow
