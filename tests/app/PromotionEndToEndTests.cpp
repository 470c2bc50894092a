// The promotion client as a person meets it: the real binary in a pseudo-terminal, its settings
// pointing at a loopback promotion server that enables all four services.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/PtyApp.h"
#include "tests/support/TestSupport.h"

namespace tarvolin::testing {
namespace {

namespace fs = std::filesystem;

// Attributes use single quotes and the joined literals hold no line breaks, because Answers pastes
// this text unescaped into a JSON string. A double quote or newline added here would break that
// answer. The collapsed text block turns visible only through its Loaded trigger, so seeing it on
// screen shows that the behaviors ran.
constexpr const char* kTeaserTemplate =
    "<ResourceDictionary xmlns='http://schemas.microsoft.com/winfx/2006/xaml/presentation' "
    "xmlns:x='http://schemas.microsoft.com/winfx/2006/xaml' xmlns:i='using:PromotionService.Behaviors.Core.Interactivity' "
    "xmlns:core='using:PromotionService.Behaviors.Core.Interactions'><DataTemplate x:Key='TeaserTemplate'>"
    "<StackPanel Margin='16' Spacing='8'><TextBlock Text='{Binding Title}'/><TextBlock Text='{Binding Body}'/>"
    "<TextBlock Text='Shown by a trigger' Visibility='Collapsed'><i:Interaction.Behaviors>"
    "<core:EventTriggerBehavior EventName='Loaded'><core:ChangePropertyAction PropertyName='Visibility' Value='Visible'/>"
    "</core:EventTriggerBehavior></i:Interaction.Behaviors></TextBlock>"
    "<StackPanel Orientation='Horizontal' Spacing='16'><Button Content='Open site' Command='{Binding TapCommand}' "
    "CommandParameter='site'/><Button Content='Not now' Command='{Binding CloseCommand}'/></StackPanel>"
    "</StackPanel></DataTemplate></ResourceDictionary>";

// Builds the answer for one active message. The title is inserted without escaping and buttons
// must already be a JSON array, so neither may break the surrounding JSON.
std::string MessageAnswer(int id, const std::string& title, const std::string& buttons) {
  return R"({"ActiveMessages":[{"Id":)" + std::to_string(id) + R"(,"Title":")" + title + R"(","Content":"Text","Buttons":)" +
         buttons + R"(,"CacheSettings":{"IsNeedCache":true},"ShowSettings":{"Type":0},)" +
         R"("DelaySettings":{"DelayType":0,"Argument":"60"}}],"DeletedMessages":[],"MessageVersion":1})";
}

// Keys are compared with the whole request path, so the trailing slash matters. The message titles
// and the teaser title are the texts the test waits for on the screen, and teaser Id 7 returns as
// the name of the cached template file.
std::map<std::string, std::string> Answers() {
  return {
      {"/v1/GetAvailableServices/", "[0,1,2,3]"},
      {"/v1/GetUpdateMessages/", MessageAnswer(1, "Update available", R"([{"Title":"Update","Type":0},{"Title":"Cancel","Type":1}])")},
      {"/v1/GetRateMessages/", MessageAnswer(2, "Rate Tarvolin", R"([{"Title":"Rate","Type":2},{"Title":"Later","Type":4}])")},
      {"/v1/GetSystemMessages/", MessageAnswer(3, "Maintenance notice", R"([{"Title":"Later","Type":4}])")},
      {"/v1/GetTeasers/",
       R"({"ActiveTeasers":[{"Teaser":{"Id":7,"Title":"Try Brimlet Notes","Content":"Free this week.",)"
       R"("ActionSettings":{"SITE":{"Action":2,"Argument":"https://example.org/notes"}},)"
       R"("TeaserActionResults":{"TapActionResult":1,"CloseActionResult":0},"CacheSettings":{"IsNeedCache":true},)"
       R"("ShowSettings":{"Type":0},"DelaySettings":{"DelayType":0,"Argument":"600"}},"Xaml":")" +
           std::string(kTeaserTemplate) + R"("}],"DeletedTeasers":[],"TeaserVersion":3})"},
  };
}

