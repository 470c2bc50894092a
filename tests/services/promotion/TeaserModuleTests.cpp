// The teaser module against a loopback promotion server, with the real display queue, taps on the
// teaser's own buttons and the manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>

#include "foundation/cache/CacheProvider.h"
#include "foundation/files/FileSystemProvider.h"
#include "foundation/storage/StorageProvider.h"
#include "foundation/threading/SynchronizationContextProvider.h"
#include "platform/core/Guid.h"
#include "platform/storage/AppDataPaths.h"
#include "platform/ui/Button.h"
#include "platform/ui/Grid.h"
#include "platform/ui/UserControl.h"
#include "services/promotion/display/TeaserLimits.h"
#include "services/promotion/display/TeaserService.h"
#include "services/promotion/requests/Constants.h"
#include "services/promotion/teasers/TeaserFiles.h"
#include "services/promotion/teasers/TeaserModule.h"
#include "tests/services/promotion/PromotionTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/UiTestSupport.h"
#include "tests/support/system/RecordingLauncher.h"
#include "ui/controls/VisualTreeHelperExtensions.h"
#include "workflow/navigation/IApplicationNavigationProvider.h"

namespace tarvolin::services::promotion::teasers {
namespace {

using namespace std::chrono_literals;
using workflow::NavigationSource;

/// A template in single quotes (it travels inside JSON): "Go" taps with key "open", "Plain" taps
/// without a key, "Close" closes.
constexpr const char* kTemplate =
    "<ResourceDictionary xmlns='http://schemas.microsoft.com/winfx/2006/xaml/presentation' "
    "xmlns:x='http://schemas.microsoft.com/winfx/2006/xaml'><DataTemplate x:Key='TeaserTemplate'><StackPanel>"
    "<TextBlock Text='{Binding Title}'/><Button Content='Go' Command='{Binding TapCommand}' CommandParameter='open'/>"
    "<Button Content='Plain' Command='{Binding TapCommand}'/><Button Content='Close' Command='{Binding CloseCommand}'/>"
    "</StackPanel></DataTemplate></ResourceDictionary>";

/// One teaser as the server writes it.
struct Spec {
  explicit Spec(int teaserId) : id(teaserId) {}
  // Returns the Spec itself, so that a teaser can be described in one expression inside a list, as
  // in Spec(5).Show(3, "0").
  Spec& Show(int type, std::string argument) {
    showType = type;
    showArgument = std::move(argument);
    return *this;
  }
  Spec& Tap(std::string json) {
    actions = std::move(json);
    return *this;
  }
  int id;
  int showType = 0;
  std::string showArgument;
  // The key is in capitals while the template's button passes "open", so each "Go" tap also relies
  // on the lookup ignoring letter case.
  std::string actions = R"({"OPEN":{"Action":0}})";
  int tapResult = 1;    // Cancel
  int closeResult = 0;  // Later
  std::string delay = R"({"DelayType":0,"Argument":"30"})";
  bool cache = true;
  bool withTemplate = true;
  std::string title;  // "Teaser <id>" when empty
  std::string xaml = kTemplate;
};

// Values are put in as they are, without escaping. Title, argument and template must therefore
// contain no double quotes or backslashes, which is why the template uses single quotes, while
// `actions` and `delay` must be complete JSON objects.
std::string TeaserJson(const Spec& s) {
  return R"({"Teaser":{"Id":)" + std::to_string(s.id) + R"(,"Title":")" + (s.title.empty() ? "Teaser " + std::to_string(s.id) : s.title) +
         R"(","ActionSettings":)" + s.actions + R"(,"TeaserActionResults":{"TapActionResult":)" +
         std::to_string(s.tapResult) + R"(,"CloseActionResult":)" + std::to_string(s.closeResult) +
         R"(},"CacheSettings":{"IsNeedCache":)" + (s.cache ? "true" : "false") + R"(},"ShowSettings":{"Type":)" +
         std::to_string(s.showType) + R"(,"Argument":")" + s.showArgument + R"("},"DelaySettings":)" + s.delay + "}" +
         (s.withTemplate ? R"(,"Xaml":")" + s.xaml + "\"" : std::string()) + "}";
}

std::string AnswerJson(const std::vector<Spec>& active, int version = 5) {
  std::string json = R"({"ActiveTeasers":[)";
  for (std::size_t i = 0; i < active.size(); ++i) json += (i ? "," : "") + TeaserJson(active[i]);
  return json + R"(],"DeletedTeasers":[],"TeaserVersion":)" + std::to_string(version) + "}";
}

