/*
 * Exercises the list of recent operations from addition through storage to reload, together with
 * the access-list tokens and tile notifications that change with it. The fixture makes real files
 * and registers each one for a token, then runs every provider call on a test dispatcher until it
 * completes. A second RecentProvider over the same storage stands for a restarted application,
 * since it has to read what the first one wrote. The final test checks the tile XML on its own,
 * without the fixture.
 */
#include "workflow/providers/RecentProvider.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "foundation/files/FileSystemProvider.h"
#include "foundation/storage/StorageProvider.h"
#include "platform/storage/StorageApplicationPermissions.h"
#include "platform/storage/StorageFile.h"
#include "platform/system/TileUpdater.h"
#include "tests/support/AsyncTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/workflow/navigation/NavigationTestSupport.h"
#include "workflow/providers/LiveTilesProvider.h"

namespace tarvolin::workflow {
namespace {

namespace storage = platform::storage;
using tarvolin::testing::MakeScratchFolder;

using tarvolin::testing::TestStorage;

using tarvolin::testing::StoredFile;

// Gives each test a scratch folder, a UI thread scope and one provider. Operations made by Archive
// own a token in the access list, which Holds can look up later.
class RecentProviderTests : public ::testing::Test {
 protected:
  /// An operation on a real file, remembered in the access list under a new token.
  std::shared_ptr<Operation> Archive(const std::string& name, OperationType type = OperationType::Pack) {
    auto path = folder_ / name;
    tarvolin::testing::WriteFile(path, "x");
    auto file = storage::StorageFile::GetFileFromPathAsync(path.string()).Get();
    auto operation = std::make_shared<Operation>();
    operation->SetName(name);
    operation->SetPath(path.string());
    operation->SetType(type);
    operation->SetSize("2048");
    operation->SetDate("13.12.2026");
    // The token is what ties the list entry to the file: the tests below use it to see whether
    // access was released or kept.
    operation->SetFileToken(storage::StorageApplicationPermissions::FutureAccessList()->Add(file));
    return operation;
  }
  void Add(RecentProvider& provider, std::shared_ptr<Operation> operation) {
    ui.dispatcher->RunUntil(provider.AddRecentOperationAsync(std::move(operation)));
  }
  std::vector<std::string> Names(RecentProvider& provider) {
    std::vector<std::string> names;
    for (const auto& operation : *ui.dispatcher->RunUntil(provider.GetRecentsOperationAsync()))
      names.push_back(operation->Name());
    return names;
  }
  static bool Holds(const std::string& token) {
    return storage::StorageApplicationPermissions::FutureAccessList()->ContainsItem(token);
  }