// Gives each test a loopback server with prepared answers and a settings file that points the
// program at it. The test starts the real binary through Run, and then judges it by its screen,
// its files and the requests the server received.
class PromotionEndToEndTest : public ::testing::Test {
 protected:
  PromotionEndToEndTest() {
    home = TestHome() / "home";
    fs::create_directories(home);
    auto answer = [this](const httplib::Request& request, httplib::Response& response) {
      // Checked before the lookup, so once refuse is set every /v1/ request handled here gets 503,
      // including paths that have an answer.
      if (refuse) {
        response.status = 503;
        return;
      }
      // A path without a prepared answer, such as the teaser registration, gets no body and is
      // still counted by RequestsTo.
      auto found = answers.find(request.path);
      if (found != answers.end()) response.set_content(found->second, "application/json");
    };
    server.Server().Get(R"(/v1/.*)", answer);
    server.Server().Post(R"(/v1/.*)", answer);
    // The handlers are registered before the start, and the settings are written after it because
    // they need the port the server listens on.
    server.Start();
    WriteFile(TestHome() / "Settings" / "settings.json",
              R"({"format":1,"values":{"PromotionServerDomain":{"type":"String","value":"localhost:)" +
                  std::to_string(server.Port()) + R"("}}})");
  }
  PtyApp::Options Run(std::vector<std::string> arguments = {}) const { return {std::move(arguments), 24, 80, home, {}}; }
  // Counts exact path matches; each comparison adds 0 or 1.
  std::size_t RequestsTo(const std::string& path) const {
    std::size_t count = 0;
    for (const auto& request : server.Requests()) count += request.path == path;
    return count;
  }
  /// Answers each message box with Escape, whichever comes first; the titles it saw.
  static std::vector<std::string> DismissBoxes(PtyApp& app, std::vector<std::string> titles) {
    // The titles parameter is a copy that shrinks as boxes are answered, so the caller can pass
    // the same list again on the next start.
    std::vector<std::string> seen;
    while (!titles.empty()) {
      std::string shown;
      // Waits until at least one remaining title is visible. If several are, the last in the list
      // is taken. When the wait fails, the loop ends and the shorter result fails the caller's
      // count of 3.
      if (!app.WaitUntil([&](const TerminalScreen& screen) {
            for (const auto& title : titles)
              if (screen.Contains(title)) shown = title;
            return !shown.empty();
          }))
        break;
      seen.push_back(shown);
      // Removing the title keeps a box from being counted twice.
      std::erase(titles, shown);
      app.Send("\x1b");
      // The box must be gone before the next Escape is sent, or that key could reach the box
      // already answered.
      if (!app.WaitForScreenWithout(shown)) break;
    }
    return seen;
  }

  fs::path home;
  std::map<std::string, std::string> answers = Answers();
  // Atomic because the test sets it while the server's threads may be reading it.
  std::atomic<bool> refuse{false};
  // Declared last and so destroyed first, while the answers and refuse that its handler reaches
  // through this still exist.
  LoopbackHttpServer server;
};

// Three starts share one test home, so what the first leaves on disk feeds the second. The first
// fills the caches from the server, the second has to show the same things while every request is
// refused, and the third opens a file and must stay silent. The order of these blocks cannot
// change.
TEST_F(PromotionEndToEndTest, BoxesAndATeaserAppearAreAnsweredByKeysAndTheNextStartRunsFromTheCaches) {
  const std::vector<std::string> titles{"Update available", "Rate Tarvolin", "Maintenance notice"};
  {
    PtyApp app(TARVOLIN_APP_BINARY, Run());
    ASSERT_TRUE(app.Started());
    // The boxes may come in any order, but all three must be answered before the teaser is looked
    // for.
    EXPECT_EQ(DismissBoxes(app, titles).size(), 3u) << app.Screen().Text();
    ASSERT_TRUE(app.WaitForScreen("Try Brimlet Notes")) << app.Screen().Text();
    EXPECT_TRUE(app.WaitForScreen("Shown by a trigger")) << app.Screen().Text();
    // Tab has to reach the button inside the template, which shows that the downloaded layout
    // takes part in keyboard focus.
    EXPECT_TRUE(app.MoveFocusTo(keys::Tab, "Open site")) << app.Screen().Text();
    app.Send("\x1b");  // dismissed: nothing stored, it comes again
    ASSERT_TRUE(app.WaitForScreenWithout("Try Brimlet Notes")) << app.Screen().Text();
    // With the teaser gone the start page must be in view before the quit key is sent.
    ASSERT_TRUE(app.WaitForScreen("What would you like to do?")) << app.Screen().Text();
    app.Send(keys::CtrlQ);
    EXPECT_EQ(app.Finish(), 0);
  }
  // These counts are the baseline for the second start.
  EXPECT_EQ(RequestsTo("/v1/GetAvailableServices/"), 1u);
  EXPECT_EQ(RequestsTo("/v1/RegisterUserTeaserCache/"), 1u);
  EXPECT_TRUE(fs::exists(TestHome() / "LocalState" / "Teasers" / "7.tml"));

  // The next start, the server refusing: the boxes and the teaser (with its kept template) come from
  // the caches.
  refuse = true;
  {
    // Same home and settings as before; only the server's behaviour has changed.
    PtyApp app(TARVOLIN_APP_BINARY, Run());
    ASSERT_TRUE(app.Started());
    EXPECT_EQ(DismissBoxes(app, titles).size(), 3u) << app.Screen().Text();
    ASSERT_TRUE(app.WaitForScreen("Try Brimlet Notes")) << app.Screen().Text();
    app.Send("\x1b");
    ASSERT_TRUE(app.WaitForScreenWithout("Try Brimlet Notes")) << app.Screen().Text();
    app.Send(keys::CtrlQ);
    EXPECT_EQ(app.Finish(), 0);
  }
  // The second start did ask, and its refused request counts too: one from each start makes 2.
  EXPECT_EQ(RequestsTo("/v1/GetAvailableServices/"), 2u);
  // Still 1, the registration made during the first start.
  EXPECT_EQ(RequestsTo("/v1/RegisterUserTeaserCache/"), 1u) << "nothing registered from the caches";

  // A file opened with the application sends nothing.
  auto before = server.RequestCount();
  WriteFile(TestHome() / "notes.txt", "notes");
  {
    PtyApp app(TARVOLIN_APP_BINARY, Run({(TestHome() / "notes.txt").string()}));
    ASSERT_TRUE(app.Started());
    // Waiting for the page makes sure the program really opened the file; quitting earlier could
    // make the silence below meaningless.
    ASSERT_TRUE(app.WaitForScreen("Output folder")) << app.Screen().Text();  // the packing page
    app.Send(keys::CtrlQ);
    app.Finish();
  }
  // Compared after the program has been told to quit and Finish has returned, and over the total
  // of requests, so a call to any path would show.
  EXPECT_EQ(server.RequestCount(), before);
}

}  // namespace
}  // namespace tarvolin::testing
