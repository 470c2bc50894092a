/*
 * Checks that a navigation stack saved by one provider is rebuilt in another through files in the
 * test's data folder. Each NavigationWorld plays one run of the application: a test navigates and
 * saves in the first, may edit the stored files, and restores into the next. Restoring replays the
 * entries as navigations on the new frame, so its events fire and its back stack grows. One file
 * holds the entries in order, the other the names of the types they use. Restoring needs an empty
 * stack and gives up the whole history when a page type is not registered.
 */
#include "workflow/navigation/NavigationHistoryStorageProvider.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/serialization/DataContractXmlSerializer.h"
#include "platform/io/MemoryStream.h"
#include "tests/support/AsyncTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/workflow/navigation/NavigationTestSupport.h"
#include "workflow/navigation/FilesParameters.h"

namespace tarvolin::workflow {
namespace {

using testing::NavigationWorld;
using Names = std::vector<std::string>;

using tarvolin::testing::StoredFile;

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // The search resumes one character after each match, so overlapping matches count too: "aa" is
  // found twice in "aaa".
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class NavigationHistoryTests : public ::testing::Test {
 protected:
  // Running the dispatcher until the task ends makes sure the files are written before a test
  // reads or edits them.
  void Save(NavigationWorld& world) { ui.dispatcher->RunUntil(world.provider->SaveHistory()); }
  void Restore(NavigationWorld& world) { ui.dispatcher->RunUntil(world.provider->RestoreHistory()); }

  tarvolin::testing::UiThreadScope ui;
};

TEST_F(NavigationHistoryTests, AStoredStackIsReplayedIntoANewRunWithItsParameters) {
  {
    // The inner scope destroys the first world before the second is built, so the stack can only
    // come back from the files.
    NavigationWorld first;
    first.provider->Navigate(NavigationSource::MainPage);
    first.provider->Navigate(
        NavigationSource::PackingPage,
        std::make_shared<FilesParameters>(std::vector<FileInfo>{{"tok-a", StorageType::File}, {"tok-b", StorageType::Folder}},
                                          "photos", true));
    // This page has no mapping, so its entry carries a page type instead of a source; StackSources
    // marks it with a question mark.
    first.frame->Navigate("Test.StrayPage");
    first.provider->Navigate(NavigationSource::UnpackingPage,
                             std::make_shared<FilesParameters>(std::vector<FileInfo>{{"tok-c", StorageType::File}}));
    Save(first);
  }

  NavigationWorld second;
  std::vector<std::pair<std::string, bool>> replayed;
  second.provider->Navigated().Add([&](const std::any&, const NavigationProviderEventArgs& e) {
    // An entry without a source is recorded under its page type, since dereferencing the empty
    // optional would be undefined.
    replayed.emplace_back(e.ToEntry->Source ? ToString(*e.ToEntry->Source) : e.ToEntry->PageType,
                          second.provider->IsStackRestoringNow());
  });
  Restore(second);

  EXPECT_EQ(second.StackSources(), (Names{"MainPage", "PackingPage", "?Test.StrayPage", "UnpackingPage"}));
  // The flag is set for the three entries that end up in the back stack and already cleared when
  // the last one, which stays on screen, is announced. A handler can thus tell replayed pages from
  // the one the user sees.
  EXPECT_EQ(replayed, (std::vector<std::pair<std::string, bool>>{
                          {"MainPage", true}, {"PackingPage", true}, {"Test.StrayPage", true}, {"UnpackingPage", false}}));
  EXPECT_FALSE(second.provider->IsStackRestoringNow());
  // Parameters are held by a base pointer, so the cast also proves that the concrete type was
  // restored, not just its data.
  auto packing = std::dynamic_pointer_cast<FilesParameters>(second.provider->NavigationStack()[1]->Parameter);
  ASSERT_TRUE(packing);
  ASSERT_EQ(packing->Files().size(), 2u);
  EXPECT_EQ(packing->Files()[0].Token, "tok-a");
  EXPECT_EQ(packing->Files()[1].Type, StorageType::Folder);
  EXPECT_EQ(packing->FolderName(), std::optional<std::string>("photos"));
  EXPECT_TRUE(packing->IsAutoUnpacking());
  EXPECT_EQ(second.frame->BackStackDepth(), 3u);
  EXPECT_EQ(second.frame->CurrentSourcePageType(), "Test.UnpackingPage");
}

TEST_F(NavigationHistoryTests, TheFilesHoldTheEntriesInOrderAndEachTypeOnce) {
  NavigationWorld world;
  world.provider->Navigate(NavigationSource::MainPage);
  world.provider->Navigate(NavigationSource::PackingPage,
                           std::make_shared<FilesParameters>(std::vector<FileInfo>{{"a", StorageType::File}}));
  world.provider->Navigate(NavigationSource::UnpackingPage,
                           std::make_shared<FilesParameters>(std::vector<FileInfo>{{"b", StorageType::File}}));
  Save(world);

  auto stack = tarvolin::testing::ReadFile(StoredFile(NavigationHistoryStorageProvider::NavigationStackStorageKey));
  EXPECT_EQ(Count(stack, "<NavigationEntry>"), 3u);
  EXPECT_NE(stack.find("DeriziVazoviz.Core.ApplicationNavigation"), std::string::npos);
  EXPECT_LT(stack.find("MainPage"), stack.find("PackingPage"));
  EXPECT_LT(stack.find("PackingPage"), stack.find("UnpackingPage"));
  // Members are written in ordinal order, with capitals before small letters, so sourceType comes
  // after Source. Some tags are searched without the closing bracket because the element may carry
  // an attribute such as i:nil.
  EXPECT_LT(stack.find("<IsUnknown>"), stack.find("<PageType"));
  EXPECT_LT(stack.find("<Parameter"), stack.find("<Source"));
  EXPECT_LT(stack.find("<Source"), stack.find("<sourceType>"));

  auto types = tarvolin::testing::ReadFile(StoredFile(NavigationHistoryStorageProvider::KnownTypesStorageKey));
  // Three entries and two parameter objects use just three types: the entry, the source and the
  // files parameters. The second FilesParameters adds no name.
  EXPECT_EQ(Count(types, "<string>"), 3u);
  EXPECT_LT(types.find("DeriziVazoviz.Core.ApplicationNavigation.NavigationEntry"),
            types.find("Tarvolin.ViewModels.Navigation.NavigationSource"));
  EXPECT_LT(types.find("Tarvolin.ViewModels.Navigation.NavigationSource"),
            types.find("Tarvolin.ViewModels.Navigation.Parameters.FilesParameters"));
}

TEST_F(NavigationHistoryTests, NothingStoredOrAnUnknownStoredNameGivesNoHistory) {
  NavigationHistoryStorageProvider storage(tarvolin::testing::TestStorage());
  EXPECT_TRUE(ui.dispatcher->RunUntil(storage.RestoreHistory()).empty());

  {
    NavigationWorld world;
    world.provider->Navigate(NavigationSource::MainPage);
    Save(world);
  }
  auto typesFile = StoredFile(NavigationHistoryStorageProvider::KnownTypesStorageKey);
  auto types = tarvolin::testing::ReadFile(typesFile);
  auto at = types.find("Tarvolin.ViewModels.Navigation.NavigationSource");
  ASSERT_NE(at, std::string::npos);
  tarvolin::testing::WriteFile(typesFile, types.replace(at, 48, "System.Diagnostics.Process"));

  NavigationWorld next;
  Restore(next);
  EXPECT_TRUE(next.provider->NavigationStack().empty());
  EXPECT_EQ(next.frame->CurrentSourcePageType(), "");
}

TEST_F(NavigationHistoryTests, AnUnknownPageWhoseTypeIsNoLongerRegisteredDropsTheHistory) {
  // The page must be registered for the first run to reach it. The registration is static and
  // outlasts that world, so the test changes the stored name instead of removing the page type.
  platform::ui::Frame::RegisterPageType("Test.GonePage", [] { return std::make_shared<tarvolin::testing::TestPage>(); });
  {
    NavigationWorld world;
    world.provider->Navigate(NavigationSource::MainPage);
    world.frame->Navigate("Test.GonePage");
    Save(world);
  }
  auto stackFile = StoredFile(NavigationHistoryStorageProvider::NavigationStackStorageKey);
  auto stack = tarvolin::testing::ReadFile(stackFile);
  auto at = stack.find("Test.GonePage");
  ASSERT_NE(at, std::string::npos);
  // Both names are 13 characters long, so the rest of the XML stays intact and only the page type
  // differs.
  tarvolin::testing::WriteFile(stackFile, stack.replace(at, 13, "Test.LostPage"));

  NavigationWorld next;
  Restore(next);
  // MainPage could still be shown, yet it is dropped as well: the history is restored whole or not
  // at all.
  EXPECT_TRUE(next.provider->NavigationStack().empty());
}

TEST_F(NavigationHistoryTests, HistoryIsRestoredOnlyIntoAnEmptyStack) {
  {
    NavigationWorld world;
    world.provider->Navigate(NavigationSource::MainPage);
    world.provider->Navigate(NavigationSource::PackingPage);
    Save(world);
  }
  NavigationWorld running;
  running.provider->Navigate(NavigationSource::UnpackingPage);
  Restore(running);
  // The stored entries are neither merged with the running stack nor put in its place.
  EXPECT_EQ(running.StackSources(), (Names{"UnpackingPage"}));
}

TEST(NavigationEntryTests, ASourceReadBackAsItsNameBecomesTheValueAgain) {
  const std::string xml =
      "<ArrayOfNavigationEntry xmlns=\"http://schemas.datacontract.org/2004/07/DeriziVazoviz.Core.ApplicationNavigation\" "
      "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"><NavigationEntry><IsUnknown>false</IsUnknown>"
      "<PageType i:nil=\"true\"/><Parameter i:nil=\"true\"/><Source>UnpackingPage</Source>"
      "<sourceType>Tarvolin.ViewModels.Navigation.NavigationSource</sourceType></NavigationEntry>"
      "</ArrayOfNavigationEntry>";
  foundation::serialization::DataContractXmlSerializer serializer;
  platform::io::MemoryStream stream(xml);
  auto entries = serializer.Deserialize<std::vector<std::shared_ptr<NavigationEntry>>>(stream);
  ASSERT_EQ(entries.size(), 1u);
  // Deserializing alone leaves Source unset. OnDeserialized turns the stored name into the enum
  // value, so it has to run before an entry's source is used.
  EXPECT_FALSE(entries[0]->Source);
  entries[0]->OnDeserialized();
  EXPECT_EQ(entries[0]->Source, NavigationSource::UnpackingPage);
  EXPECT_EQ(entries[0]->SourceType(), "Tarvolin.ViewModels.Navigation.NavigationSource");
}

}  // namespace
}  // namespace tarvolin::workflow
