// The banner list of one strip size and the local image cache, against a real loopback server.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/appmodel/Package.h"
#include "platform/core/FileUri.h"
#include "platform/storage/KnownFolders.h"
#include "tests/services/banners/BannerTestSupport.h"

namespace tarvolin::services::banners {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Sorted, because a directory is listed in no fixed order. A folder that does not exist yet counts
// as empty, so tests need not tell the two apart.
std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ImageCacherTest : public testing::BannerTestBase {
 protected:
  // The name after `/img/` picks the behaviour, and a name not listed here gets a good 10 x 5
  // picture. Only `/img/` has a route, so a request to another folder of this server would find
  // nothing.
  ImageCacherTest() {
    server.Server().Get(R"(/img/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
      auto name = request.matches[1].str();
      if (name == "missing.png") {
        response.status = 404;
        return;
      }
      if (name == "drop.png") {
        // Promises 100,000 bytes but delivers four: the first call, at offset 0, writes them, and
        // the next one, at offset 4, returns false, which breaks the connection in the middle of
        // the body.
        response.set_content_provider(100'000, "image/png", [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          if (offset > 0) return false;
          sink.write("\x89PNG", 4);
          return true;
        });
        return;
      }
      if (name == "page.png") {  // a server's error page with a success status
        response.set_content("<html><body>Service unavailable</body></html>", "text/html");
        return;
      }
      if (name == "stall.png") {
        // Holds the answer until the gate opens, so that the client's time limit can pass first.
        stall.Wait();
        response.set_content(testing::PngBytes(1, 1), "image/png");
        return;
      }
      response.set_content(testing::PngBytes(10, 5), "image/png");
    });
    server.Start();
  }
  ~ImageCacherTest() override { stall.Open(); }
  std::string Img(const std::string& name) { return server.BaseUrl() + "/img/" + name; }
  // The result has one local address per link, in the order of the links, also for links whose
  // download failed.
  std::vector<std::string> Save(std::vector<std::string> links) {
    return Await(ImageCacher::Instance()->SaveImagesAsync(std::move(links)));
  }
  fs::path Folder() { return ImageCacher::Instance()->Folder(); }

  testing::Gate stall;
};

TEST_F(ImageCacherTest, StoredImagesAreReusedIgnoringCaseAndSharedNamesDownloadOnce) {
  // Stored under a name that differs from the link only in case. The address returned must use the
  // spelling on disk, since file names on Linux are case-sensitive.
  testing::WriteFile(Folder() / "BannerImage_Stored.PNG", testing::PngBytes(2, 2));
  auto local = Save({Img("stored.png"), Img("a.png"), server.BaseUrl() + "/other/a.png", Img("b.png")});
  ASSERT_EQ(local.size(), 4u);
  EXPECT_EQ(local[0], platform::ToFileUri(Folder() / "BannerImage_Stored.PNG"));
  EXPECT_EQ(local[1], platform::ToFileUri(Folder() / "BannerImage_a.png"));
  EXPECT_EQ(local[2], local[1]) << "one file for one name";
  EXPECT_EQ(CountOf("/img/stored.png"), 0u);
  // Four links cost two requests: one is stored already, and the two that end in `a.png` share a
  // file.
  EXPECT_EQ(server.RequestCount(), 2u) << "a.png once, b.png once";
  // The sort is by byte value, so the capital S comes before the small a.
  EXPECT_EQ(FilesIn(Folder()),
            (std::vector<std::string>{"BannerImage_Stored.PNG", "BannerImage_a.png", "BannerImage_b.png"}));
  EXPECT_EQ(testing::ReadFile(Folder() / "BannerImage_a.png"), testing::PngBytes(10, 5));

  Save({Img("a.png"), Img("b.png")});
  EXPECT_EQ(server.RequestCount(), 2u) << "stored images cost no request";
}

