// The banner strip in a window against a real loopback banner server: it shows, rotates, collapses and
// opens banners as its host and the network allow. Time is the manual clock's.
#include <gtest/gtest.h>

#include "platform/ui/Grid.h"
#include "services/banners/BannerControl.h"
#include "tests/services/banners/BannerTestSupport.h"
#include "tests/support/system/RecordingLauncher.h"

namespace tarvolin::services::banners {
namespace {

using namespace platform::ui;
using namespace std::chrono_literals;

// Each Redirect id repeats one digit, and TargetOf turns that digit back into the last part of the
// RedirectUri, so ids and addresses must change together. `{base}` is filled in per request
// because the server's address is known only once it runs.
const char* kBanners = R"({"Banners":[
  {"ImageUri":"{base}/img/one.png","Redirect":"11111111-1111-1111-1111-111111111111","RedirectUri":"https://example.com/one"},
  {"ImageUri":"{base}/img/two.png","Redirect":"22222222-2222-2222-2222-222222222222","RedirectUri":"https://example.com/two"},
  {"ImageUri":"{base}/img/three.png","Redirect":"33333333-3333-3333-3333-333333333333","RedirectUri":"https://example.com/three"}]})";

class BannerControlTest : public testing::BannerTestBase {
 protected:
  // Registers the routes before any test starts the server. The handlers read `answer`, `pictures`
  // and `holdList` when a request comes, so a test can change them before or after the start.
  BannerControlTest() {
    server.Server().Get(R"(/GetAllWithAds/(\d+)/(\d+)/)", [this](const httplib::Request&, httplib::Response& response) {
      ++listAsked;
      // The count goes up before the wait, so a test can see `listAsked` reach 1 while the answer
      // is still held back.
      if (holdList) listGate.Wait();
      // Filling in a copy keeps `{base}` in `answer` for the next request.
      auto body = answer;
      for (auto at = body.find("{base}"); at != std::string::npos; at = body.find("{base}"))
        body.replace(at, 6, server.BaseUrl());
      response.set_content(body, "application/json");
    });
    server.Server().Get(R"(/img/(.*))", [this](const httplib::Request&, httplib::Response& response) {
      // The bad answer still claims status 200 and `image/png`, so only its bytes tell that it is
      // no picture.
      response.set_content(pictures ? testing::PngBytes(728, 90) : "<html>not a picture</html>", "image/png");
    });
    server.Server().Post("/registerView", [](const httplib::Request&, httplib::Response& response) { response.status = 500; });
    server.Server().Get(R"(/redirect/(.*))", [](const httplib::Request&, httplib::Response& response) { response.status = 200; });
    page = std::make_shared<Grid>();
    ui.window->SetContent(page);
  }
  // Lets go of a list handler that is still waiting when a test ends early; a blocked handler
  // would hold up the server's stop.
  ~BannerControlTest() override { listGate.Open(); }

  std::shared_ptr<BannerControl> Place() {
    auto control = std::make_shared<BannerControl>();
    control->SetWidth(728);
    control->SetHeight(90);
    page->Children().Append(control);
    return control;
  }
  // Asks for both signs, since a strip can be laid out without its rotation running. It polls
  // because the list and the pictures arrive over a real connection, whatever the manual clock
  // says.
  bool Shown(const std::shared_ptr<BannerControl>& control) {
    return Eventually([&] { return control->Visibility() == Visibility::Visible && control->IsRotating(); });
  }
  // Gives nullopt when no provider is active, when the active one is not a SelfProvider, or when
  // it has no banner; the control itself must already have a Provider().
  std::optional<platform::Guid> Current(const std::shared_ptr<BannerControl>& control) {
    auto provider = std::dynamic_pointer_cast<SelfProvider>(control->Provider()->ActiveProvider());
    return provider && provider->CurrentBanner() ? provider->CurrentBanner()->Redirect : std::nullopt;
  }

  std::shared_ptr<Grid> page;
  std::string answer = kBanners;
  std::atomic<bool> pictures{true};
  std::atomic<bool> holdList{false};
  std::atomic<int> listAsked{0};
  testing::Gate listGate;
};

// Takes the first hex digit of the id as an index: 22222222-... has the first byte 0x22, and 0x22
// >> 4 is 2, "two". No id gives index 0 and the bare address. The table covers only ids that begin
// with 0 to 3.
std::string TargetOf(const std::optional<platform::Guid>& id) {
  const char* names[] = {"", "one", "two", "three"};
  return "https://example.com/" + std::string(names[id ? id->Bytes()[0] >> 4 : 0]);
}

