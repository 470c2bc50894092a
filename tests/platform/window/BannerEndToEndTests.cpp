// The banner strips of the real binary against a loopback banner server with three banners (a red, a
// green and a blue picture): in the window two strips show different banners, change at 30 seconds,
// send their views at one minute, and a click opens the banner's target and reports it; in a terminal
// nothing is asked of the server at all. Real time passes here: the window's rotation is the
// program's own.
#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "tests/platform/window/WindowTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/PtyApp.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using tarvolin::testing::ChildProcess;
using tarvolin::testing::Pixels;
using tarvolin::testing::PrivateXServer;

namespace {

// Each value is 0xRRGGBB, so BannerRed is red 208, green 32, blue 32. Screenshots are compared
// with these values exactly, with no tolerance.
constexpr std::uint32_t BannerRed = 0xD02020, BannerGreen = 0x20A020, BannerBlue = 0x2040D0;

// The whole picture has one colour, so a strip can be recognised from a few probed pixels wherever
// they fall inside it.
std::string BannerPng(std::uint32_t colour) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 728, 90);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, ((colour >> 16) & 0xff) / 255.0, ((colour >> 8) & 0xff) / 255.0, (colour & 0xff) / 255.0);
  cairo_paint(cr);
  cairo_destroy(cr);
  std::string bytes;
  // Cairo hands over the PNG in pieces, so the callback appends each one. It captures nothing, as
  // a C function pointer is needed, and reaches `bytes` through the closure argument.
  cairo_surface_write_to_png_stream(
      surface,
      [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &bytes);
  cairo_surface_destroy(surface);
  return bytes;
}

class BannerEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, so on a machine without these tools no server is started and
    // the test body does not run.
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xdotool"})
      if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
    auto& http = server.Server();
    http.Get(R"(/GetAllWithAds/(\d+)/(\d+)/)", [this](const httplib::Request&, httplib::Response& response) {
      std::string body = R"({"Banners":[)";
      const char* names[] = {"red", "green", "blue"};
      for (int i = 0; i < 3; ++i)
        body += std::string(i ? "," : "") + R"({"ImageUri":")" + server.BaseUrl() + "/img/" + names[i] +
                R"(.png","Redirect":")" + std::to_string(i + 1) + R"(1111111-1111-1111-1111-111111111111","RedirectUri":"https://example.com/)" +
                names[i] + R"("})";
      response.set_content(body + "]}", "application/json");
    });
    for (auto [name, colour] : {std::pair{"red", BannerRed}, std::pair{"green", BannerGreen}, std::pair{"blue", BannerBlue}}) {
      // The handler below copies `picture`, because it answers long after this loop's variable is
      // gone.
      auto picture = BannerPng(colour);
      http.Get(std::string("/img/") + name + ".png", [picture](const httplib::Request&, httplib::Response& response) {
        response.set_content(picture, "image/png");
      });
    }
    // Views and clicks get an empty success answer. The tests check them afterwards in the
    // server's list of requests.
    http.Post("/registerView", [](const httplib::Request&, httplib::Response& response) { response.status = 200; });
    http.Get(R"(/redirect/(.*))", [](const httplib::Request&, httplib::Response& response) { response.status = 200; });
    server.Start();
    // The port is part of the setting, so this is written after the server starts, and before a
    // test body launches the program.
    tarvolin::testing::WriteFile(tarvolin::testing::TestHome() / "Settings" / "settings.json",
                                 R"({"format": 1, "values": {"BannerServerAddress": {"type": "String", "value": "127.0.0.1:)" +
                                     std::to_string(server.Port()) + R"("}}})");
    home = tarvolin::testing::MakeScratchFolder("home");
    // The browser: a script that notes what it was asked to open.
    bin = tarvolin::testing::MakeScratchFolder("bin");
    // Each call adds its first argument as a line to `opened`. The file therefore does not exist
    // until something has been opened.
    tarvolin::testing::WriteFile(bin / "xdg-open", "#!/bin/sh\necho \"$1\" >> '" + (bin / "opened").string() + "'\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  }

  std::size_t CountOf(const std::string& prefix) {
    std::size_t count = 0;
    // rfind with position 0 matches only at the start of the path, and the comparison adds 1 or 0.
    for (const auto& request : server.Requests()) count += request.path.rfind(prefix, 0) == 0;
    return count;
  }
  /// The banner colours the screenshot shows, top strip first.
  static std::vector<std::uint32_t> Strips(const Pixels& shot) {
    std::vector<std::uint32_t> found;
    // Every fourth row is probed 300 pixels left and right of the centre, and both must match, so
    // a small spot of the same colour is not taken for a strip. Repeated rows collapse: red, red,
    // blue, blue gives {red, blue}. Two neighbouring strips with the same banner therefore count
    // as one.
    for (int y = 0; y < shot.Height; y += 4)
      for (auto colour : {BannerRed, BannerGreen, BannerBlue})
        if (shot.At(shot.Width / 2 - 300, y) == colour && shot.At(shot.Width / 2 + 300, y) == colour &&
            (found.empty() || found.back() != colour))
          found.push_back(colour);
    return found;
  }

  tarvolin::testing::LoopbackHttpServer server;
  fs::path home, bin;
};

}  // namespace

