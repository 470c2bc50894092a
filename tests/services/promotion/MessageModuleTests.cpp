// The rate, update and system message modules against a real loopback promotion server: what they ask
// for, when each message shows (at once, after a delay, on a page, every so many launches), what each
// button does now and on later starts, and that a bad or silent server never holds the UI thread. The
// message boxes are answered by the test, time is a manual clock, and the pages are a stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/cache/CacheProvider.h"
#include "foundation/files/FileSystemProvider.h"
#include "foundation/storage/StorageProvider.h"
#include "foundation/threading/SynchronizationContextProvider.h"
#include "platform/appmodel/Application.h"
#include "platform/storage/AppDataPaths.h"
#include "platform/system/StoreLinks.h"
#include "services/promotion/MessageModules.h"
#include "services/promotion/MessageStateProvider.h"
#include "services/promotion/requests/Constants.h"
#include "tests/services/promotion/PromotionTestSupport.h"
#include "tests/support/AsyncTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/system/RecordingLauncher.h"
#include "tests/support/workflow/RecordingMessageBoxProvider.h"

using namespace tarvolin;
using namespace tarvolin::services::promotion;
using namespace std::chrono_literals;
namespace support = tarvolin::testing;
namespace fs = std::filesystem;
using workflow::NavigationSource;

namespace {

/// One message as the server writes it.
struct Msg {
  // Msg(5) on its own is a cached message that shows at once with the buttons Later and Cancel.
  // The setters below change one part each and return the same object, so a message can be built
  // inside a list.
  explicit Msg(int messageId) : id(messageId) {}
  // An uncached message keeps no state file, so presses and launch counts leave nothing for the
  // next start.
  Msg& Uncached() {
    cached = false;
    return *this;
  }
  // Type 0 shows at once, 1 after the argument in seconds, 2 when the page named by the argument
  // opens, and 3 on each start whose count reaches the argument.
  Msg& Show(int type, std::string argument = {}) {
    show = type;
    showArgument = std::move(argument);
    return *this;
  }
  // The text goes into the answer as it is and must be a JSON array. The button types used in
  // these tests are 0 Update, 1 Cancel, 2 Rate, 3 Close and 4 Later.
  Msg& Buttons(std::string json) {
    buttons = std::move(json);
    return *this;
  }
  // What Later means for this message: DelayType 0 waits the argument in seconds, DelayType 1
  // waits that many starts.
  Msg& Delay(std::string json) {
    delay = std::move(json);
    return *this;
  }

  int id;
  bool cached = true;
  int show = 0;
  std::string showArgument;
  std::string buttons = R"([{"Title":"Later","Type":4},{"Title":"Cancel","Type":1}])";
  /// The "DelaySettings" member's JSON, or none.
  std::string delay;