TEST_F(ImageCacherTest, FailedDownloadsLeaveNoFileAndAreFetchedAgainNextTime) {
  auto saving = ImageCacher::Instance()->SaveImagesAsync({Img("missing.png"), Img("drop.png"), Img("stall.png")});
  // Once the stalled handler is entered, the call is sure to be unfinished while the folder is
  // looked at.
  ASSERT_TRUE(stall.WaitForEntered(1));
  for (const auto& name : FilesIn(Folder()))
    EXPECT_TRUE(name.starts_with(".")) << name << ": while a download runs no picture has its name";
  // The gate is still closed here, so only the passing of the manual clock can end the stalled
  // download. Opening it before the Await would let the picture arrive and test nothing.
  ui.clock->Advance(61s);
  auto local = Await(saving);
  stall.Open();
  EXPECT_EQ(local[0], platform::ToFileUri(Folder() / "BannerImage_missing.png")) << "the address still names the file";
  EXPECT_TRUE(FilesIn(Folder()).empty()) << "a 404, a drop and a stall leave nothing";

  // A failure is not remembered, so the same link costs a second request.
  Save({Img("missing.png")});
  EXPECT_EQ(CountOf("/img/missing.png"), 2u) << "fetched again";
}

// Keeping a picture depends on its content: `page.png` comes with status 200 and a picture's name,
// yet must not stay on disk.
TEST_F(ImageCacherTest, OnlyPicturesAreKeptAndAKeptFileThatIsNoPictureIsFetchedAgain) {
  auto local = Save({Img("page.png")});
  EXPECT_EQ(local[0], platform::ToFileUri(Folder() / "BannerImage_page.png"));
  EXPECT_TRUE(FilesIn(Folder()).empty()) << "an answer that is no picture is not kept";
  Save({Img("page.png")});
  EXPECT_EQ(CountOf("/img/page.png"), 2u) << "asked again next time";

  // Kept by an earlier run, damaged since: deleted and fetched again; a good kept picture stays.
  testing::WriteFile(Folder() / "BannerImage_a.png", "<html>gone</html>");
  // The good file is the counterpart to the damaged one: it must cause no request, which shows
  // that the check does not simply fetch everything again.
  testing::WriteFile(Folder() / "BannerImage_b.png", testing::PngBytes(3, 3));
  Save({Img("a.png"), Img("b.png")});
  EXPECT_EQ(CountOf("/img/a.png"), 1u);
  EXPECT_EQ(CountOf("/img/b.png"), 0u);
  EXPECT_EQ(testing::ReadFile(Folder() / "BannerImage_a.png"), testing::PngBytes(10, 5));
  EXPECT_EQ(FilesIn(Folder()), (std::vector<std::string>{"BannerImage_a.png", "BannerImage_b.png"}));
}

TEST_F(ImageCacherTest, HostileSegmentsNameFilesInsideTheFolder) {
  // The name is made from what follows the last slash: characters other than letters, digits, dot,
  // hyphen and underscore become underscores, and at most 100 characters stay, which can cost the
  // extension. So `q.png?size=2&x=y` becomes `q.png_size_2_x_y`. The prefix turns a bare `..` into
  // an ordinary file name.
  const std::pair<std::string, std::string> names[] = {
      {"http://h/a/..", "BannerImage_.."},
      {"http://h/a%2F..%2Fb.png", "BannerImage_a_2F.._2Fb.png"},
      {"http://h/" + std::string(500, 'x') + ".png", "BannerImage_" + std::string(100, 'x')},
      {"http://h/q.png?size=2&x=y", "BannerImage_q.png_size_2_x_y"},
      {"http://h/plain-name_1.gif", "BannerImage_plain-name_1.gif"},
      {"http://h/", "BannerImage_"},
  };
  for (const auto& [uri, name] : names) EXPECT_EQ(ImageCacher::FileNameOf(uri), name) << uri;
  auto local = Save({Img("a%2F..%2Fb.png"), Img(std::string(500, 'x') + ".png"), Img("q.png?size=2&x=y")});
  EXPECT_EQ(FilesIn(Folder()), (std::vector<std::string>{"BannerImage_a_2F.._2Fb.png", "BannerImage_q.png_size_2_x_y",
                                                         "BannerImage_" + std::string(100, 'x')}));
  // The first loop checks the addresses handed out, the second that no picture was written one
  // level up.
  for (const auto& uri : local) EXPECT_EQ(fs::path(platform::PathOfFileUri(uri)).parent_path(), Folder());
  for (const auto& name : FilesIn(Folder().parent_path())) EXPECT_FALSE(name.starts_with("BannerImage_")) << name;
}

