// The rotation of the maker's banners in strips, their view counts and click reports, against a real
// loopback banner server; the draws are seeded.
#include <gtest/gtest.h>

#include <set>

#include "platform/appmodel/Package.h"
#include "platform/core/FileUri.h"
#include "platform/ui/Grid.h"
#include "tests/services/banners/BannerTestSupport.h"
#include "tests/support/system/RecordingLauncher.h"
#include "tests/support/system/RecordingToastPresenter.h"
#include "workflow/providers/ToastProvider.h"

namespace tarvolin::services::banners {
namespace {

using namespace platform::ui;
using namespace std::chrono_literals;

// Puts n, zero-padded to eight digits, in the first group: Id(1) is
// 00000001-0000-0000-0000-000000000000. The buffer holds the 36 characters and the closing null,
// so n must be non-negative and have at most eight digits; a longer number would push the last
// characters out.
platform::Guid Id(int n) {
  char text[37];
  std::snprintf(text, sizeof text, "%08d-0000-0000-0000-000000000000", n);
  return platform::Guid::Parse(text);
}

// Looks up a request in a copy of the server's list, so later requests don't change the answer.
// The earliest match wins; without one the caller gets an empty request, whose fields then fail
// the checks instead of crashing the test.
struct RecordedRequestFinder {
  std::vector<testing::RecordedRequest> requests;
  testing::RecordedRequest operator()(const std::string& path) const {
    for (const auto& request : requests)
      if (request.path == path) return request;
    return {};
  }
};

// The elements one provider draws into, with the image inside the root. Copies share the same
// elements and provider. The provider is empty until a test sets it, which must happen before
// Current() is called.
struct Strip {
  std::shared_ptr<Grid> root = std::make_shared<Grid>();
  std::shared_ptr<Image> image = std::make_shared<Image>();
  std::shared_ptr<SelfProvider> provider;
  Strip() { root->Children().Append(image); }
  // The answer is empty both for a strip without a current banner and for a current banner without
  // an id; a test that must tell them apart asks the provider's CurrentBanner().
  std::optional<platform::Guid> Current() const {
    return provider->CurrentBanner() ? provider->CurrentBanner()->Redirect : std::nullopt;
  }
};

class RotationTest : public testing::BannerTestBase {
 protected:
  RotationTest() {
    // The handler holds an upload until the gate opens and reads the status after that, so a test
    // can still decide the answer while the upload is waiting.
    server.Server().Post("/registerView", [this](const httplib::Request&, httplib::Response& response) {
      uploadGate.Wait();
      response.status = uploadStatus;
    });
    server.Server().Get(R"(/redirect/(.*))", [](const httplib::Request&, httplib::Response& response) { response.status = 200; });
    StartServer();
    panel = std::make_shared<Grid>();
    ui.window->SetContent(panel);
  }
  // Lets an upload still held in the handler end before the gate is destroyed. The tests about
  // failing pictures don't open the gate themselves and count on this.
  ~RotationTest() override { uploadGate.Open(); }

  /// Banners 1..count with a picture file each (banner n's target "https://example.com/n").
  std::vector<BannerResponse> Banners(int count) {
    std::vector<BannerResponse> banners;
    for (int n = 1; n <= count; ++n) {
      auto file = testing::TestHome() / ("banner" + std::to_string(n) + ".png");
      testing::WriteFile(file, testing::PngBytes(728, 90));
      BannerResponse banner;
      banner.ImageUri = platform::ToFileUri(file);
      banner.Redirect = Id(n);
      banner.RedirectUri = "https://example.com/" + std::to_string(n);
      banners.push_back(banner);
    }
    return banners;
  }
  // Puts a new strip into the window and waits until its first picture has opened, so the strip
  // has a current banner on return. A failed start marks the test as failed but still returns the
  // strip. Not usable for pictures expected to fail, nor for two loads that must overlap.
  Strip Start(const std::vector<BannerResponse>& banners, std::string applicationId = "app") {
    Strip strip;
    panel->Children().Append(strip.root);
    strip.provider = std::make_shared<SelfProvider>(std::move(applicationId), banners);
    EXPECT_TRUE(Await(strip.provider->Start(strip.root, strip.image)));
    return strip;
  }
  // Counts are kept per banner id, so two strips showing the same banner add to one entry; a
  // banner without an entry has 0 views.
  int Views(const platform::Guid& id) {
    for (const auto& entry : Await(MetricProvider::Instance()->GetMetricsAsync()))
      if (entry.ImageId == id) return entry.Count;
    return 0;
  }
  int AllViews() {
    int total = 0;
    for (const auto& entry : Await(MetricProvider::Instance()->GetMetricsAsync())) total += entry.Count;
    return total;
  }
  // Views are recorded asynchronously, hence the wait. The total must match exactly: if it has
  // already gone past the number, the wait runs out and the answer is false.
  bool ViewsReach(int total) { return Eventually([&] { return AllViews() == total; }); }
  /// Starts a strip in a run whose upload at the first start has happened.
  Strip StartWithoutFirstUpload(const std::vector<BannerResponse>& banners) {
    // Must come before Start, as the first start of a run would otherwise send an upload of its
    // own and upset the tests that count "/registerView" requests.
    SelfProvider::ResetRun(false);
    return Start(banners);
  }