  // The id goes into the texts too, so Msg(5) shows "Title 5" and "Text 5", and the tests can tell
  // boxes apart by title. Nothing is escaped: a quote in showArgument would break the JSON.
  std::string Json() const {
    std::string json = "{\"Id\":" + std::to_string(id) + ",\"Title\":\"Title " + std::to_string(id) +
                       "\",\"Content\":\"Text " + std::to_string(id) + "\",\"Buttons\":" + buttons +
                       ",\"CacheSettings\":{\"IsNeedCache\":" + (cached ? "true" : "false") +
                       "},\"ShowSettings\":{\"Type\":" + std::to_string(show) + ",\"Argument\":\"" + showArgument + "\"}";
    // Without a delay the member is left out altogether, not sent as null.
    if (!delay.empty()) json += ",\"DelaySettings\":" + delay;
    return json + "}";
  }
};

// Builds the whole answer body. AnswerJson({}, {5}, 11) gives
// {"ActiveMessages":[],"DeletedMessages":[{"Id":5}],"MessageVersion":11}.
std::string AnswerJson(const std::vector<Msg>& active, const std::vector<int>& deleted = {}, int version = 7) {
  std::string json = "{\"ActiveMessages\":[";
  for (std::size_t i = 0; i < active.size(); ++i) json += (i ? "," : "") + active[i].Json();
  json += "],\"DeletedMessages\":[";
  // The std::string around the literal is needed: without it the comma and the text after it would
  // be two character pointers, which can't be added.
  for (std::size_t i = 0; i < deleted.size(); ++i) json += (i ? "," : "") + std::string("{\"Id\":") + std::to_string(deleted[i]) + "}";
  return json + "],\"MessageVersion\":" + std::to_string(version) + "}";
}

// The constants have no leading slash, but the request path Reply compares with these has one.
const std::string kRatePath = std::string("/") + Constants::LinkGetRateService;
const std::string kUpdatePath = std::string("/") + Constants::LinkGetUpdateService;
const std::string kSystemPath = std::string("/") + Constants::LinkGetSystemService;
const std::string kRegisterPath = std::string("/") + Constants::LinkRegisterUserCache;
const std::string kVotePath = std::string("/") + Constants::LinkRegisterVote;

/// One started module with what it reported.
template <typename Module>
struct ModuleRun {
  std::shared_ptr<Module> module;
  // The counter and the list are shared so that the module's event handlers can keep their own
  // references; they stay valid however the run is returned or copied, and even if the module
  // raises an event after the run is gone.
  std::shared_ptr<int> finished = std::make_shared<int>(0);
  std::shared_ptr<std::vector<PromotionEventType>> actions = std::make_shared<std::vector<PromotionEventType>>();
};

// The test's own thread plays the UI thread: work posted to ui.dispatcher runs only while a helper
// pumps it, and timers move only through Advance. The server answers on threads of its own, which
// is why the answers are guarded by a mutex and the counters it touches are atomic.
class MessageModuleTest : public support::PromotionTestBase {
 protected:
  MessageModuleTest() {
    Settings().Insert("DeviceId", platform::Guid::Parse("0f8fad5b-d9cb-469f-a165-70867728950e"));
    using foundation::LifetimeMode;
    auto& factory = foundation::Factory::CommonFactory();
    factory.Bind<foundation::files::IFileSystemProvider, foundation::files::FileSystemProvider>(LifetimeMode::Singleton);
    factory.Bind<foundation::storage::IStorageProvider, foundation::storage::StorageProvider>(LifetimeMode::Singleton);
    factory.Bind<workflow::IMessageBoxProvider, support::RecordingMessageBoxProvider>(LifetimeMode::Singleton);
    factory.Bind<workflow::IApplicationNavigationProvider, support::StandInNavigation>(LifetimeMode::Singleton);
    // The bindings are singletons, so these are the same objects the modules get from the factory,
    // and the test can answer boxes and change pages through them.
    boxes = std::static_pointer_cast<support::RecordingMessageBoxProvider>(factory.GetInstance<workflow::IMessageBoxProvider>());
    // A box stays open until the test presses a button or dismisses it, so several can be open at
    // once.
    boxes->HoldOpen();
    pages = std::static_pointer_cast<support::StandInNavigation>(factory.GetInstance<workflow::IApplicationNavigationProvider>());
    // The cache and the context below belong to the process, not to the fixture, and would
    // otherwise carry over from the test before.
    foundation::cache::CacheProvider::Instance().ClearMemoryCache();
    foundation::SynchronizationContextProvider::ResetForTests();
    foundation::SynchronizationContextProvider::Initialize();
    // Counts exits in place of ending the process. The handler captures this, so the destructor
    // has to take it away again.
    platform::appmodel::Application::SetExitHandler([this] { ++exits; });

    // Both routes go to Reply and are in place before the server starts.
    server.Server().Get(R"(/v1/.*)", [this](const httplib::Request& request, httplib::Response& response) { Reply(request, response); });
    server.Server().Post(R"(/v1/.*)", [this](const httplib::Request& request, httplib::Response& response) { Reply(request, response); });
    server.Start();
    // The port is known only once the server has started, so the address is stored last.
    Settings().Insert(Constants::ServerDomainSettingKey, "localhost:" + std::to_string(server.Port()));
  }
  ~MessageModuleTest() override {
    // Boxes still open are closed, so nothing waits on this test's UI thread.
    while (boxes->Dismiss()) {
    }
    // Lets the modules react to the boxes closed above while the fixture's members still exist.
    ui.dispatcher->RunPending();
    platform::appmodel::Application::SetExitHandler(nullptr);
    foundation::SynchronizationContextProvider::ResetForTests();
    // Releases a request still held in Reply. The server is the last member and so the first to be
    // destroyed, and a waiting handler could keep it from stopping.
    gate.Open();
  }

  /// What the server answers on `path` from now on, as it is.
  void Serve(const std::string& path, int status, std::string body) {
    std::lock_guard lock(mutex);
    // Version -1 marks a fixed answer: Reply then never swaps it for a delta, whatever has been
    // registered.
    answers[path] = {status, std::move(body), -1};
  }
  /// Messages at `version`, answered as the promotion server does: in full until a client registered
  /// that version (or when it asks for everything), then as a delta with nothing new.
  void Publish(const std::string& path, const std::vector<Msg>& active, const std::vector<int>& deleted = {}, int version = 7) {
    std::lock_guard lock(mutex);
    answers[path] = {200, AnswerJson(active, deleted, version), version};
  }
  // Runs on the server's threads, for the message requests as well as for the registration and
  // vote posts.
  void Reply(const httplib::Request& request, httplib::Response& response) {
    // Counted before the wait, so a test can see that a request has arrived while its answer is
    // still held back.
    ++entered;
    // Waits before taking the lock; with the lock held, one silent request would also block Serve,
    // Publish and the other requests.
    if (silent) gate.Wait();
    std::lock_guard lock(mutex);
    // Remembers the version even when no answer is set for this path, in which case the lookup
    // below leaves the response at httplib's default.
    if (request.path == kRegisterPath) registered = std::stoi(request.get_header_value("X-Message-Version"));
    auto found = answers.find(request.path);
    if (found == answers.end()) return;
    const auto& [status, body, version] = found->second;
    response.status = status;
    // One registered version counts for all kinds. With 7 registered, a path published at 7
    // answers with an empty delta, while one published at 8 is still sent in full. A request with
    // "X-Result-Type: all" gets everything regardless.
    auto sent = version >= 0 && registered >= version && request.get_header_value("X-Result-Type") != "all"
                    ? AnswerJson({}, {}, version)
                    : body;
    // An empty body is sent without a content type, which is how the tests get an empty 2xx.
    if (!sent.empty()) response.set_content(sent, "application/json");
  }
  // Gives copies, so the result doesn't change when more requests arrive later.
  std::vector<support::RecordedRequest> RequestsTo(const std::string& path) const {
    std::vector<support::RecordedRequest> found;
    for (auto& request : server.Requests())
      if (request.path == path) found.push_back(request);
    return found;
  }

