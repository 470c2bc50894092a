/*
 * Checks that settings values keep their types through saving and reading, that a composite
 * behaves as a value, and that the music library and publisher cache paths follow the environment.
 * CloseAll between an insert and a look-up plays the part of a restart, and the fixture calls it
 * after each test. The path tests use the test's data folder first or clear TARVOLIN_HOME in an
 * EnvironmentScope to reach the desktop's own rules.
 */
#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"
#include "platform/core/Guid.h"
#include "platform/storage/ApplicationData.h"
#include "platform/storage/KnownFolders.h"
#include "platform/storage/FileSystemFaults.h"
#include "platform/appmodel/Package.h"
#include "platform/storage/AppDataPaths.h"
#include "tests/platform/appmodel/EnvironmentScope.h"
#include "tests/support/TestSupport.h"

using namespace tarvolin::platform;
using namespace tarvolin::platform::storage;
namespace support = tarvolin::testing;
namespace fs = std::filesystem;

namespace {

// Asks for the container anew on each call, so a look-up after CloseAll goes to the reopened
// settings and not through a reference from before.
ApplicationDataContainerSettings& LocalValues() { return ApplicationData::Current()->LocalSettings()->Values(); }

class SettingsValuesTest : public ::testing::Test {
 protected:
  ~SettingsValuesTest() override { ApplicationData::CloseAll(); }
};

}  // namespace

TEST_F(SettingsValuesTest, GuidAndCompositeValuesSurviveARestartWithTheirTypes) {
  auto id = Guid::NewGuid();
  ApplicationDataCompositeValue saved;
  saved.Insert("type", "ResponseModel");
  saved.Insert("value", "{\"ListenAccessString\":\"a\",\"HubName\":\"h\"}");
  saved.Insert("count", std::int32_t{3});
  LocalValues().Insert("DeviceId", id);
  LocalValues().Insert("SavedResponseModel", saved);
  ApplicationData::CloseAll();

  auto device = LocalValues().Lookup("DeviceId");
  EXPECT_EQ(device.Type(), PropertyType::Guid);
  EXPECT_EQ(device.Get<Guid>(), id);
  // Get with the wrong type throws and does not turn the id into text; TryGet, used on the
  // composite below, gives an empty result instead.
  EXPECT_THROW(device.Get<std::string>(), InvalidCastException);
  auto composite = LocalValues().Lookup("SavedResponseModel");
  ASSERT_EQ(composite.Type(), PropertyType::Composite);
  EXPECT_EQ(composite.Get<ApplicationDataCompositeValue>(), saved);
  EXPECT_EQ(composite.Get<ApplicationDataCompositeValue>().Lookup("count").Get<std::int32_t>(), 3);
  EXPECT_FALSE(composite.TryGet<std::string>());
}

TEST_F(SettingsValuesTest, ACompositeIsAValueCopiesDoNotShareChangesAndItHoldsNoComposite) {
  ApplicationDataCompositeValue first;
  first.Insert("a", "1");
  auto second = first;
  second.Insert("a", "2");
  second.Insert("b", true);
  EXPECT_EQ(first.Lookup("a").Get<std::string>(), "1");
  EXPECT_EQ(first.Size(), 1u);
  EXPECT_NE(first, second);
  EXPECT_TRUE(second.Remove("b"));
  EXPECT_FALSE(second.Remove("b"));
  // Inserting an empty value takes the key out: "a" held "2" until here and is gone afterwards.
  second.Insert("a", PropertyValue());
  EXPECT_FALSE(second.HasKey("a"));
  EXPECT_THROW(first.Insert("nested", ApplicationDataCompositeValue()), ArgumentException);
  EXPECT_THROW(first.Insert("", "x"), ArgumentException);
  // The bytes FF FE can't occur in UTF-8. The composite itself accepts them; the refusal comes
  // when it goes into the settings, and no key is left there.
  ApplicationDataCompositeValue badText;
  badText.Insert("v", std::string("\xff\xfe"));
  EXPECT_THROW(LocalValues().Insert("bad", badText), ArgumentException);
  EXPECT_FALSE(LocalValues().HasKey("bad"));
}