  std::shared_ptr<Grid> panel;
  testing::Gate uploadGate;
  // Atomic because the test writes it while a server thread may be reading it in the handler.
  std::atomic<int> uploadStatus{500};  // refused unless a test wants the counts taken
};

// With a single banner there is nothing else to draw, so the ten updates leave both strips as they
// are and the total stays at the two views from the starts.
TEST_F(RotationTest, OneBannerInTwoStripsNeverChangesAndCountsNoFurtherViews) {
  uploadGate.Open();
  auto banners = Banners(1);
  auto a = Start(banners), b = Start(banners);
  EXPECT_EQ(a.Current(), Id(1));
  EXPECT_EQ(b.Current(), Id(1));
  for (int i = 0; i < 5; ++i) {
    a.provider->Update();
    b.provider->Update();
  }
  ASSERT_TRUE(ViewsReach(2));
  EXPECT_EQ(Views(Id(1)), 2);
  // The list holds one entry per showing strip, not one per banner, so the same id is in it twice
  // until one strip stops.
  EXPECT_EQ(SelfProvider::ShowingNow().size(), 2u);
  a.provider->Stop();
  EXPECT_EQ(SelfProvider::ShowingNow(), std::vector<platform::Guid>{Id(1)}) << "one occurrence leaves: b still shows it";
}

// Three banners for two strips leave exactly one free at each update: if a shows 1 and b shows 2,
// an update of a must pick 3. Every update is therefore a change, whatever the draws give.
TEST_F(RotationTest, ThreeBannersInTwoStripsAreNeverShownTwiceAndEachUpdateChanges) {
  uploadGate.Open();
  auto banners = Banners(3);
  auto a = Start(banners), b = Start(banners);
  // Starts at 2 because each strip's first banner has been counted as a view; the 30 updates below
  // bring it to 32, and the 20 after the stop to 52.
  int changes = 2;
  for (int i = 0; i < 30; ++i) {
    auto& strip = i % 2 ? a : b;
    auto before = strip.Current();
    strip.provider->Update();
    ui.Pump();  // its picture opens: a view is counted
    EXPECT_NE(strip.Current(), before) << "the pick avoids the banner the strip shows";
    EXPECT_NE(a.Current(), b.Current()) << "and the one the other strip shows";
    EXPECT_EQ(strip.image->Source(), strip.provider->CurrentBanner()->ImageUri);
    ++changes;
  }
  ASSERT_TRUE(ViewsReach(changes)) << "one view per banner made current";
  auto stopped = a.Current();
  a.provider->Stop();
  EXPECT_EQ(SelfProvider::ShowingNow(), std::vector<platform::Guid>{*b.Current()});
  EXPECT_FALSE(a.provider->CurrentBanner());
  std::set<platform::Guid> seen;
  // With a stopped, b has two banners to choose from at each update, so 20 draws give the freed
  // one ample chance to come up.
  for (int i = 0; i < 20; ++i) {
    b.provider->Update();
    ui.Pump();
    seen.insert(*b.Current());
    ++changes;
  }
  EXPECT_TRUE(seen.count(*stopped)) << "a stopped strip's banner is free again";
  EXPECT_TRUE(ViewsReach(changes));
}

// Here both banners are in use, so leaving out the shown ones leaves nothing and the draw is made
// from both. It can return the banner the strip already has, which must count as no change.
TEST_F(RotationTest, TwoBannersInTwoStripsFallBackToBothAndADrawOfTheSameChangesNothing) {
  uploadGate.Open();
  auto banners = Banners(2);
  auto a = Start(banners), b = Start(banners);
  ASSERT_NE(a.Current(), b.Current());
  ASSERT_TRUE(ViewsReach(2));
  int changed = 0;
  for (int i = 0; i < 20; ++i) {
    auto before = a.Current();
    a.provider->Update();
    ui.Pump();
    // Adds 1 for a real change and 0 for a repeated draw. With 8 changes in the 20 updates, the
    // total expected below is 2 + 8 = 10 views.
    changed += a.Current() != before;
  }
  ASSERT_TRUE(ViewsReach(2 + changed)) << "views only for real changes";
}

TEST_F(RotationTest, ATapEnterOrSpaceOpensTheTargetAndReportsTheClick) {
  uploadGate.Open();
  testing::RecordingLauncher launcher;
  auto banners = Banners(1);
  // The empty application id makes the click report carry the package's name instead, which the
  // header check below relies on.
  auto strip = Start(banners, "");
  strip.root->RaiseTapped();
  strip.root->RaiseKeyPress(VirtualKey::Enter);
  strip.root->RaiseKeyPress(VirtualKey::Space);
  // A key that must do nothing: were it taken as a click, there would be four reports and four
  // opened addresses instead of three.
  strip.root->RaiseKeyPress(VirtualKey::A);
  ASSERT_TRUE(Eventually([&] { return CountOf("/redirect/" + Id(1).ToString()) == 3; }));
  EXPECT_EQ(launcher.Uris(), std::vector<std::string>(3, "https://example.com/1"));
  RecordedRequestFinder find{server.Requests()};
  auto report = find("/redirect/" + Id(1).ToString());
  EXPECT_EQ(report.method, "GET");
  EXPECT_EQ(report.Header("X-Application-Id"), platform::appmodel::Package::Current()->Id().Name);
  EXPECT_EQ(report.Header("X-Device-Os"), "Windows 10");

  // A stop right after a tap: the tap's values were taken already.
  strip.root->RaiseTapped();
  strip.provider->Stop();
  ASSERT_TRUE(Eventually([&] { return CountOf("/redirect/" + Id(1).ToString()) == 4; }));
  strip.root->RaiseTapped();
  EXPECT_EQ(launcher.Uris().size(), 4u) << "a stopped strip takes no taps";
}

// Each banner lacks something different. The first has a target that may not be opened, yet its
// click is reported; the second has no id, so its page opens but no view is counted; the third has
// no target, so nothing opens but its view counts. That gives one opened address and two views.
TEST_F(RotationTest, TargetsOutsideTheAddressRuleAreNotOpenedAndBannersWithoutIdReportNothing) {
  uploadGate.Open();
  testing::RecordingLauncher launcher;
  auto banners = Banners(3);
  banners[0].RedirectUri = "file:///etc/passwd";
  banners[1].Redirect.reset();
  banners[2].RedirectUri.reset();
  for (std::size_t i = 0; i < banners.size(); ++i) {
    auto strip = Start({banners[i]});
    strip.root->RaiseKeyPress(VirtualKey::Enter);
    // Stopped before the next strip starts, so each banner is tried by itself.
    strip.provider->Stop();
  }
  ASSERT_TRUE(Eventually([&] { return CountOf("/redirect/" + Id(1).ToString()) == 1; })) << "the report still goes";
  ASSERT_TRUE(Eventually([&] { return launcher.Uris().size() == 1; }));
  EXPECT_EQ(launcher.Uris(), std::vector<std::string>{"https://example.com/2"});
  ASSERT_TRUE(ViewsReach(2)) << "the banner without id counts no view";
  EXPECT_LE(CountOf("/registerView"), 1u) << "at most the upload of the first start";
}

TEST_F(RotationTest, AClickWhoseTargetIsNotOpenedSaysSoInAToastAndIsStillReported) {
  uploadGate.Open();
  testing::RecordingLauncher launcher;
  testing::RecordingToastPresenter toasts;
  foundation::Factory::CommonFactory().Bind<workflow::IToastProvider, workflow::ToastProvider>(
      foundation::LifetimeMode::Singleton);
  // 20 characters of address plus 300 make 320. The toast keeps the first 200, that is the address
  // start and 180 times "p", and ends in an ellipsis.
  const std::string longPage = "https://example.com/" + std::string(300, 'p');
  struct Case {
    std::string target;
    bool opens;  // what the launcher answers
    std::string toast;  // empty: none
  };
  // The launcher would answer true in the last two cases, so their toasts show that the target was
  // turned down before its answer could matter.
  const Case cases[] = {
      {"https://example.com/1", true, ""},
      {"https://example.com/1", false, "The advertisement's page could not be opened: https://example.com/1"},
      {longPage, false, "The advertisement's page could not be opened: " + longPage.substr(0, 200) + "\u2026"},
      {"file:///etc/passwd", true, "The advertisement's page could not be opened."},
      {"ms-windows-store:PDP?PFN=Other", true, "The store can't be opened: no store address (\"StoreWebAddress\") is set."},
  };
  // The server's request list grows over the whole test and every case uses the same banner id, so
  // each case expects one report more than the last.
  std::size_t reports = 0;
  for (const auto& c : cases) {
    auto banners = Banners(1);
    banners[0].RedirectUri = c.target;
    auto strip = Start(banners);
    launcher.SetResult(c.opens);
    auto before = toasts.Toasts().size();
    strip.root->RaiseTapped();
    ui.Pump();
    ASSERT_TRUE(Eventually([&] { return CountOf("/redirect/" + Id(1).ToString()) == reports + 1; })) << c.target;
    ++reports;
    // Lets UI work queued around the report finish before the toasts are counted; the case without
    // a toast needs this too, to show that none follows.
    ui.Pump();
    auto shown = toasts.Toasts();
    if (c.toast.empty()) {
      EXPECT_EQ(shown.size(), before) << c.target;
    } else {
      ASSERT_EQ(shown.size(), before + 1) << c.target;
      EXPECT_EQ(shown.back()->Text(0), c.toast);
    }
    strip.provider->Stop();
  }
}

// One start and two updates give three views. They must outlive a new metric provider and a
// refused upload, and go once the server answers 200.
TEST_F(RotationTest, ViewCountsSurviveARestartAndLeaveOnlyWhenTheServerTookThem) {
  uploadGate.Open();
  uploadStatus = 500;
  auto strip = StartWithoutFirstUpload(Banners(3));
  strip.provider->Update();
  ui.Pump();
  strip.provider->Update();
  ui.Pump();
  ASSERT_TRUE(ViewsReach(3));
  // The new provider reads the same storage, so a total of 3 can't come from the old provider's
  // memory.
  NewMetricRun();
  EXPECT_EQ(AllViews(), 3) << "kept across a restart";

  Await(SelfProvider::SendMetrics("app"));
  EXPECT_EQ(CountOf("/registerView"), 1u);
  EXPECT_EQ(AllViews(), 3) << "a refused upload removes nothing";

  uploadStatus = 200;
  ui.Advance(1min);  // the provider's metric timer
  ASSERT_TRUE(Eventually([&] { return AllViews() == 0; }));
  auto upload = server.Requests().back();
  EXPECT_EQ(upload.path, "/registerView");
  EXPECT_EQ(upload.Header("Content-Type"), "application/json");
  EXPECT_EQ(upload.Header("X-Application-Id"), "app");
  // Each update changes the banner, so three views are spread as 1, 1, 1 or as 2, 1. A count of 1
  // is in the body whichever way the draws fall.
  EXPECT_NE(upload.body.find("\"Count\":1"), std::string::npos) << upload.body;
  NewMetricRun();
  EXPECT_EQ(AllViews(), 0) << "the file lost what the server took";
}

// The closed gate keeps the first upload under way while two more views are counted. Of the four
// views, the two that were sent are removed when the server answers, and the other two go with the
// next upload.
TEST_F(RotationTest, ViewsCountedDuringAnUploadAreKeptAndOneUploadRunsAtATime) {
  uploadStatus = 200;
  auto strip = StartWithoutFirstUpload(Banners(3));
  strip.provider->Update();
  ui.Pump();
  ASSERT_TRUE(ViewsReach(2));
  auto upload = SelfProvider::SendMetrics("app");
  // The upload must have reached the handler before anything else is counted, otherwise the later
  // views could still be sent with it.
  ASSERT_TRUE(uploadGate.WaitForEntered(1));
  Await(SelfProvider::SendMetrics("other"));  // a second provider's tick returns at once
  strip.provider->Update();
  ui.Pump();
  strip.provider->Update();
  ui.Pump();
  // Still 4, since the counts being sent are not removed until the server has taken them.
  ASSERT_TRUE(ViewsReach(4));
  uploadGate.Open();
  Await(upload);
  EXPECT_EQ(CountOf("/registerView"), 1u);
  EXPECT_EQ(AllViews(), 2) << "the views counted meanwhile stay for the next upload";
  Await(SelfProvider::SendMetrics("app"));
  EXPECT_EQ(CountOf("/registerView"), 2u) << "the flag was cleared";
  EXPECT_EQ(AllViews(), 0);
}

TEST_F(RotationTest, EachStripHearsOnlyItsOwnPictureWhateverOrderTheyLoadIn) {
  auto good = Banners(1);
  auto bad = good;
  // No test file has this name, so the load fails; the separate id lets the end of the test show
  // that no view was counted for it.
  bad[0].ImageUri = platform::ToFileUri(testing::TestHome() / "missing.png");
  bad[0].Redirect = Id(9);
  for (bool goodFirst : {true, false}) {
    Strip a, b;
    panel->Children().Append(a.root);
    panel->Children().Append(b.root);
    a.provider = std::make_shared<SelfProvider>("app", good);
    b.provider = std::make_shared<SelfProvider>("app", bad);
    // Both starts are made before the UI thread is pumped, so the two loads are pending together
    // and a strip listening to the wrong picture would get the wrong answer.
    auto first = goodFirst ? a.provider->Start(a.root, a.image) : b.provider->Start(b.root, b.image);
    auto second = goodFirst ? b.provider->Start(b.root, b.image) : a.provider->Start(a.root, a.image);
    ui.Pump();
    EXPECT_EQ(Await(first), goodFirst) << goodFirst;
    EXPECT_EQ(Await(second), !goodFirst) << goodFirst;
    a.provider->Stop();
    b.provider->Stop();
  }
  // One view for each of the two passes.
  EXPECT_TRUE(ViewsReach(2)) << "views of the picture that opened; the failed one counts none";
  EXPECT_EQ(Views(Id(9)), 0);
}

TEST_F(RotationTest, AStartWhosePictureFailsAnswersFalseAndCountsNoView) {
  auto banners = Banners(2);
  // Overwrites the valid file Banners() made, so the picture is found but can't be read, unlike
  // the missing file in the test above.
  testing::WriteFile(platform::PathOfFileUri(*banners[0].ImageUri), "not a picture");
  Strip strip;
  panel->Children().Append(strip.root);
  strip.provider = std::make_shared<SelfProvider>("app", std::vector<BannerResponse>{banners[0]});
  EXPECT_FALSE(Await(strip.provider->Start(strip.root, strip.image)));
  strip.provider->Stop();
  // A banner whose picture opens, after it: its view is the only one.
  Strip shown = Start({banners[1]});
  ASSERT_TRUE(ViewsReach(1));
  EXPECT_EQ(Views(Id(2)), 1);
  EXPECT_EQ(Views(Id(1)), 0) << "nobody saw the banner whose picture failed";
  shown.provider->Stop();
  // Leaves just the first banner, which then loses its picture address too. The new provider has
  // nothing it could show, so its start answers false and sets no current banner.
  banners.pop_back();

  banners[0].ImageUri.reset();  // nothing to show at all
  auto none = std::make_shared<SelfProvider>("app", banners);
  EXPECT_FALSE(Await(none->Start(strip.root, strip.image)));
  EXPECT_FALSE(none->CurrentBanner());
}

}  // namespace
}  // namespace tarvolin::services::banners