  /// Starts a fresh module, as a new run of the application would (the cache is read from its file
  /// again), and waits until every message has done its part of the start.
  template <typename Module>
  ModuleRun<Module> Start() {
    foundation::cache::CacheProvider::Instance().ClearMemoryCache();
    ModuleRun<Module> run{std::make_shared<Module>()};
    // The handlers capture these copies and not the local run, which is gone once this method has
    // returned.
    auto finished = run.finished;
    auto actions = run.actions;
    // Both handlers are added before the start, because a module with nothing to show raises
    // Finished during StartAsync.
    run.module->Finished().Add([finished](const std::any&, const platform::EventArgs&) { ++*finished; });
    run.module->OnActionOccurred().Add(
        [actions](const std::any&, const IPromotionEventArgs& e) { actions->push_back(e.EventType()); });
    auto starting = run.module->StartAsync();
    // Pumps the UI thread while waiting, since the start needs it. Timers, page visits and boxes
    // may still be outstanding when this returns; Settled and BoxesShown wait for those.
    ui.dispatcher->RunUntil(starting, std::chrono::seconds(20));
    return run;
  }
  /// Pumps the UI thread until `done` holds (false when the watchdog ran out).
  bool PumpUntil(const std::function<bool()>& done) {
    // The watchdog uses real time. The manual clock stands still unless a test advances it and
    // would never reach a deadline.
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
      ui.dispatcher->RunPending();
      if (done()) return true;
      // Results of file and network work arrive from other threads, so the loop waits briefly for
      // them and doesn't spin.
      ui.dispatcher->WaitForWork(std::chrono::milliseconds(5));
    }
    // One last look, in case the condition came true during the final wait.
    return done();
  }
  template <typename Module>
  bool Settled(const ModuleRun<Module>& run) {
    // The task is polled while pumping. Blocking on it here would stop the very thread the
    // messages may need to settle.
    auto settled = run.module->MessagesSettledAsync();
    return PumpUntil([&] { return settled.IsCompleted(); });
  }
  bool BoxesShown(std::size_t count) {
    // Boxes are counted from the beginning of the test, closed ones included. The wait ends at
    // count or more, and the comparison afterwards fails if there were too many.
    return PumpUntil([&] { return boxes->ShownBoxes().size() >= count; }) && boxes->ShownBoxes().size() == count;
  }
  // Open boxes are answered in the order they came, so the name must be a button of the oldest
  // one. The pump afterwards lets the module react to the answer before the test goes on.
  bool Press(const std::string& name) {
    bool pressed = boxes->Press(name);
    ui.dispatcher->RunPending();
    return pressed;
  }
  void Advance(std::chrono::nanoseconds span) { ui.Advance(span); }

  // Looks the state up through a message that carries only id, kind and the cached flag, without
  // which no state would be kept. It waits without pumping, so it can be called between any two
  // steps of a test.
  static models::MessageState StateOf(models::MessageType type, int id) {
    models::MessageResponse message;
    message.Id = id;
    message.Type = type;
    message.CacheSettings = models::CacheSettings{true};
    return MessageStateProvider::GetMessageStateAsync(message).Get();
  }
  static fs::path StateFile(const std::string& relative) { return platform::storage::AppDataPaths::LocalFolder() / relative; }
  /// Waits until the stored state of message `id` satisfies `holds`.
  bool StateBecomes(models::MessageType type, int id, const std::function<bool(const models::MessageState&)>& holds) {
    // A press returns before its state has to be on disk, so the state is read again and again
    // until it fits.
    return PumpUntil([&] { return holds(StateOf(type, id)); });
  }

  // Declared first, so it is destroyed last, after the members whose work runs on this thread.
  support::UiThreadScope ui;
  support::Gate gate;
  std::atomic<bool> silent{false};
  std::mutex mutex;
  // For each path the status, the body and the version, with -1 for a fixed answer.
  std::map<std::string, std::tuple<int, std::string, int>> answers;
  // Lower than any published version, so the first answer on a path is sent in full.
  int registered = -1;
  std::atomic<int> entered{0};
  std::shared_ptr<support::RecordingMessageBoxProvider> boxes;
  std::shared_ptr<support::StandInNavigation> pages;
  std::atomic<int> exits{0};
  // Last: it stops before what its handlers use goes.
  support::LoopbackHttpServer server;
};

}  // namespace

