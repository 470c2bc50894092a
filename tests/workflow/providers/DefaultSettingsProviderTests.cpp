/*
 * Checks how the settings provider finds the folder to save in and how it names an archive. A
 * chosen folder is remembered in two steps: the local settings hold a token, and the future access
 * list holds the folder under that token. GetSavedFolder follows both and falls back to a wrapper
 * around the application's own folder in Downloads when either step fails. Closing the application
 * data makes the next access load it from disk, which is how the tests imitate a new run.
 */
#include "workflow/providers/DefaultSettingsProvider.h"

#include <gtest/gtest.h>

#include "platform/appmodel/Package.h"
#include "platform/storage/ApplicationData.h"
#include "platform/storage/StorageApplicationPermissions.h"
#include "platform/storage/StorageFile.h"
#include "platform/storage/FileSystemFaults.h"
#include "platform/storage/StorageFolder.h"
#include "tests/support/AsyncTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/workflow/providers/ScopedHome.h"
#include "workflow/models/DownloadsFolderWrapper.h"
#include "workflow/models/File.h"
#include "workflow/resources/PackingPageResources.h"

namespace tarvolin::workflow {
namespace {

namespace storage = platform::storage;
using tarvolin::testing::MakeScratchFolder;

class DefaultSettingsProviderTests : public ::testing::Test {
 protected:
  std::shared_ptr<storage::StorageFolder> Folder(const std::string& name) {
    return storage::StorageFolder::GetFolderFromPathAsync(MakeScratchFolder(name).string()).Get();
  }
  std::shared_ptr<storage::IStorageFolder> Saved() { return ui.dispatcher->RunUntil(provider.GetSavedFolder()); }
  // Reads the setting directly, past the provider, so tests see what was really stored. A missing
  // value comes back as an empty string.
  std::string Token() {
    auto value = storage::ApplicationData::Current()->LocalSettings()->Values().Lookup("defaultFolder");
    return value.IsEmpty() ? std::string() : value.Get<std::string>();
  }