TEST_F(ImageCacherTest, ConcurrentCallsDownloadAnImageOnce) {
  std::vector<platform::async::Task<std::vector<std::string>>> calls;
  // All four calls are started before one is awaited, so they overlap; their eight links must come
  // down to two downloads.
  for (int i = 0; i < 4; ++i) calls.push_back(ImageCacher::Instance()->SaveImagesAsync({Img("a.png"), Img("b.png")}));
  for (auto& call : calls) EXPECT_EQ(Await(call).size(), 2u);
  EXPECT_EQ(server.RequestCount(), 2u);
}

// The three advertisements stand for a known provider, an unknown one and an entry without fields.
// The key is read in the spelling used here, so correcting it would leave the list unfilled.
const char* kThree = R"({"Banners":[
  {"ImageUri":"{base}/img/one.png","Redirect":"11111111-1111-1111-1111-111111111111","RedirectUri":"https://example.com/one"},
  {"ImageUri":"{base}/img/two.png","Redirect":"22222222-2222-2222-2222-222222222222"},
  {"ImageUri":"{base}/img/three.png","Redirect":"33333333-3333-3333-3333-333333333333"}],
  "Advertisments":[{"ProviderName":"admob","AdvertismentId":"a","PublisherId":"p"},{"ProviderName":"Banner"},{}]})";

class BannersProviderTest : public testing::BannerTestBase {
 protected:
  // Leaves the start to the tests, since one of them needs the time before any address is set. A
  // status other than 200 is sent without the body, whatever `answer` holds.
  BannersProviderTest() {
    server.Server().Get(R"(/GetAllWithAds/(\d+)/(\d+)/)", [this](const httplib::Request& request, httplib::Response& response) {
      auto body = answer;
      for (auto at = body.find("{base}"); at != std::string::npos; at = body.find("{base}"))
        body.replace(at, 6, server.BaseUrl());
      if (status != 200) response.status = status;
      else response.set_content(body, "application/json");
    });
    server.Server().Get(R"(/img/(.*))", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(testing::PngBytes(10, 5), "image/png");
    });
  }
  // Makes a new provider each time, so what two calls have in common is the cache and not the
  // provider's own state.
  std::shared_ptr<BannersProvider> Initialize(int width = 728, int height = 90, std::string applicationId = "app") {
    auto provider = std::make_shared<BannersProvider>();
    Await(provider->InitializeAsync(width, height, std::move(applicationId)));
    return provider;
  }

  std::string answer = kThree;
  std::atomic<int> status{200};
};

TEST_F(BannersProviderTest, AListWithBannersIsShownFromLocalFiles) {
  StartServer();
  auto provider = Initialize(728, 90, "");
  EXPECT_EQ(provider->State(), BannerState::Normal);
  ASSERT_NE(provider->ActiveProvider(), nullptr);
  auto& banners = *provider->AvailableBanners()->Banners;
  ASSERT_EQ(banners.size(), 3u);
  // The server's address has already been replaced by the local file's when the initialization
  // ends.
  EXPECT_EQ(banners[0].ImageUri, platform::ToFileUri(ImageCacher::Instance()->Folder() / "BannerImage_one.png"));
  auto& ads = *provider->AvailableBanners()->Advertisements;
  EXPECT_EQ(ads[0]->ProviderType, AdvertisementType::AdMob);
  EXPECT_EQ(ads[1]->ProviderType, AdvertisementType::Undefined);
  EXPECT_EQ(ads[2]->ProviderType, AdvertisementType::Undefined);

  // The list request is the first one, because the picture addresses are known only from its
  // answer.
  auto sent = server.Requests().at(0);
  EXPECT_EQ(sent.path, "/GetAllWithAds/728/90/");
  auto name = platform::appmodel::Package::Current()->Id().Name;
  EXPECT_EQ(sent.Header("X-Application-Id"), name) << "an empty application id is the package's name";

  // The cache keeps the server's addresses; a second strip of that size is served from it.
  auto second = Initialize(728, 90, "");
  EXPECT_EQ(second->State(), BannerState::Normal);
  EXPECT_EQ(CountOf("/GetAllWithAds/728/90/"), 1u);
  // Width and height are part of the cache key, so the list kept for 728 x 90 does not answer for
  // 300 x 50.
  Initialize(300, 50, "");
  EXPECT_EQ(CountOf("/GetAllWithAds/300/50/"), 1u) << "another size, another key";
}