TEST_F(MessageModuleTest, TheFirstRunAsksForEverythingAndOnlyAFreshAnswerIsRegistered) {
  // The flag is static and decides whether the module asks with "X-Result-Type: all"; it is
  // switched off below for the later starts.
  support::PromotionApplicationInfo::FirstRun = true;
  Publish(kSystemPath, {Msg(5)}, {}, 42);
  auto first = Start<SystemMessageModule>();
  ASSERT_EQ(RequestsTo(kSystemPath).size(), 1u);
  EXPECT_EQ(RequestsTo(kSystemPath)[0].Header("X-Result-Type"), "all");
  auto registered = RequestsTo(kRegisterPath);
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_EQ(registered[0].method, "POST");
  // The version registered is the one from the answer's "MessageVersion".
  EXPECT_EQ(registered[0].Header("X-Message-Version"), "42");
  ASSERT_TRUE(BoxesShown(1));
  EXPECT_EQ(boxes->ShownBoxes()[0].Title, "Title 5");
  EXPECT_EQ(boxes->ShownBoxes()[0].Message, "Text 5");
  EXPECT_EQ(boxes->ShownBoxes()[0].Buttons, (std::vector<std::string>{"Later", "Cancel"}));

  // Later runs: no header; a refusing server, garbage and an empty 2xx all serve the kept message
  // and register nothing.
  support::PromotionApplicationInfo::FirstRun = false;
  struct Case {
    const char* name;
    int status;
    std::string body;
  };
  const Case cases[] = {{"refused", 403, ""}, {"garbage", 200, "<html>busy</html>"}, {"empty 2xx", 200, ""}, {"204", 204, ""}};
  // Begins at 1 because the box of the first start is in the count too.
  std::size_t shown = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Dismissing a box stores no choice, so the kept message is due again at the next start.
    boxes->Dismiss();
    Serve(kSystemPath, c.status, c.body);
    auto again = Start<SystemMessageModule>();
    EXPECT_EQ(RequestsTo(kSystemPath).back().Header("X-Result-Type"), "");
    ASSERT_TRUE(BoxesShown(++shown));
    EXPECT_EQ(boxes->ShownBoxes().back().Title, "Title 5");
    // Still the one registration from the first start.
    EXPECT_EQ(RequestsTo(kRegisterPath).size(), 1u);
  }
  EXPECT_EQ(UnhandledCount(), 0u);
}

TEST_F(MessageModuleTest, AnEmpty2xxKeepsEveryStoredChoiceAndAnEmptyCacheFinishesAtOnce) {
  // Postponed by Later, then the server sends nothing new: the postponement stays.
  Publish(kRatePath, {Msg(5).Delay(R"({"DelayType":1,"Argument":"2"})")});
  auto first = Start<RateMessageModule>();
  ASSERT_TRUE(BoxesShown(1));
  ASSERT_TRUE(Press("Later"));
  ASSERT_TRUE(StateBecomes(models::MessageType::Rate, 5, [](auto& s) { return s.IsNeedShowLater; }));
  Serve(kRatePath, 200, "");
  auto second = Start<RateMessageModule>();
  ASSERT_TRUE(Settled(second));
  auto state = StateOf(models::MessageType::Rate, 5);
  EXPECT_TRUE(state.IsNeedShowLater);
  // The delay is two starts. This one is the first of them, so it is counted and no box is due
  // yet.
  EXPECT_EQ(state.LaunchedCount, 1);
  EXPECT_EQ(RequestsTo(kRegisterPath).size(), 1u) << "only the first answer was fresh";

  // Nothing kept at all (another kind's cache), offline or with an empty answer: Finished at once.
  for (int status : {200, 500}) {
    Serve(kUpdatePath, status, "");
    auto empty = Start<UpdateMessageModule>();
    // Checked without further pumping: Finished has to have come by the time the start is over.
    EXPECT_EQ(*empty.finished, 1) << status;
  }
}