TEST_F(BannerControlTest, TwoStripsShowDifferentBannersRotateEveryThirtySecondsAndOpenOnEnter) {
  StartServer();
  testing::RecordingLauncher launcher;
  auto top = Place(), bottom = Place();
  ASSERT_TRUE(Shown(top));
  ASSERT_TRUE(Shown(bottom));
  // One request per strip at most; a second strip served from the cache makes it one.
  EXPECT_LE(CountOf("/GetAllWithAds/728/90/"), 2u);
  EXPECT_NE(Current(top), Current(bottom));
  auto shown = std::dynamic_pointer_cast<SelfProvider>(top->Provider()->ActiveProvider())->CurrentBanner();
  EXPECT_EQ(top->BannerImage()->Source(), shown->ImageUri) << "the local file";
  EXPECT_TRUE(shown->ImageUri->starts_with("file://"));

  auto before = Current(top);
  // Stopping at 29 seconds and then adding one pins the change to the 30 second mark, not merely
  // to some time before it.
  ui.Advance(29s);
  EXPECT_EQ(Current(top), before);
  ui.Advance(1s);
  EXPECT_NE(Current(top), before) << "changed at 30 seconds";
  // With three banners and two strips there is still one that neither shows, so the rotation can
  // keep them different.
  EXPECT_NE(Current(top), Current(bottom));

  PointerRoutedEventArgs pointer(top.get());
  top->RaisePointerEntered(pointer);
  EXPECT_EQ(ui.window->PointerCursor(), CoreCursorType::Hand);
  top->RaisePointerExited(pointer);
  EXPECT_EQ(ui.window->PointerCursor(), CoreCursorType::Arrow);

  ASSERT_TRUE(top->Focus(FocusState::Keyboard)) << "the strip is a tab stop";
  ui.window->RaiseKeyPress(VirtualKey::Space);
  // The launch is awaited, and its address is compared with the banner on show at that moment,
  // which is no longer the first one after the rotation above.
  ASSERT_TRUE(Eventually([&] { return launcher.Uris().size() == 1; }));
  EXPECT_EQ(launcher.Uris()[0], TargetOf(Current(top)));
}

TEST_F(BannerControlTest, AFailedFirstPictureStopsTheStripFully) {
  pictures = false;
  StartServer();
  auto control = Place();
  // The three counts are summed because the order of the downloads is not fixed; 3 means that
  // every picture was asked for.
  ASSERT_TRUE(Eventually([&] { return CountOf("/img/one.png") + CountOf("/img/two.png") + CountOf("/img/three.png") == 3; }));
  // The requests are counted before their answers are handled, so this second wait is needed.
  // Normal with an active provider but no current banner means that the list was good and only the
  // pictures failed.
  ASSERT_TRUE(Eventually([&] { return control->Provider()->ActiveProvider() && !Current(control) &&
                                      control->Provider()->State() == BannerState::Normal; }));
  // Five minutes would hold ten rotations of 30 seconds, enough to show a timer left running.
  ui.Advance(5min);
  EXPECT_EQ(control->Visibility(), Visibility::Collapsed);
  EXPECT_FALSE(control->IsRotating()) << "no ticks";
  EXPECT_FALSE(Current(control));
  // ShowingNow() is static and so shared between strips; a stopped strip must leave no entry
  // behind in it.
  EXPECT_TRUE(SelfProvider::ShowingNow().empty());
}

TEST_F(BannerControlTest, OfflineOrWithoutAddressNothingIsRequested) {
  server.Start();
  // Placed and pumped before the address is set, so this strip starts without one; the second
  // strip has an address but no network.
  auto unnamed = Place();  // no server address
  ui.Pump();
  testing::SwitchableNetwork::Available = false;
  SetSetting(BannerServer::ServerAddressSettingKey, "127.0.0.1:" + std::to_string(server.Port()));
  auto offline = Place();
  for (int i = 0; i < 5; ++i) ui.Advance(1min);
  EXPECT_EQ(unnamed->Visibility(), Visibility::Collapsed);
  EXPECT_EQ(offline->Visibility(), Visibility::Collapsed);
  EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(BannerControlTest, TheHostSwitchingOffDuringAnInitializationWins) {
  StartServer();
  holdList = true;
  auto control = Place();
  // Waiting for the list request makes sure the switch-off lands in the middle of the
  // initialization and not before it.
  ASSERT_TRUE(Eventually([&] { return listAsked == 1; }));
  control->SetVisible(false);
  listGate.Open();
  // The provider still finishes as Normal. The strip must stay collapsed although its list
  // arrived, because the host's wish came later than the start of the request.
  ASSERT_TRUE(Eventually([&] { return control->Provider()->State() == BannerState::Normal; }))
      << static_cast<int>(control->Provider()->State()) << " " << server.RequestCount();
  ui.Advance(1min);
  EXPECT_EQ(control->Visibility(), Visibility::Collapsed);
  EXPECT_FALSE(control->IsRotating());
  EXPECT_FALSE(Current(control));

  control->SetVisible(true);
  ASSERT_TRUE(Shown(control)) << "switched on again, it initializes anew";
}

TEST_F(BannerControlTest, AnEmptyListSwitchesTheStripOffUntilItsHostSwitchesItOn) {
  answer = R"({"Banners":[]})";
  StartServer();
  auto control = Place();
  // An empty list clears the strip's own Visible() flag, not just its Visibility, which is why the
  // host has to set the flag again below.
  ASSERT_TRUE(Eventually([&] { return !control->Visible(); }));
  EXPECT_EQ(control->Visibility(), Visibility::Collapsed);
  answer = kBanners;
  ui.Advance(31min);  // the cached empty list expires
  control->SetVisible(true);
  ASSERT_TRUE(Shown(control));
}

}  // namespace
}  // namespace tarvolin::services::banners