const std::string kTeasersPath = std::string("/") + Constants::LinkGetTeasersService;
const std::string kRegisterPath = std::string("/") + Constants::LinkRegisterUserTeaserCache;

// Each test runs the module for real: answers come from the loopback server, state and templates
// go to files, and teasers appear through the static TeaserService. Calling Start again within a
// test plays the next run of the application over the same files.
class TeaserModuleTest : public testing::PromotionTestBase {
 protected:
  TeaserModuleTest() {
    Settings().Insert("DeviceId", platform::Guid::Parse("0f8fad5b-d9cb-469f-a165-70867728950e"));
    using foundation::LifetimeMode;
    auto& factory = foundation::Factory::CommonFactory();
    factory.Bind<foundation::files::IFileSystemProvider, foundation::files::FileSystemProvider>(LifetimeMode::Singleton);
    factory.Bind<foundation::storage::IStorageProvider, foundation::storage::StorageProvider>(LifetimeMode::Singleton);
    factory.Bind<workflow::IApplicationNavigationProvider, testing::StandInNavigation>(LifetimeMode::Singleton);
    // Bound as a singleton, so this is the same object the module gets from the factory, and
    // navigating here is what the module sees.
    pages = std::static_pointer_cast<testing::StandInNavigation>(factory.GetInstance<workflow::IApplicationNavigationProvider>());
    pages->Unmapped = {NavigationSource::AboutPage};
    pages->Navigate(NavigationSource::MainPage);
    foundation::cache::CacheProvider::Instance().ClearMemoryCache();
    // The provider's context is shared by the whole process, so one left by an earlier test is
    // dropped before a new one is set up.
    foundation::SynchronizationContextProvider::ResetForTests();
    foundation::SynchronizationContextProvider::Initialize();
    // The window's content as the shell has it: a control around a panel.
    auto root = std::make_shared<platform::ui::UserControl>();
    root->SetContent(std::make_shared<platform::ui::Grid>());
    ui.window->SetContent(root);
    ui.Pump();

    server.Server().Get(R"(/v1/.*)", [this](const httplib::Request& request, httplib::Response& response) { Reply(request, response); });
    server.Server().Post(R"(/v1/.*)", [this](const httplib::Request& request, httplib::Response& response) { Reply(request, response); });
    server.Start();
    // Comes after Start because the port is known only once the server listens.
    Settings().Insert(Constants::ServerDomainSettingKey, "localhost:" + std::to_string(server.Port()));
  }
  ~TeaserModuleTest() override {
    while (auto shown = display::TeaserService::DisplayingTeaserControl()) {
      shown->Hide();
      ui.Pump();
    }
    foundation::SynchronizationContextProvider::ResetForTests();
  }

  // The lock is needed because the server calls Reply on its own threads. Serving a path again
  // replaces its answer, which is how a test changes the server between two runs.
  void Serve(const std::string& path, int status, std::string body) {
    std::lock_guard lock(mutex);
    answers[path] = {status, std::move(body)};
  }
  void Reply(const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(mutex);
    // A path without an answer leaves the response untouched. Tests that do not care about the
    // registration request simply set nothing for it.
    auto found = answers.find(request.path);
    if (found == answers.end()) return;
    response.status = found->second.first;
    if (!found->second.second.empty()) response.set_content(found->second.second, "application/json");
  }
  // Covers the whole test and not just the latest Start, so an unchanged count after a second
  // Start means that no new request was made.
  std::vector<testing::RecordedRequest> RequestsTo(const std::string& path) const {
    std::vector<testing::RecordedRequest> found;
    for (auto& request : server.Requests())
      if (request.path == path) found.push_back(request);
    return found;
  }