TEST_F(MessageModuleTest, EachShowRuleShowsItsMessageAtItsTime) {
  // Uncached messages start without reading a file, so every timer runs once the start is over.
  Publish(kSystemPath, {Msg(1).Uncached().Show(0), Msg(2).Uncached().Show(1, "2.5"),
                Msg(3).Uncached().Show(1, "abc"),
                Msg(4).Uncached().Show(1, "-1"),
                Msg(5).Uncached().Show(1, "1e308"),
                Msg(6).Uncached().Show(1, "90000"),
                Msg(7).Uncached().Show(2, "UnpackingPage"),
                // The same Id waiting for a page again: left out, the first one stays.
                Msg(7).Uncached().Show(2, "UnpackingPage"),
                Msg(8).Uncached().Show(2, "MainPage")});
  // The page is opened before the start, so message 8 finds its page already there and needs no
  // further visit.
  pages->Navigate(NavigationSource::MainPage);
  auto run = Start<SystemMessageModule>();
  // Instant, and the page that is open now.
  ASSERT_TRUE(BoxesShown(2));
  // Both are due at once, so the titles are sorted and their order isn't tested.
  std::vector<std::string> titles{boxes->ShownBoxes()[0].Title, boxes->ShownBoxes()[1].Title};
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(titles, (std::vector<std::string>{"Title 1", "Title 8"}));
  Advance(2400ms);
  EXPECT_EQ(boxes->ShownBoxes().size(), 2u);
  // 2400 ms and 100 ms make the 2.5 s of message 2; a tenth of a second earlier the count was
  // still two.
  Advance(100ms);
  ASSERT_TRUE(BoxesShown(3));
  EXPECT_EQ(boxes->ShownBoxes()[2].Title, "Title 2");
  // Not numbers, negative, endless or over a day: never.
  Advance(25h);
  // 25 hours are exactly the 90000 s of message 6, so a timer set for it would have fired by now.
  EXPECT_EQ(boxes->ShownBoxes().size(), 3u);

  // The page message: on each visit of its page, until a button other than Close is pressed.
  EXPECT_EQ(pages->Navigated().HandlerCount(), 1u);
  pages->Navigate(NavigationSource::PackingPage);
  pages->Navigate(NavigationSource::UnpackingPage);
  ASSERT_TRUE(BoxesShown(4));
  EXPECT_EQ(boxes->ShownBoxes()[3].Title, "Title 7");
  // The first box of message 7 is still open, yet leaving the page and coming back counts as a new
  // visit. Passing MainPage must not bring message 8 back, or the count would be six.
  pages->Navigate(NavigationSource::MainPage);
  pages->Navigate(NavigationSource::UnpackingPage);
  ASSERT_TRUE(BoxesShown(5));
  // Answer the boxes in the order they came; the last one (the second visit) with Later.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(Press("Cancel"));
  ASSERT_TRUE(Press("Later"));
  EXPECT_EQ(pages->Navigated().HandlerCount(), 0u) << "the page is still watched after an answer";
  pages->Navigate(NavigationSource::MainPage);
  pages->Navigate(NavigationSource::UnpackingPage);
  ui.dispatcher->RunPending();
  EXPECT_EQ(boxes->ShownBoxes().size(), 5u);
  // Messages 3 to 6, which never come due, don't hold Finished back.
  EXPECT_EQ(*run.finished, 1);
  EXPECT_EQ(UnhandledCount(), 0u);
}

TEST_F(MessageModuleTest, ALaunchCounterMessageShowsOnEveryThirdStart) {
  // Message 4 would be due on each start, but an uncached message has no count to reach, so its
  // box never comes.
  Publish(kSystemPath, {Msg(3).Show(3, "3"), Msg(4).Uncached().Show(3, "1")});
  std::vector<int> shownAt;
  for (int start = 1; start <= 6; ++start) {
    SCOPED_TRACE(start);
    auto before = boxes->ShownBoxes().size();
    auto run = Start<SystemMessageModule>();
    ASSERT_TRUE(Settled(run));
    if (start % 3 == 0) {
      ASSERT_TRUE(BoxesShown(before + 1));
      EXPECT_EQ(boxes->ShownBoxes().back().Title, "Title 3");
      shownAt.push_back(start);
      // Closed without a button, so that no choice ends the message and the next round of three
      // can begin.
      boxes->Dismiss();
    } else {
      // Gives a box that was posted wrongly the chance to appear before the count is compared.
      ui.dispatcher->RunPending();
      EXPECT_EQ(boxes->ShownBoxes().size(), before);
      // The count starts over after showing: it is 1 and 2 at starts 1 and 2, and again at starts
      // 4 and 5.
      EXPECT_EQ(StateOf(models::MessageType::System, 3).LaunchedCount, start % 3);
    }
  }
  EXPECT_EQ(shownAt, (std::vector<int>{3, 6}));
  EXPECT_EQ(StateOf(models::MessageType::System, 3).LaunchedCount, 0);
  EXPECT_FALSE(fs::exists(StateFile("Messages/System/4.mst"))) << "an uncached message keeps no count";
}