TEST_F(BannerEndToEnd, TwoStripsShowDifferentBannersRotateSendViewsAndOpenAClickedBanner) {
  auto* x = &tarvolin::testing::TestXServer();
  tarvolin::testing::TestSessionBus();
  auto environment = x->Environment();
  environment.push_back("GTK_THEME=Adwaita");
  environment.push_back("HOME=" + home.string());
  // The scratch folder comes first in PATH, so a lookup of xdg-open finds the script before any
  // installed browser launcher.
  environment.push_back("PATH=" + bin.string() + ":" + std::getenv("PATH"));
  ChildProcess app({TARVOLIN_PROGRAM}, environment, true);
  auto window = x->WaitForWindow("Tarvolin");
  ASSERT_NE(window, 0u) << "no window came";

  std::vector<std::uint32_t> first;
  ASSERT_TRUE(PrivateXServer::WaitUntil([&] {
    first = Strips(x->Screenshot(window));
    return first.size() == 2;
  })) << "two strips with banners are not drawn";
  EXPECT_NE(first[0], first[1]) << "the two strips show the same banner";

  std::vector<std::uint32_t> later;
  // A moment when only one strip is recognised is passed over, since two are required. The 45
  // seconds leave 15 to spare after the rotation is due.
  EXPECT_TRUE(PrivateXServer::WaitUntil([&] {
    later = Strips(x->Screenshot(window));
    return later.size() == 2 && later != first;
  }, std::chrono::seconds(45))) << "no banner changed within 30 seconds";
  // After a timeout `later` holds the last screenshot, which may have fewer than two entries to
  // index.
  if (later.size() == 2) {
    EXPECT_NE(later[0], later[1]);
  }

  // A click on the top strip: the target opens and the click is reported.
  auto shot = x->Screenshot(window);
  // Zero means not found yet and ends the search once it changes. The 20 added rows move the click
  // from the strip's edge into it: a first coloured row of 40 gives 60.
  int top = 0;
  for (int y = 0; y < shot.Height && !top; ++y)
    if (shot.At(shot.Width / 2, y) == BannerRed || shot.At(shot.Width / 2, y) == BannerGreen || shot.At(shot.Width / 2, y) == BannerBlue)
      top = y + 20;
  ASSERT_GT(top, 0);
  ASSERT_EQ(x->XDoTool({"mousemove", "--window", std::to_string(window), std::to_string(shot.Width / 2), std::to_string(top)}), 0);
  ASSERT_EQ(x->XDoTool({"click", "1"}), 0);
  EXPECT_TRUE(PrivateXServer::WaitUntil([&] { return CountOf("/redirect/") == 1; }));
  EXPECT_TRUE(PrivateXServer::WaitUntil([&] {
    // The error code keeps a failed file check from throwing while the wait is still polling.
    std::error_code error;
    return fs::exists(bin / "opened", error) &&
           tarvolin::testing::ReadFile(bin / "opened").rfind("https://example.com/", 0) == 0;
  })) << "the banner's target did not open";

  // The upload of the first start carries at most the two first views; one with a view of a later
  // banner is the minute's.
  EXPECT_TRUE(PrivateXServer::WaitUntil([&] {
    for (const auto& request : server.Requests()) {
      if (request.path != "/registerView") continue;
      int views = 0;
      // The searched text is 8 characters long, so atoi starts right at the number. Counts are
      // summed within one request: counts of 1 and 2 in the same body make 3, but the same counts
      // in two requests do not.
      for (auto at = request.body.find("\"Count\":"); at != std::string::npos; at = request.body.find("\"Count\":", at + 1))
        views += std::atoi(request.body.c_str() + at + 8);
      if (views >= 3) return true;
    }
    return false;
  }, std::chrono::seconds(75))) << "the views were not sent at one minute";
  x->RequestClose(window);
  EXPECT_EQ(app.Wait(), 0);
}

// The settings still point at the running server, so a request from the terminal program would be
// counted. Waiting for both texts lets the start screen appear before quitting.
TEST_F(BannerEndToEnd, InATerminalNothingIsAskedOfTheBannerServer) {
  tarvolin::testing::PtyApp::Options options;
  options.Home = home;
  tarvolin::testing::PtyApp app(TARVOLIN_PROGRAM, options);
  ASSERT_TRUE(app.Started());
  ASSERT_TRUE(app.WaitForScreen("Pack files"));
  ASSERT_TRUE(app.WaitForScreen("Recent"));
  app.Send(tarvolin::testing::keys::CtrlQ);
  EXPECT_EQ(app.Finish(), 0);
  // This is read after the program has ended, so no late request can slip past the check.
  EXPECT_EQ(server.RequestCount(), 0u);
  EXPECT_FALSE(fs::exists(tarvolin::testing::TestHome() / "LocalState" / "Banners" / "BannerImages"));
}