  /// A fresh module, as a new run of the application has (the caches are read from their files again).
  void Start() {
    foundation::cache::CacheProvider::Instance().ClearMemoryCache();
    module = std::make_shared<TeaserModule>();
    // The lambdas hold their own shared pointers and not `this`. An event that the previous module
    // raises late goes to the old counter and list, while `finished` and `actions` already belong
    // to the new run.
    auto counter = finished = std::make_shared<int>(0);
    auto seen = actions = std::make_shared<std::vector<PromotionEventType>>();
    // Attached before StartAsync, because the module can finish while it is still starting, as it
    // does without an answer or a cache.
    module->Finished().Add([counter](const std::any&, const platform::EventArgs&) { ++*counter; });
    module->OnActionOccurred().Add([seen](const std::any&, const IPromotionEventArgs& e) { seen->push_back(e.EventType()); });
    auto starting = module->StartAsync();
    ui.dispatcher->RunUntil(starting, std::chrono::seconds(20));
  }
  // The deadline goes by the real clock, as server and file work take real time; the test's manual
  // clock moves only through ui.Advance. The condition is checked once more after the deadline.
  bool PumpUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
      ui.dispatcher->RunPending();
      if (done()) return true;
      ui.dispatcher->WaitForWork(std::chrono::milliseconds(5));
    }
    return done();
  }
  /// Pumps until a teaser is on screen; its title, or "(none)".
  std::string WaitForTeaser() {
    PumpUntil([] { return display::TeaserService::DisplayingTeaserControl() != nullptr; });
    auto shown = display::TeaserService::DisplayingTeaserControl();
    return shown ? shown->Title() : std::string("(none)");
  }
  /// No teaser comes within a few rounds of work.
  bool StaysEmpty() {
    // Twenty rounds of at most 5 ms waiting make about a tenth of a second of real time. The
    // manual clock stands still meanwhile, so a teaser put off by 30 seconds cannot become due
    // here.
    for (int i = 0; i < 20; ++i) {
      ui.dispatcher->RunPending();
      ui.dispatcher->WaitForWork(std::chrono::milliseconds(5));
    }
    return display::TeaserService::DisplayingTeaserControl() == nullptr;
  }
  // Returns void because ASSERT_NE and FAIL require it. The pump after the click lets the showing
  // end and the queue move on, but the state may be saved later, so tests wait for it with
  // StateBecomes.
  void Press(const std::string& content) {
    auto shown = display::TeaserService::DisplayingTeaserControl();
    ASSERT_NE(shown, nullptr);
    for (auto& button : ui::VisualTreeHelperExtensions::GetDescendantsOfType<platform::ui::Button>(shown->SharedFromThis()).ToVector()) {
      auto text = button->Content();
      if (std::any_cast<std::string>(&text) && std::any_cast<std::string>(text) == content) {
        button->PerformClick();
        ui.Pump();
        return;
      }
    }
    FAIL() << "no button " << content;
  }
  // Reads the stored state afresh on each call, with a bare teaser that carries just the Id and
  // the caching flag.
  static models::TeaserState StateOf(int id) {
    models::Teaser teaser;
    teaser.Id = id;
    teaser.CacheSettings = models::CacheSettings{true};
    return TeaserStateProvider::GetTeaserStateAsync(teaser).Get();
  }
  bool StateBecomes(int id, const std::function<bool(const models::TeaserState&)>& holds) {
    return PumpUntil([&] { return holds(StateOf(id)); });
  }

  testing::UiTestScope ui{platform::ui::Size{80, 24}};
  testing::RecordingLauncher launcher;
  std::mutex mutex;
  std::map<std::string, std::pair<int, std::string>> answers;
  std::shared_ptr<testing::StandInNavigation> pages;
  std::shared_ptr<TeaserModule> module;
  std::shared_ptr<int> finished;
  std::shared_ptr<std::vector<PromotionEventType>> actions;
  // Last: it stops before what its handlers use goes.
  testing::LoopbackHttpServer server;
};