TEST_F(MessageModuleTest, CancelAndLaterAreKeptAcrossStartsAndEscChangesNothing) {
  Publish(kSystemPath, {Msg(1), Msg(2).Delay(R"({"DelayType":0,"Argument":"60"})"),
                Msg(3).Delay(R"({"DelayType":1,"Argument":"2"})"), Msg(4)});
  auto first = Start<SystemMessageModule>();
  ASSERT_TRUE(BoxesShown(4));
  std::map<std::string, std::string> press{{"Title 1", "Cancel"}, {"Title 2", "Later"}, {"Title 3", "Later"}};
  // The boxes may come in any order, so the answer is picked by title. Press takes the oldest open
  // box, which is the one at index i.
  for (std::size_t i = 0; i < 4; ++i) {
    auto title = boxes->ShownBoxes()[i].Title;
    if (title == "Title 4") ASSERT_TRUE(boxes->Dismiss());
    else ASSERT_TRUE(Press(press[title]));
  }
  ASSERT_TRUE(StateBecomes(models::MessageType::System, 1, [](auto& s) { return s.IsCancelled; }));
  ASSERT_TRUE(StateBecomes(models::MessageType::System, 3, [](auto& s) { return s.IsNeedShowLater; }));
  ASSERT_TRUE(StateBecomes(models::MessageType::System, 2, [](auto& s) { return s.IsNeedShowLater; }));
  auto later = StateOf(models::MessageType::System, 2);
  // Exact equality is possible because the manual clock hasn't moved since the press.
  EXPECT_EQ(later.LaterDate, platform::DateTime::FromUtc(ui.clock->UtcNow()));
  auto dismissed = StateOf(models::MessageType::System, 4);
  EXPECT_FALSE(dismissed.IsCancelled || dismissed.IsNeedShowLater) << "Esc stored something";
  EXPECT_EQ(*first.finished, 0) << "a box closed with Esc keeps the module from finishing";
  // Later with a delay of 60 s shows the message again in this run.
  Advance(59s);
  EXPECT_EQ(boxes->ShownBoxes().size(), 4u);
  // 59 s and 1 s make the 60 s of the delay, counted from the press on Later.
  Advance(1s);
  ASSERT_TRUE(BoxesShown(5));
  EXPECT_EQ(boxes->ShownBoxes()[4].Title, "Title 2");
  boxes->Dismiss();

  // Second start: 1 cancelled; 4 (Esc) as new; 2 after 60 s, its postponement over; 3 counts one launch.
  auto second = Start<SystemMessageModule>();
  ASSERT_TRUE(BoxesShown(6));
  EXPECT_EQ(boxes->ShownBoxes()[5].Title, "Title 4");
  boxes->Dismiss();
  ASSERT_TRUE(Settled(second));
  EXPECT_FALSE(StateOf(models::MessageType::System, 2).IsNeedShowLater);
  // The first of the two starts message 3 has to wait.
  EXPECT_EQ(StateOf(models::MessageType::System, 3).LaunchedCount, 1);
  Advance(60s);
  ASSERT_TRUE(BoxesShown(7));
  EXPECT_EQ(boxes->ShownBoxes()[6].Title, "Title 2");
  boxes->Dismiss();

  // Third start: 3 comes back on its second counted launch; 2 and 4 show at once as before Later.
  auto third = Start<SystemMessageModule>();
  ASSERT_TRUE(BoxesShown(10));
  std::vector<std::string> titles;
  // Seven boxes were shown before this start, so index 7 is its first one.
  for (std::size_t i = 7; i < boxes->ShownBoxes().size(); ++i) titles.push_back(boxes->ShownBoxes()[i].Title);
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(titles, (std::vector<std::string>{"Title 2", "Title 3", "Title 4"}));
  // The postponement is taken back when the message comes due again; otherwise it would go on
  // counting starts.
  EXPECT_FALSE(StateOf(models::MessageType::System, 3).IsNeedShowLater);
  EXPECT_TRUE(StateOf(models::MessageType::System, 1).IsCancelled);
  EXPECT_EQ(UnhandledCount(), 0u);
}

TEST_F(MessageModuleTest, FinishedComesOnceWhenTheLastBoxIsAnsweredAndActionsAreReported) {
  Publish(kSystemPath, {Msg(1).Uncached().Buttons(R"([{"Title":"Update","Type":0},{"Title":"Cancel","Type":1}])"),
                Msg(2).Uncached()});
  // Records what would be launched, so that the absence of a launch can be checked at the end.
  support::RecordingLauncher launcher;
  auto run = Start<SystemMessageModule>();
  ASSERT_TRUE(BoxesShown(2));
  // Either box may have come first, and the press has to name a button of the oldest one.
  bool firstIsUpdate = boxes->ShownBoxes()[0].Title == "Title 1";
  ASSERT_TRUE(Press(firstIsUpdate ? "Update" : "Cancel"));
  // The other box is still open.
  EXPECT_EQ(*run.finished, 0);
  ASSERT_TRUE(Press(firstIsUpdate ? "Cancel" : "Update"));
  ASSERT_TRUE(PumpUntil([&] { return *run.finished > 0; }));
  // Finish from elsewhere afterwards raises nothing more in this start.
  run.module->Finish();
  EXPECT_EQ(*run.finished, 1);
  std::vector<PromotionEventType> actions = *run.actions;
  // The reports follow the order of the boxes, so they are sorted; the expected list is in the
  // enum's order.
  std::sort(actions.begin(), actions.end());
  EXPECT_EQ(actions, (std::vector<PromotionEventType>{PromotionEventType::Update, PromotionEventType::Cancel}));
  EXPECT_TRUE(launcher.Uris().empty()) << "the system module has no update operation";
}