  // Declared before the provider, so the dispatcher exists when the provider is built and is
  // destroyed after it.
  tarvolin::testing::UiThreadScope ui;
  std::filesystem::path folder_ = MakeScratchFolder("archives");
  RecentProvider provider{TestStorage()};
};

TEST_F(RecentProviderTests, TheThirtyFirstAdditionDropsTheOldestAndReleasesItsToken) {
  std::vector<std::shared_ptr<Operation>> added;
  // Adds a0 to a30, one more than the 30 the list keeps. The newest stands first, so a30 leads, a1
  // ends the list and a0 is the one dropped.
  for (int i = 0; i < 31; ++i) {
    added.push_back(Archive("a" + std::to_string(i) + ".zip"));
    Add(provider, added.back());
  }
  auto names = Names(provider);
  ASSERT_EQ(names.size(), 30u);
  EXPECT_EQ(names.front(), "a30.zip");
  EXPECT_EQ(names.back(), "a1.zip");
  EXPECT_FALSE(Holds(added[0]->FileToken()));
  EXPECT_TRUE(Holds(added[1]->FileToken()));

  // The tile keeps fewer entries than the list: the five newest, a30 down to a26.
  auto tiles = platform::system::TileUpdateManager::CreateTileUpdaterForApplication()->Notifications();
  ASSERT_EQ(tiles.size(), 5u);
  EXPECT_NE(tiles.front().find("a30.zip"), std::string::npos);
  EXPECT_NE(tiles.back().find("a26.zip"), std::string::npos);
}

TEST_F(RecentProviderTests, ATokenStillUsedByAnotherEntryStaysWhenTheOldestLeaves) {
  auto first = Archive("same.zip");
  Add(provider, first);
  // The copy carries the same token as the original. With 1 + 29 entries the list is full, so
  // adding the copy pushes out the original, and the token must survive because the copy still
  // refers to it.
  auto again = std::make_shared<Operation>(*first);  // the same archive recorded twice
  for (int i = 0; i < 29; ++i) Add(provider, Archive("b" + std::to_string(i) + ".zip"));
  Add(provider, again);
  auto names = Names(provider);
  ASSERT_EQ(names.size(), 30u);
  EXPECT_EQ(names.front(), "same.zip");
  EXPECT_TRUE(Holds(first->FileToken()));
}

TEST_F(RecentProviderTests, ANewProviderReadsWhatTheOldOneWrote) {
  Add(provider, Archive("old.zip"));
  Add(provider, Archive("new.7z", OperationType::Unpack));
  Add(provider, Archive("new.7z", OperationType::Unpack));  // no de-duplication

  RecentProvider restarted(TestStorage());
  auto list = ui.dispatcher->RunUntil(restarted.GetRecentsOperationAsync());
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0]->Name(), "new.7z");
  EXPECT_EQ((*list)[0]->Type(), OperationType::Unpack);
  // The size was given as the plain byte count "2048" and comes back in readable form.
  EXPECT_EQ((*list)[0]->Size(), "2.0 kB");
  EXPECT_EQ((*list)[2]->Name(), "old.zip");
  // Compares the pointers, not the contents: once loaded, the list is handed out again instead of
  // being read anew.
  EXPECT_EQ(ui.dispatcher->RunUntil(restarted.GetRecentsOperationAsync()), list);  // the same list object
}

TEST_F(RecentProviderTests, ConcurrentFirstLoadsShareOneList) {
  Add(provider, Archive("one.zip"));
  RecentProvider restarted(TestStorage());
  // Both loads are started before the dispatcher runs either to its end, so the second has to join
  // the first instead of building a list of its own.
  auto first = restarted.GetRecentsOperationAsync();
  auto second = restarted.GetRecentsOperationAsync();
  auto a = ui.dispatcher->RunUntil(first);
  auto b = ui.dispatcher->RunUntil(second);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->size(), 1u);
}

TEST_F(RecentProviderTests, ClearingEmptiesTheFileAndReleasesTheTokensButKeepsTheTile) {
  auto a = Archive("a.zip");
  auto b = Archive("b.zip");
  Add(provider, a);
  Add(provider, b);
  ui.dispatcher->RunUntil(provider.ClearRecentsOperationsAsync());

  EXPECT_TRUE(Names(provider).empty());
  // The file stays, holding an empty JSON array, so a later load still finds a valid document.
  EXPECT_EQ(tarvolin::testing::ReadFile(StoredFile(RecentProvider::RecentsOperationsKey)), "[]");
  EXPECT_FALSE(Holds(a->FileToken()));
  EXPECT_FALSE(Holds(b->FileToken()));
  // Both notifications, one for each addition, are still there after the clearing.
  EXPECT_EQ(platform::system::TileUpdateManager::CreateTileUpdaterForApplication()->Notifications().size(), 2u);
}