TEST_F(TeaserModuleTest, ATapRunsTheKeysActionStoresTheResultAndTheCancelledTeaserStaysOff) {
  Serve(kTeasersPath, 200, AnswerJson({Spec(1).Tap(R"({"OPEN":{"Action":2,"Argument":"https://example.org/app"}})")}));
  Serve(kRegisterPath, 200, "");
  Start();
  EXPECT_EQ(WaitForTeaser(), "Teaser 1");
  ASSERT_EQ(RequestsTo(kRegisterPath).size(), 1u);
  EXPECT_EQ(RequestsTo(kRegisterPath)[0].Header("X-Teaser-Version"), "5");
  EXPECT_TRUE(RequestsTo(kTeasersPath)[0].Header("X-Result-Type").empty()) << "not the first run";
  Press("Go");  // key "open" finds "OPEN"
  // The default tap result is Cancel, so the tap both runs the action and turns the teaser off for
  // good. With no other teaser left, the module then finishes.
  EXPECT_TRUE(StateBecomes(1, [](auto& s) { return s.IsCancelled; }));
  EXPECT_TRUE(PumpUntil([&] { return *finished == 1; }));
  EXPECT_EQ(launcher.Uris(), (std::vector<std::string>{"https://example.org/app"}));
  ASSERT_FALSE(actions->empty());
  EXPECT_EQ(actions->front(), PromotionEventType::TeaserOpening);
  EXPECT_EQ(std::count(actions->begin(), actions->end(), PromotionEventType::NavigationToUrl), 1);
  EXPECT_TRUE(std::filesystem::exists(platform::storage::AppDataPaths::LocalFolder() / "Teasers/1.tml"));

  // The next run, the server refusing: the cached teaser stays off for a new module over the same files.
  Serve(kTeasersPath, 500, "");
  Start();
  EXPECT_TRUE(StaysEmpty());
  EXPECT_EQ(RequestsTo(kRegisterPath).size(), 1u) << "no registration for a cached answer";
}

TEST_F(TeaserModuleTest, ATeaserBeyondTheLimitsIsNeitherShownNorCountedAsShown) {
  // Put off before and due again at this start by its launch count; its template holds one element
  // more than is shown.
  Spec crowded(8);
  crowded.delay = R"({"DelayType":1,"Argument":"1"})";
  std::string borders;
  // The template already has 7 elements: dictionary, DataTemplate, StackPanel, TextBlock and three
  // Buttons. Counting from 7 up to and including the limit adds limit - 6 Borders and ends one
  // over: a limit of 10 would give 4 Borders and 11 elements.
  for (std::size_t i = 7; i <= display::TeaserLimits::MaxElements; ++i) borders += "<Border/>";
  crowded.xaml.insert(crowded.xaml.find("</StackPanel>"), borders);
  models::Teaser record;
  record.Id = 8;
  record.CacheSettings = models::CacheSettings{true};
  models::TeaserState putOff;
  putOff.IsNeedShowLater = true;
  putOff.LaunchedCount = 4;
  // Saved before Start, so that the new module finds teaser 8 already put off.
  TeaserStateProvider::SaveTeaserStateAsync(record, putOff).Get();
  Spec longTitle(9);
  longTitle.title = std::string(display::TeaserLimits::MaxTitleLength + 1, 'T');
  Serve(kTeasersPath, 200, AnswerJson({crowded, longTitle, Spec(10)}));
  Start();
  EXPECT_EQ(WaitForTeaser(), "Teaser 10") << "the others do not hold it up";
  Press("Close");
  EXPECT_TRUE(StaysEmpty());
  EXPECT_EQ(std::count(actions->begin(), actions->end(), PromotionEventType::TeaserOpening), 1);
  auto state = StateOf(8);
  EXPECT_TRUE(state.IsNeedShowLater) << "still put off";
  EXPECT_EQ(state.LaunchedCount, 4) << "this start not counted";
}

TEST_F(TeaserModuleTest, AWithdrawnOrChangedTeaserLosesItsStateAndTemplateFiles) {
  namespace fs = std::filesystem;
  auto folder = platform::storage::AppDataPaths::LocalFolder() / "Teasers";
  Serve(kTeasersPath, 200, AnswerJson({Spec(7), Spec(8)}));
  Start();
  // Both are tapped off (tap result Cancel): each has its state and its template.
  for (int shown = 0; shown < 2; ++shown) {
    auto title = WaitForTeaser();
    ASSERT_TRUE(title == "Teaser 7" || title == "Teaser 8") << title;
    Press("Go");
    // "Teaser " takes 7 characters, so the rest is the Id: "Teaser 8" gives 8. Reading it from the
    // title is needed because either teaser may come first.
    EXPECT_TRUE(StateBecomes(std::stoi(title.substr(7)), [](auto& s) { return s.IsCancelled; }));
  }
  for (const char* name : {"7.tst", "7.tml", "8.tst", "8.tml"}) EXPECT_TRUE(fs::exists(folder / name)) << name;

  // The next run: teaser 7 comes back changed, teaser 8 is withdrawn.
  Serve(kTeasersPath, 200,
        R"({"ActiveTeasers":[)" + TeaserJson(Spec(7)) + R"(],"DeletedTeasers":[)" + TeaserJson(Spec(8)) +
            R"(],"TeaserVersion":6})");
  // Teaser 7 is sent with the same content as before. Being listed as active in a fresh answer is
  // enough to count as changed and to clear its stored state.
  Start();
  EXPECT_EQ(WaitForTeaser(), "Teaser 7") << "the changed teaser starts afresh: the old cancel is gone";
  EXPECT_FALSE(StateOf(7).IsCancelled);
  EXPECT_TRUE(fs::exists(folder / "7.tml")) << "its new template";
  EXPECT_FALSE(fs::exists(folder / "8.tst"));
  EXPECT_FALSE(fs::exists(folder / "8.tml"));
}

TEST_F(TeaserModuleTest, AddressesOpenOnlyByTheAddressRuleAndPagesOnlyWhenTheyExist) {
  struct Case {
    const char* name;
    std::string action;
    std::vector<std::string> launched;
    std::optional<NavigationSource> page;
    bool resultApplied;
    std::size_t errors;
  };
  // An address with a scheme that is not opened, or a page that is unknown or not mapped, does
  // nothing, yet the tap result still applies and the teaser is cancelled. An address that is not
  // absolute raises an error and an unknown action is ignored; both leave the state alone. Page
  // names must match in letter case. The script row uses the delimiter j because its text contains
  // the characters that would end a plain raw string.
  const Case cases[] = {
      {"a web address", R"({"Action":2,"Argument":"http://example.org/x"})", {"http://example.org/x"}, std::nullopt, true, 0},
      {"a file", R"({"Action":2,"Argument":"file:///etc/passwd"})", {}, std::nullopt, true, 0},
      {"a script", R"j({"Action":2,"Argument":"javascript:alert(1)"})j", {}, std::nullopt, true, 0},
      {"not absolute", R"({"Action":2,"Argument":"example.org"})", {}, std::nullopt, false, 1},
      {"a page", R"({"Action":3,"Argument":"PackingPage"})", {}, NavigationSource::PackingPage, true, 0},
      {"an unknown page", R"({"Action":3,"Argument":"packingpage"})", {}, std::nullopt, true, 0},
      {"a page not mapped", R"({"Action":3,"Argument":"AboutPage"})", {}, std::nullopt, true, 0},
      {"an unknown action", R"({"Action":9})", {}, std::nullopt, false, 0},
  };
  // Each case gets its own Id, 11 to 18, so that the state stored for one teaser cannot affect the
  // next.
  int id = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ++id;
    // Launched addresses and errors add up over the whole loop, so each case compares just what
    // came after these two readings.
    auto before = launcher.Uris().size();
    auto errors = UnhandledCount();
    pages->Navigate(NavigationSource::MainPage);
    // Each case alone: the teasers of the cases before are forgotten.
    foundation::cache::CacheProvider::Instance().WriteIntoCache("TeaserCache", TeaserList{}).Get();
    Serve(kTeasersPath, 200, AnswerJson({Spec(id).Tap(R"({"OPEN":)" + c.action + "}")}));
    Start();
    ASSERT_EQ(WaitForTeaser(), "Teaser " + std::to_string(id));
    Press("Go");
    // The error is reported after the click has returned, so the case waits for it before the
    // counts are compared.
    if (c.errors > 0) PumpUntil([&] { return UnhandledCount() > errors; });
    if (c.resultApplied) {
      EXPECT_TRUE(StateBecomes(id, [](auto& s) { return s.IsCancelled; }));
    } else {
      EXPECT_TRUE(StaysEmpty());
      EXPECT_FALSE(StateOf(id).IsCancelled);
    }
    EXPECT_EQ(UnhandledCount() - errors, c.errors);
    auto uris = launcher.Uris();
    EXPECT_EQ(std::vector<std::string>(uris.begin() + static_cast<std::ptrdiff_t>(before), uris.end()), c.launched);
    EXPECT_EQ(pages->CurrentSource(), c.page.value_or(NavigationSource::MainPage));
  }
}

TEST_F(TeaserModuleTest, ATapWithoutAnActionOnlyClosesAndEscapeStoresNothing) {
  Serve(kTeasersPath, 200, AnswerJson({Spec(1), Spec(2)}));
  Start();
  // The teasers start side by side: whichever is ready first shows first, the other after it.
  auto first = WaitForTeaser();
  ASSERT_TRUE(first == "Teaser 1" || first == "Teaser 2") << first;
  Press("Plain");  // no key and no "DEFAULT"
  EXPECT_EQ(WaitForTeaser(), first == "Teaser 1" ? "Teaser 2" : "Teaser 1") << "two instant teasers: one after the other";
  ui.window->RaiseKeyPress(platform::ui::VirtualKey::Escape);
  EXPECT_TRUE(StaysEmpty());
  for (int id : {1, 2}) {
    auto state = StateOf(id);
    EXPECT_FALSE(state.IsCancelled || state.IsNeedShowLater) << id;
  }
  // Neither teaser was cancelled or put off, so both are still open and the module is not done.
  EXPECT_EQ(*finished, 0);
}

TEST_F(TeaserModuleTest, LaterWithATimeDelayComesBackAfterItsSecondsInThisRunAndTheNext) {
  Serve(kTeasersPath, 200, AnswerJson({Spec(3)}));
  Start();
  EXPECT_EQ(WaitForTeaser(), "Teaser 3");
  Press("Close");  // close result Later, delay Time 30
  EXPECT_TRUE(StateBecomes(3, [](auto& s) { return s.IsNeedShowLater; }));
  EXPECT_TRUE(StaysEmpty());
  // At 29 of 30 seconds nothing may come; the next single second makes the teaser due exactly.
  ui.Advance(29s);
  EXPECT_TRUE(StaysEmpty());
  ui.Advance(1s);
  EXPECT_EQ(WaitForTeaser(), "Teaser 3");
  // Hide runs no action, so the stored wish to show it later remains and the next start waits
  // another 30 seconds.
  display::TeaserService::DisplayingTeaserControl()->Hide();

  // The next start: shown 30 seconds after it, then back to its show rule.
  Serve(kTeasersPath, 500, "");
  Start();
  EXPECT_TRUE(StaysEmpty());
  // The mark is already cleared while the teaser is still waiting, before it has been shown again.
  EXPECT_TRUE(StateBecomes(3, [](auto& s) { return !s.IsNeedShowLater; }));
  ui.Advance(30s);
  EXPECT_EQ(WaitForTeaser(), "Teaser 3");
}

TEST_F(TeaserModuleTest, APageTeaserWaitsForItsPageAndCountsFollowTheirRules) {
  // Show type 2 ties teaser 4 to a page, type 3 goes by the number of launches. A count of 0 is
  // never reached, although launches are still counted for teaser 5; teaser 6 is due at its second
  // launch, so the first run takes it to 1 of 2.
  Serve(kTeasersPath, 200,
        AnswerJson({Spec(4).Show(2, "PackingPage"), Spec(5).Show(3, "0"), Spec(6).Show(3, "2")}));
  Start();
  EXPECT_TRUE(StaysEmpty()) << "not on the page; a count of 0 shows nothing; 1 of 2 launches";
  EXPECT_TRUE(StateBecomes(5, [](auto& s) { return s.LaunchedCount == 1; })) << "the raised count is saved";
  EXPECT_TRUE(StateBecomes(6, [](auto& s) { return s.LaunchedCount == 1; }));
  pages->Navigate(NavigationSource::PackingPage);
  EXPECT_EQ(WaitForTeaser(), "Teaser 4");
  display::TeaserService::DisplayingTeaserControl()->Hide();
  ui.Pump();
  // Leaving the page first makes the second navigation a new arrival, which brings the teaser up
  // again.
  pages->Navigate(NavigationSource::MainPage);
  pages->Navigate(NavigationSource::PackingPage);
  EXPECT_EQ(WaitForTeaser(), "Teaser 4") << "dismissed by key, the page watch stays";
  Press("Close");
  EXPECT_TRUE(StateBecomes(4, [](auto& s) { return s.IsNeedShowLater; }));

  Serve(kTeasersPath, 500, "");
  // Off the page again and with the clock standing still, teaser 4, put off by 30 seconds, cannot
  // get in the way: teaser 6 is the one to appear.
  pages->Navigate(NavigationSource::MainPage);
  Start();
  EXPECT_EQ(WaitForTeaser(), "Teaser 6") << "the second counted launch";
  // Being shown starts the count again from 0, so it takes another two launches to come back.
  EXPECT_TRUE(StateBecomes(6, [](auto& s) { return s.LaunchedCount == 0; }));
}

TEST_F(TeaserModuleTest, WithoutAnAnswerOrACacheTheModuleFinishesAtOnce) {
  Serve(kTeasersPath, 500, "");
  testing::PromotionApplicationInfo::FirstRun = true;
  Start();
  EXPECT_EQ(*finished, 1);
  EXPECT_EQ(RequestsTo(kTeasersPath).at(0).Header("X-Result-Type"), "all") << "the first run asks for everything";
  EXPECT_TRUE(RequestsTo(kRegisterPath).empty());
  Serve(kTeasersPath, 200, AnswerJson({}));
  Start();
  // Start makes a new counter, so 1 belongs to this run alone: an answer without teasers finishes
  // the module just as a failed request does.
  EXPECT_EQ(*finished, 1);
}

}  // namespace
}  // namespace tarvolin::services::promotion::teasers
