/*
 * Checks which toasts ToastProvider shows and what a click on them launches. The presenter records
 * toasts and launches, so a test shows its toasts first and then reads template, texts and launch
 * string from the record. A toast for a folder carries a token in its launch string, which the
 * tests resolve through the future access list to get back to the folder.
 */
#include "workflow/providers/ToastProvider.h"

#include <gtest/gtest.h>

#include "platform/storage/StorageApplicationPermissions.h"
#include "platform/storage/StorageFolder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/system/RecordingToastPresenter.h"
#include "workflow/resources/CommonResources.h"

namespace support = tarvolin::testing;
using namespace tarvolin::workflow;
using tarvolin::platform::storage::StorageApplicationPermissions;
using tarvolin::platform::storage::StorageFolder;
using tarvolin::platform::system::ToastTemplateType;

namespace {

class ToastProviderTests : public ::testing::Test {
 protected:
  std::shared_ptr<StorageFolder> Folder(const std::string& name) {
    return StorageFolder::GetFolderFromPathAsync(support::MakeScratchFolder(name).string()).Get();
  }
  // Returns what follows the prefix: "folderToken=abc" gives "abc". rfind from position 0 matches
  // only at the start. EXPECT does not stop here, so a launch string shorter than the 12
  // characters of the prefix makes substr throw.
  std::string TokenOf(const std::string& launch) {
    const std::string prefix = "folderToken=";
    EXPECT_EQ(launch.rfind(prefix, 0), 0u) << launch;
    return launch.substr(prefix.size());
  }

  support::RecordingToastPresenter presenter_;
  ToastProvider provider_;
};

}  // namespace

TEST_F(ToastProviderTests, ShowsTextAndHeadingToastsWithTheirTemplates) {
  provider_.ShowToast("Archive created");
  provider_.ShowConvertingToast("Unpacked");
  provider_.ShowConvertingToast("Packed", nullptr);

  auto toasts = presenter_.Toasts();
  ASSERT_EQ(toasts.size(), 3u);
  EXPECT_EQ(toasts[0]->TemplateType(), ToastTemplateType::ToastText01);
  EXPECT_EQ(toasts[0]->Text(0), "Archive created");
  // Leaving the folder out and passing null have to give the same kind of toast: an empty second
  // line and nothing to launch.
  for (std::size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(toasts[i]->TemplateType(), ToastTemplateType::ToastText02);
    EXPECT_EQ(toasts[i]->Text(1), "");
    EXPECT_EQ(toasts[i]->Launch(), "");
  }
  EXPECT_EQ(toasts[1]->Text(0), "Unpacked");
  EXPECT_EQ(toasts[2]->Text(0), "Packed");
}

TEST_F(ToastProviderTests, AClickOnAFolderToastLaunchesWithATokenThatLeadsBackToTheFolder) {
  auto folder = Folder("Out");
  provider_.ShowConvertingToast("Unpacked", folder);

  auto toasts = presenter_.Toasts();
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0]->Text(0), "Unpacked");
  EXPECT_EQ(toasts[0]->Text(1), CommonResources::ClickToOpenFolderLabel());
  EXPECT_FALSE(toasts[0]->Text(1).empty());
  // Where nothing can click, the line names the key that opens the folder.
  EXPECT_EQ(toasts[0]->KeyText(1), CommonResources::EnterToOpenFolderLabel());
  // Plays the click; the presenter then records the launch string.
  toasts[0]->Activate();

  ASSERT_EQ(presenter_.Launches().size(), 1u);
  auto token = TokenOf(presenter_.Launches()[0]);
  auto list = StorageApplicationPermissions::FutureAccessList();
  EXPECT_EQ(list->GetFolderAsync(token).Get()->Path(), folder->Path());
}

TEST_F(ToastProviderTests, ToastsForOneFolderShareOneTokenUntilTheListDropsIt) {
  auto out = Folder("Out");
  auto other = Folder("Other");
  provider_.ShowConvertingToast("1", out);
  // A new StorageFolder object for the same path, so the shared token cannot rest on the identity
  // of the object.
  provider_.ShowConvertingToast("2", StorageFolder::GetFolderFromPathAsync(out->Path()).Get());
  provider_.ShowConvertingToast("3", other);
  auto list = StorageApplicationPermissions::FutureAccessList();
  auto first = TokenOf(presenter_.Toasts()[0]->Launch());
  // The provider has already handed out this token. The fourth toast has to notice that the list
  // dropped it and get a new one.
  list->Remove(first);
  provider_.ShowConvertingToast("4", out);

  auto toasts = presenter_.Toasts();
  ASSERT_EQ(toasts.size(), 4u);
  EXPECT_EQ(TokenOf(toasts[1]->Launch()), first);
  EXPECT_NE(TokenOf(toasts[2]->Launch()), first);
  auto renewed = TokenOf(toasts[3]->Launch());
  EXPECT_NE(renewed, first);
  EXPECT_EQ(list->GetFolderAsync(renewed).Get()->Path(), out->Path());
  // Three tokens were given out, for Out, Other and Out again, and one was removed.
  EXPECT_EQ(list->Entries().size(), 2u);
}