TEST_F(BannersProviderTest, EmptyNullAndFailedLists) {
  StartServer();
  struct Case {
    std::string answer;
    int status;
    BannerState state;
    // Whether AvailableBanners() holds a list afterwards. State alone does not tell: `{}` and
    // `null` both end as Empty, but only `{}` yields an object to keep.
    bool copy;
  };
  const Case cases[] = {
      {R"({"Banners":[]})", 200, BannerState::Empty, true},
      {"null", 200, BannerState::Empty, false},
      {"{}", 200, BannerState::Empty, true},
      {"", 200, BannerState::Failed, false},
      {R"({"Banners":[{"ImageUri":"one.png"}]})", 200, BannerState::Failed, false},
      {R"({"Banners":[{"Redirect":"nope"}]})", 200, BannerState::Failed, false},
      {kThree, 503, BannerState::Failed, false},
  };
  int size = 10;
  for (const auto& c : cases) {
    answer = c.answer;
    status = c.status;
    // A new width per case, 11 for the first and 17 for the last, gives each its own cache key;
    // with a shared one, an earlier answer could be served instead.
    auto provider = Initialize(++size, 10);
    EXPECT_EQ(provider->State(), c.state) << c.answer;
    EXPECT_EQ(provider->AvailableBanners().has_value(), c.copy) << c.answer;
    EXPECT_EQ(provider->ActiveProvider(), nullptr);
  }
  EXPECT_EQ(CountOf("/img/one.png"), 0u) << "no image work without banners";

  // An active provider survives a later failure of the same strip.
  answer = kThree;
  status = 200;
  auto provider = std::make_shared<BannersProvider>();
  Await(provider->InitializeAsync(400, 60, "app"));
  auto active = provider->ActiveProvider();
  ASSERT_NE(active, nullptr);
  ui.clock->Advance(31min);
  status = 500;
  // Width 401 was not asked for before, so no expired entry can stand in for the failed request
  // and the state really becomes Failed. The provider made for width 400 must stay active all the
  // same.
  Await(provider->InitializeAsync(401, 60, "app"));
  EXPECT_EQ(provider->State(), BannerState::Failed);
  EXPECT_EQ(provider->ActiveProvider(), active);
}

TEST_F(BannersProviderTest, NoAddressOrNoServerMeansFailedWithoutARequest) {
  auto provider = Initialize();
  EXPECT_EQ(provider->State(), BannerState::Failed) << "no address set";
  EXPECT_FALSE(BannerServer::AnyServerAddress());
  SetSetting(BannerServer::ServerAddressSettingKey, "exa mple");
  EXPECT_FALSE(BannerServer::AnyServerAddress()) << "not a host";
  server.Start();
  // The running server listens elsewhere, so its request count of 0 shows that it was not reached
  // by some other way.
  SetSetting(BannerServer::ServerAddressSettingKey, "127.0.0.1:1");
  EXPECT_EQ(Initialize()->State(), BannerState::Failed) << "nothing listens";
  EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(BannersProviderTest, TheTestMarkerSwitchesToTheTestServer) {
  SetSetting(BannerServer::ServerAddressSettingKey, "banners.example");
  SetSetting(BannerServer::TestServerAddressSettingKey, "127.0.0.1");
  // Taken before the marker file exists, as the counterpart to the second call. The ordinary
  // address is used as it is set, while the test address gets a port that its setting does not
  // name.
  EXPECT_EQ(Await(BannerServer::GetRigthServerPatternAsync()), "http://banners.example/");
  testing::WriteFile(platform::storage::KnownFolders::MusicLibraryPath() / "CnvZuvkh.ndu", "");
  // Binds the checker once the marker file is in place, so the call below works with a binding
  // made after the change.
  foundation::Factory::CommonFactory().Bind<common::IDeviceCheckerProvider, common::DeviceCheckerProvider>(
      foundation::LifetimeMode::Singleton);
  EXPECT_EQ(Await(BannerServer::GetRigthServerPatternAsync()), "http://127.0.0.1:27648/");
}

}  // namespace
}  // namespace tarvolin::services::banners