// One message goes through four starts, and only the last may end it. The first three leave it
// unanswered in its state, so its box comes back each time.
TEST_F(MessageModuleTest, RateIsDoneForGoodOnlyOnceTheStoreOpenedAndTheVoteWasAccepted) {
  const std::string rate = R"([{"Title":"Rate","Type":2},{"Title":"Cancel","Type":1}])";
  // Published once: the first start registers the version, so the later starts get an empty delta
  // and show the message from the cache.
  Publish(kRatePath, {Msg(5).Buttons(rate)});
  support::RecordingLauncher launcher;
  const std::string web = "https://store.example.org/apps/";

  struct Case {
    const char* name;
    bool storeAddress;
    bool launcherAccepts;
    int voteStatus;
    bool doneForGood;
  };
  const Case cases[] = {
      {"no \"StoreWebAddress\": the link is not launched", false, true, 200, false},
      {"the launcher refuses", true, false, 200, false},
      {"the vote is refused", true, true, 500, false},
      {"opened and accepted", true, true, 200, true},
  };
  std::size_t shown = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.storeAddress) Settings().Insert(platform::system::StoreLinks::StoreWebAddressSettingKey, web);
    else Settings().Remove(platform::system::StoreLinks::StoreWebAddressSettingKey);
    launcher.SetResult(c.launcherAccepts);
    Serve(kVotePath, c.voteStatus, "");
    // Taken before the start, since the recorded requests add up over all the cases.
    auto votes = RequestsTo(kVotePath).size();
    auto run = Start<RateMessageModule>();
    ASSERT_TRUE(BoxesShown(++shown));
    ASSERT_TRUE(Press("Rate"));
    ASSERT_TRUE(PumpUntil([&] { return *run.finished > 0; }));
    // Read directly after Finished, so the state has to be stored by the time the event is raised.
    // The cancelled flag also stands for "rated".
    EXPECT_EQ(StateOf(models::MessageType::Rate, 5).IsCancelled, c.doneForGood);
    // A vote is sent only after the launcher has accepted the link. A vote the server refuses is
    // still counted as sent.
    EXPECT_EQ(RequestsTo(kVotePath).size(), votes + (c.storeAddress && c.launcherAccepts ? 1u : 0u));
    EXPECT_EQ(*run.actions, (std::vector<PromotionEventType>{PromotionEventType::Rate}));
  }
  EXPECT_EQ(launcher.Uris().back(), platform::system::StoreLinks::ToWebAddress(RateMessageModule::ReviewLink(), web));
  // Three launches for four cases: without a store address nothing is launched, while the refused
  // launch is recorded like the accepted ones.
  EXPECT_EQ(launcher.Uris().size(), 3u);
  // Done for good: the next start shows nothing; "isRated" set elsewhere: nothing is even asked.
  auto after = Start<RateMessageModule>();
  ASSERT_TRUE(Settled(after));
  EXPECT_EQ(boxes->ShownBoxes().size(), shown);
  Settings().Insert(RateMessageModule::IsRatedByOldRateProvider, true);
  auto requests = RequestsTo(kRatePath).size();
  auto skipped = Start<RateMessageModule>();
  EXPECT_EQ(*skipped.finished, 1);
  // Started again (a service the server names twice): Finished again, once.
  auto again = skipped.module->StartAsync();
  ui.dispatcher->RunUntil(again);
  // The same module object is started a second time, so its counter goes on from 1.
  EXPECT_EQ(*skipped.finished, 2);
  EXPECT_EQ(RequestsTo(kRatePath).size(), requests);
  EXPECT_EQ(UnhandledCount(), 0u);
}

TEST_F(MessageModuleTest, UpdateOpensTheProductPageAndChangesNothingElse) {
  Publish(kUpdatePath, {Msg(5).Buttons(R"([{"Title":"Update","Type":0}])")});
  Settings().Insert(platform::system::StoreLinks::StoreWebAddressSettingKey, "https://store.example.org/");
  support::RecordingLauncher launcher;
  // Pressing Update stores no choice, so the second start shows the same message again.
  for (int start = 1; start <= 2; ++start) {
    auto run = Start<UpdateMessageModule>();
    ASSERT_TRUE(BoxesShown(static_cast<std::size_t>(start)));
    ASSERT_TRUE(Press("Update"));
    // Waits for the launch itself, which may come after the press has returned.
    ASSERT_TRUE(PumpUntil([&] { return launcher.Uris().size() == static_cast<std::size_t>(start); }));
    EXPECT_EQ(*run.finished, 1);
  }
  EXPECT_EQ(launcher.Uris()[0], platform::system::StoreLinks::ToWebAddress(UpdateMessageModule::ProductLink()));
  EXPECT_FALSE(StateOf(models::MessageType::Update, 5).IsCancelled);
}

TEST_F(MessageModuleTest, CloseEndsTheApplicationThroughItsExit) {
  Publish(kSystemPath, {Msg(1).Uncached().Buttons(R"([{"Title":"Close","Type":3}])")});
  auto run = Start<SystemMessageModule>();
  ASSERT_TRUE(BoxesShown(1));
  ASSERT_TRUE(Press("Close"));
  // The exit handler set by the fixture only counts, and the pump inside Press is enough for it to
  // have been called.
  EXPECT_EQ(exits.load(), 1);
  EXPECT_EQ(*run.finished, 1);
  EXPECT_EQ(*run.actions, (std::vector<PromotionEventType>{PromotionEventType::Close}));
}