TEST_F(SettingsValuesTest, AGuidStoredAsTextInTheFileIsReadWhateverItsCaseAndABadOneIsDropped) {
  auto text = ApplicationDataContainerSettings::Serialize({{"DeviceId", Guid::Parse("0f8fad5b-d9cb-469f-a165-70867728950e")}});
  EXPECT_NE(text.find("\"Guid\""), std::string::npos);
  auto upper = text;
  // The offset holds for both copies of the text, and eight characters replace eight, so only the
  // id changes and the rest stays readable.
  auto at = upper.find("0f8fad5b");
  upper.replace(at, 8, "0F8FAD5B");
  auto read = ApplicationDataContainerSettings::Deserialize(upper);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->at("DeviceId").Get<Guid>().ToString(), "0f8fad5b-d9cb-469f-a165-70867728950e");
  auto broken = text;
  broken.replace(at, 8, "nothex!!");
  read = ApplicationDataContainerSettings::Deserialize(broken);
  // One bad value costs only its own key: the result as a whole is still there.
  ASSERT_TRUE(read);
  EXPECT_EQ(read->count("DeviceId"), 0u);
}

TEST_F(SettingsValuesTest, TheMusicLibraryLivesUnderTheDataFolderInTestsAndItsLookUpTellsFoundMissingAndDenied) {
  EXPECT_EQ(KnownFolders::MusicLibraryPath(), support::TestHome() / "Music");
  auto library = KnownFolders::MusicLibrary();
  // No library folder at all: the item is simply not there.
  auto missing = library->GetItemAsync("CnvZuvkh.ndu");
  EXPECT_THROW(missing.Get(), FileNotFoundException);
  support::WriteFile(KnownFolders::MusicLibraryPath() / "CnvZuvkh.ndu", "");
  auto found = library->GetItemAsync("CnvZuvkh.ndu");
  EXPECT_EQ(found.Get()->Name(), "CnvZuvkh.ndu");
  // The file exists by now, so the fault on Query is what makes the next look-up fail, and it must
  // show as denied, not as missing.
  ScopedFaultInjector denied([](FileOperation operation, const std::string& path) {
    if (operation == FileOperation::Query && path.find("Music") != std::string::npos)
      throw FileSystemFaults::AccessDenied(path);
  });
  auto refused = library->GetItemAsync("CnvZuvkh.ndu");
  EXPECT_THROW(refused.Get(), UnauthorizedAccessException);
}

TEST_F(SettingsValuesTest, TheMusicLibraryFollowsTheDesktopsUserDirsWithoutTheDataFolder) {
  auto config = support::MakeScratchFolder("config");
  // The comment line and the CR LF endings must not disturb the reading, and $HOME stands for the
  // scratch home set below.
  support::WriteFile(config / "user-dirs.dirs", "# comment\r\nXDG_MUSIC_DIR=\"$HOME/Tunes\"\r\n");
  auto home = support::MakeScratchFolder("home");
  support::EnvironmentScope env;
  env.Set("TARVOLIN_HOME", std::nullopt);
  env.Set("HOME", home.string());
  env.Set("XDG_CONFIG_HOME", config.string());
  EXPECT_EQ(KnownFolders::MusicLibraryPath(), home / "Tunes");
  // The second answer differs from the first within one process, so the path is worked out on each
  // call and not remembered.
  fs::remove(config / "user-dirs.dirs");
  EXPECT_EQ(KnownFolders::MusicLibraryPath(), home / "Music");
}

TEST_F(SettingsValuesTest, OnlyTheDeclaredPublisherCacheFolderCanBeHadAndItIsSharedByPublisher) {
  auto folder = ApplicationData::Current()->GetPublisherCacheFolder("InstalledApplications");
  auto publisher = appmodel::Package::Current()->Id().PublisherId;
  EXPECT_EQ(fs::path(folder->Path()), support::TestHome() / "PublisherCache" / publisher / "InstalledApplications");
  EXPECT_TRUE(fs::is_directory(folder->Path()));
  EXPECT_THROW(ApplicationData::Current()->GetPublisherCacheFolder("Other"), ArgumentException);
  auto cache = support::MakeScratchFolder("cache");
  support::EnvironmentScope env;
  env.Set("TARVOLIN_HOME", std::nullopt);
  env.Set("XDG_CACHE_HOME", cache.string());
  // Here the publisher's folder lies directly in XDG_CACHE_HOME, without the PublisherCache level
  // it has under the data folder.
  EXPECT_EQ(AppDataPaths::PublisherCacheFolder("InstalledApplications"), cache / publisher / "InstalledApplications");
}