  // The members are built in this order, so the dispatcher and the scoped home are in place before
  // the provider and outlive it.
  tarvolin::testing::UiThreadScope ui;
  tarvolin::testing::ScopedHome home;
  DefaultSettingsProvider provider;
};

TEST_F(DefaultSettingsProviderTests, WithoutAChosenFolderTheApplicationsDownloadAreaIsUsed) {
  auto folder = Saved();
  auto wrapper = std::dynamic_pointer_cast<DownloadsFolderWrapper>(folder);
  ASSERT_TRUE(wrapper);
  const auto appName = platform::appmodel::Package::Current()->DisplayName();
  EXPECT_EQ(provider.GetSavedFolderPath(folder), "Downloads/" + appName);
  // The wrapper's own path is the full one with a closing slash, while the provider shows the
  // short form starting with Downloads.
  EXPECT_EQ(wrapper->Path(), (home.Downloads() / appName).string() + "/");
  EXPECT_TRUE(std::filesystem::is_directory(home.Downloads() / appName));
  // The probe file is gone, and the wrapper creates items only.
  EXPECT_TRUE(std::filesystem::is_empty(home.Downloads() / appName));
  auto file = ui.dispatcher->RunUntil(wrapper->CreateFileAsync("a.zip"));
  EXPECT_EQ(file->Path(), (home.Downloads() / appName / "a.zip").string());
  // Even with ReplaceExisting the second file gets a path of its own. Callers must use the path of
  // the returned file and not assume the name they asked for.
  auto again = ui.dispatcher->RunUntil(wrapper->CreateFileAsync("a.zip", storage::CreationCollisionOption::ReplaceExisting));
  EXPECT_NE(again->Path(), file->Path());
  EXPECT_THROW(ui.dispatcher->RunUntil(wrapper->CreateFileAsync("a.zip", storage::CreationCollisionOption::FailIfExists)),
               platform::IOException);
  // Null is returned although a.zip was created above, so callers cannot use this to test whether
  // a name is taken.
  EXPECT_EQ(ui.dispatcher->RunUntil(wrapper->GetFileAsync("a.zip")), nullptr);
  EXPECT_FALSE(wrapper->IsOfType(storage::StorageItemTypes::Folder));
}

TEST_F(DefaultSettingsProviderTests, AChosenFolderIsRememberedUnderOneTokenAcrossRuns) {
  auto first = Folder("first");
  provider.SetSavedFolder(first);
  auto token = Token();
  ASSERT_FALSE(token.empty());
  auto second = Folder("second");
  provider.SetSavedFolder(second);
  // The second choice reuses the token of the first, so the access list stays at one entry instead
  // of growing with each change.
  EXPECT_EQ(Token(), token);
  EXPECT_EQ(storage::StorageApplicationPermissions::FutureAccessList()->Entries().size(), 1u);

  storage::ApplicationData::CloseAll();  // a new run reads everything back from disk
  DefaultSettingsProvider next;
  auto folder = ui.dispatcher->RunUntil(next.GetSavedFolder());
  EXPECT_EQ(folder->Path(), second->Path());
  EXPECT_EQ(next.GetSavedFolderPath(folder), second->Path());
  EXPECT_EQ(next.GetSavedFolderPath(nullptr), "");
}

TEST_F(DefaultSettingsProviderTests, AChosenFolderThatIsGoneFallsBackAndItsTokenIsDropped) {
  auto folder = Folder("gone");
  provider.SetSavedFolder(folder);
  auto token = Token();
  std::filesystem::remove_all(folder->Path());

  EXPECT_TRUE(std::dynamic_pointer_cast<DownloadsFolderWrapper>(Saved()));
  // The fallback clears both the setting and the list entry, so later runs do not try the lost
  // folder again.
  EXPECT_EQ(Token(), "");
  EXPECT_FALSE(storage::StorageApplicationPermissions::FutureAccessList()->ContainsItem(token));

  // A token the access list no longer holds falls back the same way.
  provider.SetSavedFolder(Folder("other"));
  storage::StorageApplicationPermissions::FutureAccessList()->Remove(Token());
  EXPECT_TRUE(std::dynamic_pointer_cast<DownloadsFolderWrapper>(Saved()));
  EXPECT_EQ(Token(), "");
}

TEST_F(DefaultSettingsProviderTests, AnAccessListThatCantBeReadKeepsTheChosenFolderForLaterRuns) {
  auto folder = Folder("chosen");
  provider.SetSavedFolder(folder);
  auto token = Token();
  // The data has to be closed first, otherwise the list already in memory would be used and the
  // injected failure would never be met.
  storage::ApplicationData::CloseAll();
  {
    // The list of remembered files is there but can't be read in this run.
    storage::ScopedFaultInjector unreadable([](storage::FileOperation operation, const std::string& path) {
      if (operation == storage::FileOperation::Open && path.ends_with("FutureAccessList.json"))
        throw platform::IOException("Permission denied: " + path);
    });
    // This loads the data while the fault is active. The result of the failed read lasts beyond
    // this scope, until the next CloseAll.
    storage::ApplicationData::Current();
  }
  EXPECT_TRUE(std::dynamic_pointer_cast<DownloadsFolderWrapper>(Saved()));  // for this run
  // An unreadable list does not prove that the folder is gone, so the token is kept here, unlike
  // in the test above.
  EXPECT_EQ(Token(), token);
  storage::ApplicationData::CloseAll();
  EXPECT_EQ(Saved()->Path(), folder->Path());  // the next run has it again
}

TEST_F(DefaultSettingsProviderTests, TheArchiveNameIsTheFirstItemsNameWithoutItsLastExtension) {
  struct Case {
    std::vector<std::string> names;
    std::string expected;
  };
  // Only the first name counts, and it is cut at its last dot: backup.tar.gz gives backup.tar. A
  // leading dot does not start an extension, so .profile stays whole.
  const std::vector<Case> cases{
      {{"report.final.docx", "data.csv"}, "report.final"},
      {{"backup.tar.gz"}, "backup.tar"},
      {{".profile"}, ".profile"},
      {{"notes"}, "notes"},
      {{"photos."}, "photos"},
      {{}, PackingPageResources::UntitledLabel()},
  };
  for (const auto& c : cases) {
    std::vector<std::shared_ptr<IFile>> items;
    for (const auto& name : c.names) {
      auto file = std::make_shared<File>();
      file->SetName(name);
      items.push_back(file);
    }
    EXPECT_EQ(provider.GetArchiveFileName(&items), c.expected) << (c.names.empty() ? "" : c.names.front());
  }
  EXPECT_EQ(provider.GetArchiveFileName(nullptr), PackingPageResources::UntitledLabel());
  // An empty label would let the two untitled cases pass even if the provider returned nothing
  // useful.
  EXPECT_FALSE(PackingPageResources::UntitledLabel().empty());
}

}  // namespace
}  // namespace tarvolin::workflow
