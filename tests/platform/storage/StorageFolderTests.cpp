/*
 * Checks how items in the application's data, in the installed package and elsewhere on the disk
 * are opened, created, listed, renamed, copied and deleted. The tests prepare the disk directly,
 * act through the storage classes and often look at the disk again, so that a wrong effect shows
 * as well as a wrong result. Operations return tasks: Get yields the value, and FailureOf yields
 * the error code to compare. The rules depend on the place: links may not lead out of the data
 * root, the package can't be changed, and other paths are reached by absolute path.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/Exceptions.h"
#include "platform/storage/ApplicationData.h"
#include "platform/storage/StorageFile.h"
#include "platform/storage/StorageFolder.h"
#include "platform/storage/StorageStreamTransaction.h"
#include "tests/platform/storage/StorageTestSupport.h"
#include "tests/support/AsyncTestSupport.h"

using namespace tarvolin::platform;
using namespace tarvolin::platform::storage;
using tarvolin::testing::OutsideFolder;
using tarvolin::testing::ReadFile;
using tarvolin::testing::ScopedInstalledLocation;
using tarvolin::testing::WriteFile;
namespace fs = std::filesystem;

namespace {

using tarvolin::testing::FailureOf;

// Takes lists of files, folders or mixed items alike and keeps their order, so comparing the names
// also checks the sorting.
std::vector<std::string> Names(const auto& items) {
  std::vector<std::string> names;
  for (const auto& item : items) names.push_back(item->Name());
  return names;
}

class StorageFolderTest : public ::testing::Test {
 protected:
  std::shared_ptr<StorageFolder> local = ApplicationData::Current()->LocalFolder();
  // Set from local, so it must stay declared after it: members are initialised in the order of
  // declaration.
  fs::path localPath = local->Path();
};

}  // namespace

TEST_F(StorageFolderTest, LocalFoldersLieBelowTheDataRoot) {
  auto data = ApplicationData::Current();
  EXPECT_EQ(fs::path(local->Path()), data->RootPath() / "LocalState");
  EXPECT_EQ(fs::path(data->RoamingFolder()->Path()), data->RootPath() / "RoamingState");
  EXPECT_EQ(fs::path(data->TemporaryFolder()->Path()), data->RootPath() / "TempState");
  EXPECT_TRUE(fs::is_directory(localPath));
  // Both sides are resolved first, because one folder may be spelled in two ways when a link lies
  // on its path.
  EXPECT_EQ(fs::weakly_canonical(data->RootPath()), fs::weakly_canonical(tarvolin::testing::TestHome()));
}

TEST_F(StorageFolderTest, CreateFileHonoursEachCollisionOption) {
  WriteFile(localPath / "a.txt", "old");
  // The rows share one a.txt and run in order. ReplaceExisting empties the file, so it has to come
  // last: the rows before it expect "old" to be still there.
  struct Case {
    CreationCollisionOption option;
    std::string expectedName;
    std::string expectedOldContent;
    std::int32_t error;
  } cases[] = {
      {CreationCollisionOption::FailIfExists, "", "old", hresult::AlreadyExists},
      {CreationCollisionOption::OpenIfExists, "a.txt", "old", 0},
      {CreationCollisionOption::GenerateUniqueName, "a (2).txt", "old", 0},
      {CreationCollisionOption::ReplaceExisting, "a.txt", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.option));
    // Clears the file GenerateUniqueName makes, so a row gets number 2 wherever it stands in the
    // table; with a leftover the next free name would be another.
    fs::remove(localPath / "a (2).txt");
    auto task = local->CreateFileAsync("a.txt", c.option);
    // An error of 0 in the table means success, which is compared with the code HResultOf gives
    // for no exception.
    EXPECT_EQ(FailureOf(task), c.error ? c.error : HResultOf(nullptr));
    if (c.error == 0) {
      EXPECT_EQ(task.Get()->Name(), c.expectedName);
    }
    EXPECT_EQ(ReadFile(localPath / "a.txt"), c.expectedOldContent);
  }
}

TEST_F(StorageFolderTest, CreateFolderHonoursEachCollisionOption) {
  WriteFile(localPath / "box" / "inside.txt", "x");
  EXPECT_EQ(FailureOf(local->CreateFolderAsync("box")), hresult::AlreadyExists);
  EXPECT_TRUE(fs::exists(
      local->CreateFolderAsync("box", CreationCollisionOption::OpenIfExists).Get()->Path() + "/inside.txt"));
  // A folder has no extension: a dot in its name (a dated run folder) keeps the number at the end.
  for (std::string name : {"box", "run 13.Dec.2026 09-04-22"}) {
    SCOPED_TRACE(name);
    fs::create_directories(localPath / name);
    // The numbers count up over what exists: with "box" there, the first call makes "box (2)", the
    // second "box (3)", and the rename below ends at "box (4)". For the dated name the number
    // follows the whole name, whereas a file gets it before the extension, as in "a (2).txt".
    auto second = local->CreateFolderAsync(name, CreationCollisionOption::GenerateUniqueName).Get();
    EXPECT_EQ(second->Name(), name + " (2)");
    EXPECT_EQ(local->CreateFolderAsync(name, CreationCollisionOption::GenerateUniqueName).Get()->Name(), name + " (3)");
    // The rename takes this folder away in each pass, so the name is free again for the next one.
    auto moved = local->CreateFolderAsync("moved.2026", CreationCollisionOption::GenerateUniqueName).Get();
    moved->RenameAsync(name, NameCollisionOption::GenerateUniqueName).Get();
    EXPECT_EQ(moved->Name(), name + " (4)");
  }
  // Has to be checked before the replacement below, which empties the folder.
  EXPECT_TRUE(fs::exists(localPath / "box" / "inside.txt"));
  auto replaced = local->CreateFolderAsync("box", CreationCollisionOption::ReplaceExisting).Get();
  EXPECT_TRUE(fs::is_empty(replaced->Path()));
  // A file of that name is not a folder to open or replace.
  WriteFile(localPath / "plain", "x");
  EXPECT_EQ(FailureOf(local->CreateFolderAsync("plain", CreationCollisionOption::OpenIfExists)),
            hresult::AlreadyExists);
  EXPECT_EQ(ReadFile(localPath / "plain"), "x");
}

TEST_F(StorageFolderTest, RefusesNamesThatAreNotOnePathComponent) {
  // The last name is built with its length, 5, since a plain literal would end at the zero
  // character and become the valid name "nul".
  for (const std::string& name :
       std::vector<std::string>{"", ".", "..", "a/b", "../escape", std::string("nul\0x", 5)}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(FailureOf(local->CreateFileAsync(name)), hresult::InvalidArg);
    EXPECT_EQ(FailureOf(local->GetFileAsync(name)), hresult::InvalidArg);
    EXPECT_EQ(FailureOf(local->CreateFolderAsync(name)), hresult::InvalidArg);
  }
  // From LocalState, "../escape" would have landed directly in the data root.
  EXPECT_FALSE(fs::exists(localPath.parent_path() / "escape"));
}

TEST_F(StorageFolderTest, RefusesToFollowALinkOutOfTheDataRoot) {
  OutsideFolder outside;
  WriteFile(outside.Path() / "secret.txt", "secret");
  fs::create_directory_symlink(outside.Path(), localPath / "link");
  auto linked = local->GetFolderAsync("link");
  EXPECT_EQ(FailureOf(linked), hresult::AccessDenied);
  fs::create_symlink(outside.Path() / "secret.txt", localPath / "secret.txt");
  EXPECT_EQ(FailureOf(local->GetFileAsync("secret.txt")), hresult::AccessDenied);
  // Here the link is in the middle of the path and not its last part. The target's place alone is
  // no reason to refuse, as the next test opens a file outside by its own path; what is refused is
  // leaving the data root through a link.
  EXPECT_EQ(FailureOf(StorageFile::GetFileFromPathAsync((localPath / "link" / "secret.txt").string())),
            hresult::AccessDenied);
}

TEST_F(StorageFolderTest, ReachesUserFilesAnywhereByAbsolutePath) {
  OutsideFolder outside;
  WriteFile(outside.Path() / "picked.zip", "zip");
  auto file = StorageFile::GetFileFromPathAsync((outside.Path() / "picked.zip").string()).Get();
  EXPECT_EQ(file->Name(), "picked.zip");
  EXPECT_EQ(file->FileType(), ".zip");
  EXPECT_EQ(file->DisplayName(), "picked");
  EXPECT_FALSE(file->IsReadOnly());
  // The extra slashes at the end are dropped from Path, so the folder created below gets a path
  // without doubled ones.
  auto folder = StorageFolder::GetFolderFromPathAsync(outside.Path().string() + "//").Get();
  EXPECT_EQ(folder->Path(), outside.Path().string());
  EXPECT_EQ(folder->CreateFolderAsync("out").Get()->Path(), (outside.Path() / "out").string());

  // Joining paths with / does not resolve "." or "..", so the dots reach the call as written and
  // are refused there.
  for (const std::string& bad : std::vector<std::string>{
           "relative/x", "", (outside.Path() / ".." / "x").string(), (outside.Path() / ".").string()})
    EXPECT_EQ(FailureOf(StorageFile::GetFileFromPathAsync(bad)), hresult::InvalidArg) << bad;
  EXPECT_EQ(FailureOf(StorageFile::GetFileFromPathAsync((outside.Path() / "none").string())),
            hresult::FileNotFound);
  // A path that exists but names a file is a wrong argument for a folder, not a missing item.
  EXPECT_EQ(FailureOf(StorageFolder::GetFolderFromPathAsync((outside.Path() / "picked.zip").string())),
            hresult::InvalidArg);
}

TEST_F(StorageFolderTest, ListsFilesAndFoldersSortedWithoutUnfinishedWrites) {
  WriteFile(localPath / "b.txt", "b");
  WriteFile(localPath / "a.txt", "a");
  WriteFile(localPath / "sub" / "deep.txt", "d");
  auto file = local->GetFileAsync("a.txt").Get();
  auto transaction = file->OpenTransactedWriteAsync().Get();  // leaves a temporary beside a.txt
  EXPECT_EQ(Names(local->GetFilesAsync().Get()), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(Names(local->GetFoldersAsync().Get()), (std::vector<std::string>{"sub"}));
  EXPECT_EQ(Names(local->GetItemsAsync().Get()), (std::vector<std::string>{"a.txt", "b.txt", "sub"}));
  transaction->Dispose();
  // Counts the raw directory, since the lists above leave the temporary out and could not show
  // whether it is still there. Three entries remain: a.txt, b.txt and sub, so Dispose without a
  // commit cleaned up.
  EXPECT_EQ(std::distance(fs::directory_iterator(localPath), fs::directory_iterator()), 3);
  EXPECT_EQ(FailureOf(local->GetFolderAsync("a.txt")), hresult::InvalidArg);
  // A missing item is an ordinary null answer here, while GetItemAsync below fails for the same
  // name.
  EXPECT_EQ(local->TryGetItemAsync("none").Get(), nullptr);
  EXPECT_TRUE(local->TryGetItemAsync("sub").Get()->IsOfType(StorageItemTypes::Folder));
  EXPECT_EQ(FailureOf(local->GetItemAsync("none")), hresult::FileNotFound);
}

TEST_F(StorageFolderTest, RenamesAndDeletesItemsAndRefusesToTouchTheRoots) {
  WriteFile(localPath / "one.txt", "1");
  WriteFile(localPath / "two.txt", "2");
  auto one = local->GetFileAsync("one.txt").Get();
  // A refused rename leaves the object on its old file, so the next line can still rename it.
  EXPECT_EQ(FailureOf(one->RenameAsync("two.txt")), hresult::AlreadyExists);
  one->RenameAsync("two.txt", NameCollisionOption::GenerateUniqueName).Get();
  EXPECT_EQ(one->Name(), "two (2).txt");
  EXPECT_EQ(ReadFile(localPath / "two (2).txt"), "1");
  // The object follows each rename: after this one it stands for two.txt, whose content "2" has
  // given way to "1", and the deletion below removes that file.
  one->RenameAsync("two.txt", NameCollisionOption::ReplaceExisting).Get();
  EXPECT_EQ(ReadFile(localPath / "two.txt"), "1");
  one->DeleteAsync().Get();
  EXPECT_FALSE(fs::exists(localPath / "two.txt"));
  // The object outlives its file, and a second deletion reports the file as missing instead of
  // passing silently.
  EXPECT_EQ(FailureOf(one->DeleteAsync()), hresult::FileNotFound);

  auto sub = local->CreateFolderAsync("sub").Get();
  sub->CreateFileAsync("x").Get();
  // The folder still holds x, so this shows that deletion takes the content along.
  sub->DeleteAsync().Get();
  EXPECT_FALSE(fs::exists(localPath / "sub"));
  EXPECT_EQ(FailureOf(local->DeleteAsync()), hresult::AccessDenied);
  EXPECT_EQ(FailureOf(local->RenameAsync("other")), hresult::AccessDenied);
  EXPECT_TRUE(fs::exists(localPath));
}

TEST_F(StorageFolderTest, CopiesUnderANewNameWithoutLeavingHalfCopies) {
  // The size tells the copies apart: 100000 bytes for the source against the 5 of "taken".
  WriteFile(localPath / "src.bin", std::string(100000, 'q'));
  WriteFile(localPath / "dst" / "src.bin", "taken");
  auto src = local->GetFileAsync("src.bin").Get();
  auto dst = local->GetFolderAsync("dst").Get();
  EXPECT_EQ(FailureOf(src->CopyAsync(dst)), hresult::AlreadyExists);
  // An empty name stands for the source's own. As src.bin is taken in dst, the copy becomes "src
  // (2).bin".
  EXPECT_EQ(src->CopyAsync(dst, "", NameCollisionOption::GenerateUniqueName).Get()->Name(), "src (2).bin");
  src->CopyAsync(dst, "src.bin", NameCollisionOption::ReplaceExisting).Get();
  EXPECT_EQ(ReadFile(localPath / "dst" / "src.bin").size(), 100000u);
  EXPECT_EQ(Names(dst->GetFilesAsync().Get()), (std::vector<std::string>{"src (2).bin", "src.bin"}));
  // The raw count of 2 also covers entries the list above might hide, so neither the refused copy
  // nor the replacing one left a partial file.
  EXPECT_EQ(std::distance(fs::directory_iterator(localPath / "dst"), fs::directory_iterator()), 2);

  WriteFile(localPath / "other.txt", "other");
  auto other = local->GetFileAsync("other.txt").Get();
  src->CopyAndReplaceAsync(other).Get();
  EXPECT_EQ(ReadFile(localPath / "other.txt").size(), 100000u);
}

TEST_F(StorageFolderTest, TheInstalledLocationIsReadOnly) {
  ScopedInstalledLocation package;
  // The test itself can write here, so the refusals below come from the storage classes and not
  // from the permissions of the disk.
  WriteFile(package.Path() / "Assets" / "x.png", "png");
  auto installed = StorageFolder::InstalledLocation();
  EXPECT_TRUE(installed->IsReadOnly());
  auto assets = installed->GetFolderAsync("Assets").Get();
  auto png = assets->GetFileAsync("x.png").Get();
  EXPECT_TRUE(png->IsReadOnly());
  EXPECT_EQ(FailureOf(assets->CreateFileAsync("new.txt")), hresult::AccessDenied);
  EXPECT_EQ(FailureOf(assets->CreateFolderAsync("new")), hresult::AccessDenied);
  EXPECT_EQ(FailureOf(png->DeleteAsync()), hresult::AccessDenied);
  EXPECT_EQ(FailureOf(png->RenameAsync("y.png")), hresult::AccessDenied);
  EXPECT_EQ(FailureOf(png->OpenAsync(FileAccessMode::ReadWrite)), hresult::AccessDenied);
  EXPECT_EQ(FailureOf(png->OpenStreamForWriteAsync()), hresult::AccessDenied);
  // The destination lies in the package too, so this copy would be a write there.
  EXPECT_EQ(FailureOf(png->CopyAsync(assets, "copy.png")), hresult::AccessDenied);
  EXPECT_EQ(png->OpenStreamForReadAsync().Get()->ReadToEnd().size(), 3u);
  // The same file reached by its absolute path is just as read-only.
  auto again = StorageFile::GetFileFromPathAsync((package.Path() / "Assets" / "x.png").string()).Get();
  EXPECT_EQ(FailureOf(again->DeleteAsync()), hresult::AccessDenied);
  EXPECT_TRUE(fs::exists(package.Path() / "Assets" / "x.png"));
  EXPECT_FALSE(fs::exists(package.Path() / "Assets" / "new.txt"));
}

TEST_F(StorageFolderTest, ResolvesApplicationAddresses) {
  ScopedInstalledLocation package;
  WriteFile(package.Path() / "Controls" / "TileButton.xaml", "<x/>");
  WriteFile(localPath / "Cache" / "k", "local");
  WriteFile(ApplicationData::Current()->RoamingFolder()->Path() + "/r.txt", "roaming");
  WriteFile(ApplicationData::Current()->TemporaryFolder()->Path() + "/t.txt", "temp");
  struct Case {
    std::string uri;
    std::string content;
  } cases[] = {
      {"ms-appx:///Controls/TileButton.xaml", "<x/>"}, {"MS-APPX:///Controls//TileButton.xaml", "<x/>"},
      {"ms-appdata:///local/Cache/k", "local"},        {"ms-appdata:///Local/Cache/k", "local"},
      {"ms-appdata:///roaming/r.txt", "roaming"},      {"ms-appdata:///temp/t.txt", "temp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    auto file = StorageFile::GetFileFromApplicationUriAsync(c.uri).Get();
    auto bytes = file->OpenStreamForReadAsync().Get()->ReadToEnd();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.content);
  }
  // Refused in turn: no file named, a climb out of the package, a climb out of local (down one
  // level, up two), a foreign scheme, and a data folder that does not exist.
  for (std::string bad : {"ms-appx:///", "ms-appx:///../secret", "ms-appdata:///local/a/../../x",
                          "http://x/y", "ms-appdata:///other/x"})
    EXPECT_EQ(FailureOf(StorageFile::GetFileFromApplicationUriAsync(bad)), hresult::InvalidArg) << bad;
  EXPECT_EQ(FailureOf(StorageFile::GetFileFromApplicationUriAsync("ms-appx:///none.xaml")),
            hresult::FileNotFound);
}

TEST_F(StorageFolderTest, ReportsSizesAndDates) {
  WriteFile(localPath / "f.txt", "12345");
  auto file = local->GetFileAsync("f.txt").Get();
  // Set back after the file object was obtained, so the properties must come from the disk when
  // asked for; otherwise the age would be near zero.
  fs::last_write_time(localPath / "f.txt", fs::file_time_type::clock::now() - std::chrono::hours(48));
  auto basic = file->GetBasicPropertiesAsync().Get();
  EXPECT_EQ(basic.Size, 5u);
  auto age = DateTime::UtcNow().Value - basic.DateModified.Value;
  // The real age is 48 hours; the spare hour keeps rounding of file times from mattering.
  EXPECT_GT(age, std::chrono::hours(47));
  auto properties =
      file->RetrievePropertiesAsync({"System.DateAccessed", "System.DateModified", "System.Unknown"}).Get();
  // Three names were asked for and two come back: an unknown property is left out and does not
  // fail the call.
  ASSERT_EQ(properties.size(), 2u);
  EXPECT_EQ(properties["System.DateModified"].Get<DateTime>(), basic.DateModified);
  // Accessed is never earlier than modified, even where access times are not kept.
  EXPECT_GE(properties["System.DateAccessed"].Get<DateTime>().Value, basic.DateModified.Value);
}
