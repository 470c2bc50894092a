/*
 * Checks that settings written through one SettingsProvider are read back by another, and that
 * saved folders come back through the future access list. Both tests hold a UiThreadScope, whose
 * dispatcher runs the asynchronous folder reads to their end. The stores live outside the
 * provider, so a test can close or clear them behind its back and see what the next read gives.
 */
#include "workflow/providers/SettingsProvider.h"

#include <gtest/gtest.h>

#include "foundation/files/FileSystemProvider.h"
#include "foundation/storage/StorageProvider.h"
#include "platform/storage/ApplicationData.h"
#include "platform/storage/StorageApplicationPermissions.h"
#include "platform/storage/StorageFolder.h"
#include "tests/support/AsyncTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/workflow/navigation/NavigationTestSupport.h"

namespace tarvolin::workflow {
namespace {

namespace storage = platform::storage;

using tarvolin::testing::TestStorage;

TEST(SettingsProviderTests, PreferencesReadAsDefaultsUntilWrittenAndSurviveARestart) {
  tarvolin::testing::UiThreadScope ui;
  {
    SettingsProvider settings(TestStorage());
    EXPECT_FALSE(settings.IsNeedPassword());
    EXPECT_FALSE(settings.PreferencesSaved());
    // An unset text reads as nullopt, not as an empty string.
    EXPECT_EQ(settings.ArchiveExtensionType(), std::nullopt);
    EXPECT_EQ(settings.ArchiveName(), std::nullopt);
    settings.SetIsNeedPassword(true);
    settings.SetPreferencesSaved(true);
    settings.SetArchiveExtensionType(".7z");
    settings.SetArchiveName("holiday");
  }
  // Stands in for the end of the process: the reads below have to come from what was stored.
  storage::ApplicationData::CloseAll();

  auto values = storage::ApplicationData::Current()->LocalSettings();
  // The stored key ends in a space. Trimming it would lose the setting already saved under this
  // key.
  EXPECT_TRUE(values->Values().HasKey("PasswordUseKey "));
  EXPECT_FALSE(values->Values().HasKey("PasswordUseKey"));
  SettingsProvider next(TestStorage());
  EXPECT_TRUE(next.IsNeedPassword());
  EXPECT_TRUE(next.PreferencesSaved());
  EXPECT_EQ(next.ArchiveExtensionType(), std::optional<std::string>(".7z"));
  EXPECT_EQ(next.ArchiveName(), std::optional<std::string>("holiday"));
}

TEST(SettingsProviderTests, EverySavedFolderGetsANewTokenAndTheLastOneIsRead) {
  tarvolin::testing::UiThreadScope ui;
  SettingsProvider settings(TestStorage());
  EXPECT_EQ(ui.dispatcher->RunUntil(settings.GetSavedFolderAsync()), nullptr);
  settings.SaveSavedFolder(nullptr);
  EXPECT_EQ(ui.dispatcher->RunUntil(settings.GetSavedFolderAsync()), nullptr);

  auto first = storage::StorageFolder::GetFolderFromPathAsync(tarvolin::testing::MakeScratchFolder("a").string()).Get();
  auto second = storage::StorageFolder::GetFolderFromPathAsync(tarvolin::testing::MakeScratchFolder("b").string()).Get();
  settings.SaveSavedFolder(first);
  settings.SaveSavedFolder(second);
  // Saving b does not drop the entry for a, so the list grows with each new folder.
  EXPECT_EQ(storage::StorageApplicationPermissions::FutureAccessList()->Entries().size(), 2u);
  EXPECT_EQ(ui.dispatcher->RunUntil(settings.GetSavedFolderAsync())->Path(), second->Path());

  // The provider's last token now leads nowhere, which has to read as no folder rather than as an
  // error.
  storage::StorageApplicationPermissions::FutureAccessList()->Clear();
  EXPECT_EQ(ui.dispatcher->RunUntil(settings.GetSavedFolderAsync()), nullptr);
}

}  // namespace
}  // namespace tarvolin::workflow