TEST_F(RecentProviderTests, MarkingAFileDeletedAndDeletingAnEntryAreStored) {
  auto a = Archive("a.zip");
  auto b = Archive("b.zip");
  Add(provider, a);
  Add(provider, b);
  // The marker has only a token and the flag, so the entry to change is found by its token. The
  // flag then shows on a itself, which means the list holds the very object that was added.
  auto marker = std::make_shared<Operation>();
  marker->SetFileToken(a->FileToken());
  marker->SetIsFileDeleted(true);
  ui.dispatcher->RunUntil(provider.UpdateSomeElement(marker));
  EXPECT_TRUE(a->IsFileDeleted());
  auto stored = tarvolin::testing::ReadFile(StoredFile(RecentProvider::RecentsOperationsKey));
  EXPECT_NE(stored.find("\"IsFileDeleted\":true"), std::string::npos);

  ui.dispatcher->RunUntil(provider.DeleteElement(b));
  // The copy equals a in every field, token included, yet a stays listed: deletion goes by object
  // identity, unlike the update above, which goes by token.
  ui.dispatcher->RunUntil(provider.DeleteElement(std::make_shared<Operation>(*a)));  // not listed: no change
  EXPECT_EQ(Names(provider), std::vector<std::string>{"a.zip"});
  EXPECT_TRUE(Holds(b->FileToken()));  // deleting an entry keeps its token
  // Reading through a new provider proves that the flag and the deletion reached the file and not
  // just the list in memory.
  RecentProvider restarted(TestStorage());
  auto list = ui.dispatcher->RunUntil(restarted.GetRecentsOperationAsync());
  ASSERT_EQ(list->size(), 1u);
  EXPECT_TRUE((*list)[0]->IsFileDeleted());
}

TEST(LiveTilesProviderTests, TheTileShowsTheEntryInThreeSizesWithThePictureOfItsKind) {
  Operation unpack;
  // The name and path contain characters with a meaning in XML. Parsing the result and finding the
  // same texts again shows that they were escaped.
  unpack.SetName("Tom & Jerry <1>.zip");
  unpack.SetPath("/home/me/\"quoted\"");
  unpack.SetSize("1572864");
  unpack.SetType(OperationType::Unpack);
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(LiveTilesProvider::GetTileXml(unpack).c_str()));
  auto bindings = document.child("tile").child("visual");
  std::vector<std::string> templates;
  for (auto binding : bindings.children("binding")) {
    templates.push_back(binding.attribute("template").value());
    EXPECT_STREQ(binding.attribute("branding").value(), "name");
    EXPECT_EQ(std::string(binding.child("image").attribute("src").value()).rfind("Assets\\TilesBG\\brimlet", 0), 0u);
    EXPECT_STREQ(binding.child("image").attribute("placement").value(), "background");
  }
  EXPECT_EQ(templates, (std::vector<std::string>{"TileMedium", "TileWide", "TileLarge"}));
  auto wide = bindings.find_child_by_attribute("binding", "template", "TileWide");
  std::vector<std::string> texts;
  for (auto text : wide.children("text")) texts.push_back(text.text().get());
  // The second line is expected to be empty here. The size counts in steps of 1000: 1572864 bytes
  // are 1.57 million, shown as "1.6 MB", where steps of 1024 would give 1.5.
  EXPECT_EQ(texts, (std::vector<std::string>{"Tom & Jerry <1>.zip", "", "/home/me/\"quoted\"", "1.6 MB"}));
  auto large = bindings.find_child_by_attribute("binding", "template", "TileLarge");
  // The large tile has one text line more than the wide one's four.
  EXPECT_EQ(std::distance(large.children("text").begin(), large.children("text").end()), 5);
  EXPECT_STREQ(large.child("image").attribute("src").value(), "Assets\\TilesBG\\brimlet310x310.jpg");

  // Only the type is set, so the XML must also come out for an operation without name, path or
  // size. Its pictures are the zip ones, with none of those used for unpacking.
  Operation pack;
  pack.SetType(OperationType::Pack);
  auto packXml = LiveTilesProvider::GetTileXml(pack);
  EXPECT_NE(packXml.find("Assets\\TilesBG\\zip150x150.jpg"), std::string::npos);
  EXPECT_NE(packXml.find("Assets\\TilesBG\\zip310x150.jpg"), std::string::npos);
  EXPECT_EQ(packXml.find("brimlet"), std::string::npos);
}

}  // namespace
}  // namespace tarvolin::workflow