TEST_F(MessageModuleTest, AChangedMessageLosesOnlyItsOwnKindsStateFile) {
  // The server keeps one registered version per device: the update messages are a version ahead.
  Publish(kRatePath, {Msg(5)}, {}, 7);
  // With both kinds at 7, the rate module's registration would turn the update answer into an
  // empty delta and its box would never show. At 8 it is sent in full.
  Publish(kUpdatePath, {Msg(5)}, {}, 8);
  auto rate = Start<RateMessageModule>();
  auto update = Start<UpdateMessageModule>();
  ASSERT_TRUE(BoxesShown(2));
  // Both boxes have a Later button, so the two presses answer them in whatever order they came.
  ASSERT_TRUE(Press("Later"));
  ASSERT_TRUE(Press("Later"));
  ASSERT_TRUE(StateBecomes(models::MessageType::Rate, 5, [](auto& s) { return s.IsNeedShowLater; }));
  ASSERT_TRUE(StateBecomes(models::MessageType::Update, 5, [](auto& s) { return s.IsNeedShowLater; }));
  ASSERT_TRUE(fs::exists(StateFile("Messages/Rate/5.mst")));
  ASSERT_TRUE(fs::exists(StateFile("Messages/Update/5.mst")));

  // The update message 5 changes: its own file goes, the rate message 5 keeps its own.
  Publish(kUpdatePath, {Msg(5).Show(2, "AboutPage")}, {}, 10);
  // Version 10 is above the registered one, so the changed message is sent in full. It now waits
  // for a page that isn't opened here, so no new box comes up.
  auto changed = Start<UpdateMessageModule>();
  ASSERT_TRUE(Settled(changed));
  EXPECT_FALSE(StateOf(models::MessageType::Update, 5).IsNeedShowLater) << "the changed message starts anew";
  EXPECT_TRUE(StateOf(models::MessageType::Rate, 5).IsNeedShowLater);
  // A withdrawn update message loses its file, the rate one keeps its own.
  Publish(kUpdatePath, {}, {5}, 11);
  auto withdrawn = Start<UpdateMessageModule>();
  // The withdrawn message was the only one of its kind, so nothing is left to wait for.
  EXPECT_EQ(*withdrawn.finished, 1);
  EXPECT_FALSE(fs::exists(StateFile("Messages/Update/5.mst")));
  EXPECT_TRUE(fs::exists(StateFile("Messages/Rate/5.mst")));
}

TEST_F(MessageModuleTest, AnUnreadableStateFailsOnlyItsMessage) {
  Publish(kSystemPath, {Msg(1), Msg(2)});
  // JSON cut off in the middle of "true", written before the start so that it is there when
  // message 1 looks for its state.
  support::WriteFile(StateFile("Messages/System/1.mst"), "{\"IsCancelled\":tr");
  auto run = Start<SystemMessageModule>();
  ASSERT_TRUE(BoxesShown(1));
  EXPECT_EQ(boxes->ShownBoxes()[0].Title, "Title 2");
  // The failure is reported once as unhandled, while message 2 has shown as usual.
  ASSERT_TRUE(PumpUntil([&] { return UnhandledCount() == 1; }));
}

TEST_F(MessageModuleTest, ACancelRacingALaunchCountKeepsBoth) {
  // The count is written before the box shows, so a Cancel pressed at once is never overwritten.
  Publish(kSystemPath, {Msg(9).Show(3, "1")});
  for (int start = 1; start <= 2; ++start) {
    auto run = Start<SystemMessageModule>();
    if (start == 1) {
      ASSERT_TRUE(BoxesShown(1));
      ASSERT_TRUE(Press("Cancel"));
      ASSERT_TRUE(StateBecomes(models::MessageType::System, 9, [](auto& s) { return s.IsCancelled; }));
    } else {
      ASSERT_TRUE(Settled(run));
      EXPECT_EQ(boxes->ShownBoxes().size(), 1u);
    }
  }
  auto state = StateOf(models::MessageType::System, 9);
  EXPECT_TRUE(state.IsCancelled);
  // Reaching the count set it back to 0, and that is still in the file together with the Cancel:
  // neither write lost the other.
  EXPECT_EQ(state.LaunchedCount, 0);
}

TEST_F(MessageModuleTest, ASilentServerNeverHoldsTheUiThread) {
  Publish(kSystemPath, {Msg(1).Uncached()});
  // Set before the start, so that the module's request is the one held at the gate.
  silent = true;
  auto module = std::make_shared<SystemMessageModule>();
  // Started by hand because Start pumps until the start is over, which can't happen while the
  // server is silent.
  auto starting = module->StartAsync();
  // Once the request has reached the server, the module is really waiting for an answer.
  ASSERT_TRUE(PumpUntil([&] { return entered > 0; }));
  bool ran = false;
  // This can run only if the UI thread isn't blocked by the outstanding request.
  ui.dispatcher->Post([&ran] { ran = true; });
  ui.dispatcher->RunPending();
  EXPECT_TRUE(ran);
  EXPECT_FALSE(starting.IsCompleted());
  // Lets the held answer go, after which the start completes and its message shows as usual.
  gate.Open();
  ui.dispatcher->RunUntil(starting, std::chrono::seconds(20));
  EXPECT_TRUE(BoxesShown(1));
}
