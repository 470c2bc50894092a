/*
 * Drives the push provider end to end against an HTTP server on the loopback address, with a
 * hand-moved clock, a hub that only takes notes and a launcher that only records. Tests write
 * server addresses and saved models into the application's local settings, and a provider built
 * afterwards picks them up from there. A server answer travels from the scripted status and body
 * through the provider into the saved model, the hub's call list and the return value, and the
 * tests compare all three. Channel source, device source and settings are process-wide, so the
 * fixture's destructor resets them between tests.
 */
#include "services/push/PushNotificationProvider.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/appmodel/DeviceFamily.h"
#include "platform/appmodel/Package.h"
#include "platform/core/Base64.h"
#include "platform/storage/ApplicationData.h"
#include "platform/storage/KnownFolders.h"
#include "platform/system/PushNotificationChannelManager.h"
#include "services/common/WindowsStoreSystemInformation.h"
#include "services/push/ApplicationSettings.h"
#include "tests/support/AsyncTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/system/RecordingLauncher.h"

namespace tarvolin {
namespace {

using namespace std::chrono_literals;
using services::push::ApplicationSettings;
using services::push::PushNotificationProvider;
using services::push::ResponseModel;
namespace async = platform::async;
namespace sys = platform::system;

// Passes the bytes on with an explicit length and no text conversion, so payloads that are not
// valid UTF-8 can be encoded for the launch cases too.
std::string Base64Of(const std::string& text) {
  return platform::Base64::Encode(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

/// A hub that records what it is asked.
struct RecordingHub : services::push::INotificationHub {
  async::Task<> RegisterNativeAsync(const std::string& channelUri, const std::vector<std::string>& tags) override {
    std::lock_guard lock(mutex);
    calls.push_back("register " + hubName + " " + channelUri);
    // The parameter hides the member of the same name, hence the explicit this. Only the tags of
    // the latest registration are kept.
    this->tags = tags;
    co_return;
  }
  async::Task<> DeleteRegistrationsAsync(const std::string& channelUri) override {
    // The lock covers the recording side only. Tests read the lists without it, which holds as
    // long as they first wait for the provider's task to finish.
    std::lock_guard lock(mutex);
    calls.push_back("delete " + hubName + " " + channelUri);
    co_return;
  }
  std::mutex mutex;
  std::string hubName;
  std::vector<std::string> calls;
  std::vector<std::string> tags;
};

class PushTest : public ::testing::Test {
 protected:
  PushTest() {
    server.Server().Get("/GetListenInfo", [this](const httplib::Request&, httplib::Response& response) {
      // The wait comes before the lock is taken, so a request held at the gate does not block
      // Answer, which needs the same mutex.
      if (silent) gate.Wait();
      std::lock_guard lock(answerMutex);
      response.status = status;
      response.set_content(body, "application/json");
    });
    // The reply to a redirect report carries nothing; the launch test looks at the request the
    // server recorded, not at this answer.
    server.Server().Get("/GetRedirectInfo/", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("", "text/plain");
    });
    server.Start();
    sys::PushNotificationChannelManager::SetChannelSource(
        []() -> async::Task<sys::PushNotificationChannel> { co_return sys::PushNotificationChannel{"channel://1"}; });
  }
  ~PushTest() override {
    sys::PushNotificationChannelManager::SetChannelSource(nullptr);
    services::common::WindowsStoreSystemInformation::SetDeviceSource(nullptr);
    platform::storage::ApplicationData::CloseAll();
  }

  void Answer(int code, std::string text) {
    std::lock_guard lock(answerMutex);
    status = code;
    body = std::move(text);
  }
  static void Set(const std::string& key, const std::string& value) {
    platform::storage::ApplicationData::Current()->LocalSettings()->Values().Insert(key, value);
  }
  void PointAtServer() { Set("PushServerAddress", "127.0.0.1:" + std::to_string(server.Port())); }
  // Gives nullopt when the key is absent and also when the stored value is not an object of the
  // expected form, as the settings test shows.
  static std::optional<ResponseModel> Saved() {
    return ApplicationSettings::ReadFromSettings<ResponseModel>("SavedResponseModel");
  }

  // Each call builds a new provider on the same clock and hub, so what carries over from one
  // provider to the next in a test is the stored settings and the fixture's own objects.
  PushNotificationProvider Provider() {
    PushNotificationProvider::Options options;
    options.clock = clock;
    options.hubFactory = [this](const std::string& hubName, const std::string&) {
      // Noting the requested name on the shared hub is what puts it into the recorded calls. The
      // factory's second argument is ignored, so these tests do not check it.
      hub->hubName = hubName;
      return hub;
    };
    return PushNotificationProvider(options);
  }

  std::shared_ptr<async::ManualClock> clock = std::make_shared<async::ManualClock>();
  std::shared_ptr<RecordingHub> hub = std::make_shared<RecordingHub>();
  std::atomic<bool> silent{false};
  testing::Gate gate;
  // Guards status and body, which the test thread writes through Answer while a server handler may
  // be reading them.
  std::mutex answerMutex;
  int status = 200;
  std::string body;
  // Declared last and so destroyed first, before the gate, the mutex and the answer fields that
  // its handlers reach through the captured fixture. Moving it up would let those go while the
  // server still exists.
  testing::LoopbackHttpServer server;
};

TEST_F(PushTest, TheRegistrationKeepsAGoodAnswerAndFallsBackToItWhenThereIsNone) {
  PointAtServer();
  const ResponseModel earlier{"Endpoint=sb://saved", "savedHub"};
  struct Case {
    const char* name;
    int status;
    std::string body;
    // Also tells whether the answer is stored: the checks below use the same flag to expect the
    // saved model to change.
    bool registers;        // without a saved model / with one
    bool registersSaved;
    const char* hubName;   // the hub registered with when there is no saved model
  };
  // Two kinds of refusal are kept apart. Garbage, an empty body, a 404 or an oversized body count
  // as no answer, so a saved model steps in. A well-formed answer with an empty hub name is an
  // answer: nothing registers, even with a saved model, yet that model stays stored.
  const Case cases[] = {
      {"usable", 200, R"({"ListenAccessString":"Endpoint=sb://x","HubName":"hub1","Other":1})", true, true, "hub1"},
      {"names in another case", 200, R"({"listenaccessstring":"Endpoint=sb://y","HUBNAME":"hub2"})", true, true, "hub2"},
      {"empty hub name", 200, R"({"ListenAccessString":"Endpoint=sb://x","HubName":""})", false, false, ""},
      {"garbage", 200, "<html>not json", false, true, ""},
      {"empty body", 200, "", false, true, ""},
      {"not found", 404, R"({"ListenAccessString":"a","HubName":"b"})", false, true, ""},
      {"a megabyte", 200, "{\"HubName\":\"" + std::string(1 << 20, 'h') + "\"}", false, true, ""},
  };
  for (const auto& c : cases) {
    for (bool withSaved : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (withSaved ? " (with a saved model)" : ""));
      // Writing nullopt removes the key, so the run without a saved model does not inherit what an
      // earlier case stored.
      ApplicationSettings::WriteToSettings<ResponseModel>("SavedResponseModel",
                                                          withSaved ? std::optional(earlier) : std::nullopt);
      hub->calls.clear();
      Answer(c.status, c.body);
      // The temporary provider lives to the end of the full expression, so it outlasts the
      // blocking Get.
      bool registered = Provider().InitializePushNotifications().Get();
      bool expected = withSaved ? c.registersSaved : c.registers;
      EXPECT_EQ(registered, expected);
      if (!expected) {
        EXPECT_TRUE(hub->calls.empty());
      } else {
        ASSERT_EQ(hub->calls.size(), 1u);
        std::string name = c.registers ? c.hubName : "savedHub";
        EXPECT_EQ(hub->calls[0], "register " + name + " channel://1");
        // No device source is installed here, so the version tag is missing and the device family
        // stands alone.
        EXPECT_EQ(hub->tags, std::vector<std::string>{"Desktop_10"});
      }
      // A fresh usable answer replaces the saved model; anything else leaves it as it was.
      if (c.registers)
        EXPECT_EQ(Saved()->HubName, c.hubName);
      else
        EXPECT_EQ(Saved(), withSaved ? std::optional(earlier) : std::nullopt);
    }
  }
  // The request names the application in its three headers.
  auto requests = server.Requests();
  // Stops the test here if nothing arrived, since back() on an empty list is undefined.
  ASSERT_FALSE(requests.empty());
  auto package = platform::appmodel::Package::Current();
  EXPECT_EQ(requests.back().Header("X-Application-Id"), package->Id().Name);
  EXPECT_EQ(requests.back().Header("X-Application-Name"), package->DisplayName());
  EXPECT_EQ(requests.back().Header("X-Publisher-Name"), package->PublisherDisplayName());
}

// The steps build on each other: the model stored while there was no channel is the one used later
// when the server cannot be reached, so their order matters.
TEST_F(PushTest, NothingIsSentWithoutAServerAndNothingRegistersWithoutAChannel) {
  // No address: false, and the server hears nothing.
  EXPECT_FALSE(Provider().InitializePushNotifications().Get());
  Set("PushServerAddress", "not a host/");
  EXPECT_FALSE(Provider().InitializePushNotifications().Get());
  EXPECT_EQ(server.RequestCount(), 0u);

  // This system's own channel manager has no push service: the answer is kept, nothing registers.
  PointAtServer();
  sys::PushNotificationChannelManager::SetChannelSource(nullptr);
  Answer(200, R"({"ListenAccessString":"Endpoint=sb://x","HubName":"hub1"})");
  EXPECT_FALSE(Provider().InitializePushNotifications().Get());
  // The model is stored although registration failed, so a missing channel does not cost the
  // answer already received.
  EXPECT_EQ(Saved()->HubName, "hub1");
  EXPECT_TRUE(hub->calls.empty());

  // A closed port: the saved model is used.
  sys::PushNotificationChannelManager::SetChannelSource(
      []() -> async::Task<sys::PushNotificationChannel> { co_return sys::PushNotificationChannel{"channel://2"}; });
  Set("PushServerAddress", "127.0.0.1:1");
  EXPECT_TRUE(Provider().InitializePushNotifications().Get());
  EXPECT_EQ(hub->calls, std::vector<std::string>{"register hub1 channel://2"});
  hub->calls.clear();
  // A new provider did not make the registration itself; it finds hub1 through the saved model and
  // deletes by the current channel.
  EXPECT_TRUE(Provider().UnregisterAsync().Get());
  EXPECT_EQ(hub->calls, std::vector<std::string>{"delete hub1 channel://2"});
}

TEST_F(PushTest, ASilentServerEndsTheRequestAtSixtySecondsOnTheClock) {
  PointAtServer();
  silent = true;
  auto provider = Provider();
  auto task = provider.InitializePushNotifications();
  // Waits until the request is inside the handler. Moving the clock earlier could run ahead of the
  // request it is meant to time out.
  ASSERT_TRUE(gate.WaitForEntered(1));
  clock->Advance(59s);
  EXPECT_FALSE(task.IsCompleted());
  // 59 s left the task pending; this second makes 60 and ends it. No real time has to pass.
  clock->Advance(1s);
  EXPECT_FALSE(task.Get());
  // Opened only after the result is in, so the false above comes from the clock and not from a
  // late answer. It also releases the handler thread before the server is destroyed.
  gate.Open();
  EXPECT_TRUE(hub->calls.empty());
}

TEST_F(PushTest, ATestDeviceAsksTheTestServerAndTagsItselfAsTest) {
  std::filesystem::create_directories(platform::storage::KnownFolders::MusicLibraryPath());
  // The temporary stream closes at the end of the statement, so the file exists before the device
  // check below runs.
  std::ofstream(platform::storage::KnownFolders::MusicLibraryPath() / "CnvZuvkh.ndu") << "";
  Set("PushServerAddress", "push.example");
  Set("PushTestServerAddress", "test.example");
  EXPECT_TRUE(services::push::DeviceChecker::CheckIsTestDeviceAsync().Get());
  // The test address gets port 27560 added, the ordinary one is used as it stands. That is why a
  // test address that already names a port, such as "test.example:99", gives no link at all.
  EXPECT_EQ(PushNotificationProvider::ServerLink(true, "/GetListenInfo"), "http://test.example:27560/GetListenInfo");
  EXPECT_EQ(PushNotificationProvider::ServerLink(false, "/GetRedirectInfo/"), "http://push.example/GetRedirectInfo/");
  Set("PushTestServerAddress", "test.example:99");
  EXPECT_EQ(PushNotificationProvider::ServerLink(true, "/GetListenInfo"), std::nullopt);

  services::common::WindowsStoreSystemInformation::SetDeviceSource([] {
    using Info = services::common::WindowsStoreSystemInformation;
    return std::vector<Info::DeviceProperties>{
        {{Info::DeviceDriverProviderKey, "Microsoft"}, {Info::DeviceDriverVersionKey, "10.0.1.1"}}};
  });
  EXPECT_EQ(PushNotificationProvider::GetTagsAsync(true).Get(), (std::vector<std::string>{"test", "Desktop_10", "10.0"}));
  platform::appmodel::DeviceFamilyScope phone(platform::appmodel::DeviceFamily::Mobile);
  EXPECT_EQ(PushNotificationProvider::GetTagsAsync(false).Get(), (std::vector<std::string>{"Mobile_10", "10.0"}));
  // Opened while the phone scope is still alive, so the newer scope is the one that counts. This
  // family adds no tag of its own and only the version remains.
  platform::appmodel::DeviceFamilyScope console(platform::appmodel::DeviceFamily::Xbox);
  EXPECT_EQ(PushNotificationProvider::GetTagsAsync(false).Get(), (std::vector<std::string>{"10.0"}));
}

TEST_F(PushTest, SettingsKeepObjectsAsCompositeValues) {
  ApplicationSettings::WriteToSettings<ResponseModel>("SavedResponseModel", ResponseModel{"L", "H"});
  auto stored = platform::storage::ApplicationData::Current()->LocalSettings()->Values().Lookup("SavedResponseModel");
  auto composite = stored.TryGet<platform::storage::ApplicationDataCompositeValue>();
  ASSERT_TRUE(composite);
  // The object is held as JSON text under the key "value" inside the composite. The comparison is
  // exact, so field order and the lack of blanks count.
  EXPECT_EQ(composite->Lookup("value").Get<std::string>(), R"({"ListenAccessString":"L","HubName":"H"})");
  ApplicationSettings::WriteToSettings<ResponseModel>("SavedResponseModel", std::nullopt);
  EXPECT_FALSE(platform::storage::ApplicationData::Current()->LocalSettings()->Values().HasKey("SavedResponseModel"));
  Set("SavedResponseModel", "plain text");
  // A plain string under the key reads as no model instead of raising an error.
  EXPECT_EQ(Saved(), std::nullopt);
}

// Follows launch arguments along two separate paths: an address handed to the launcher on the UI
// dispatcher, and a push id reported to the server in a request of its own. Either may happen
// without the other.
TEST_F(PushTest, LaunchArgumentsOpenOnlyAllowedAddressesAfterActivationAndReportThePush) {
  testing::UiThreadScope ui;
  testing::RecordingLauncher launcher;
  PointAtServer();
  const std::string wrapped = [] {
    auto text = Base64Of(R"({"PUSHID":"wrapped","OptionalParameter":"https://example.com/a-rather-long-address/that/wraps/at/seventy-six/columns"})");
    std::string out;
    // The JSON is 118 bytes and encodes to 160 characters, giving lines of 76, 76 and 8, each
    // closed by a break. The decoder has to skip those breaks.
    for (std::size_t i = 0; i < text.size(); i += 76) out += text.substr(i, 76) + "\n";
    return out;
  }();
  struct Case {
    const char* name;
    std::string arguments;
    std::vector<std::string> opened;
    std::vector<std::string> reported;  // X-Push-Id of the redirect registrations
  };
  // Only http and https addresses are opened. A refused address does not hold back the report, as
  // p3 and p4 show. The id is sent as a header value, so the p5 row, whose escapes become a real
  // line break once the JSON is read, is neither opened nor reported.
  const Case cases[] = {
      {"https address", "https://example.com/offer?a=1", {"https://example.com/offer?a=1"}, {}},
      {"http address", "http://example.com/", {"http://example.com/"}, {}},
      {"store link without a store address", "ms-windows-store:PDP?PFN=x", {}, {}},
      {"file address", "file:///etc/passwd", {}, {}},
      {"script", "javascript:alert(1)", {}, {}},
      {"relative address", "/etc/passwd", {}, {}},
      {"words", "hello there", {}, {}},
      {"push id only", Base64Of(R"({"pushId":"p1"})"), {}, {"p1"}},
      {"payload with an address", Base64Of(R"({"pushId":"p2","OptionalParameter":"https://example.com/p"})"),
       {"https://example.com/p"}, {"p2"}},
      {"payload with a file address", Base64Of(R"({"pushId":"p3","OptionalParameter":"file:///etc/passwd"})"), {}, {"p3"}},
      {"address with blanks", Base64Of(R"({"pushId":"p4","OptionalParameter":"https://example.com/a b"})"), {}, {"p4"}},
      {"line break in the id", Base64Of("{\"pushId\":\"p5\\r\\nX-Evil: 1\"}"), {}, {}},
      {"null", Base64Of("null"), {}, {}},
      {"wrapped at 76", wrapped, {"https://example.com/a-rather-long-address/that/wraps/at/seventy-six/columns"}, {"wrapped"}},
      {"bad Base64", "eyJwdXNoSWQiOiJ4In0*", {}, {}},
      {"bad UTF-8", Base64Of("{\"pushId\":\"\xff\xfe\"}"), {}, {}},
      {"a megabyte", Base64Of(R"({"pushId":")" + std::string(1 << 20, 'x') + "\"}"), {}, {}},
  };
  auto provider = Provider();
  // Before the window is up nothing opens; the first activation lets the waiting launch through.
  auto early = provider.ApplicationLaunchAsync("https://example.com/early");
  // Running the queue first makes the empty list meaningful: the launch is held back by the
  // missing activation, not by an idle dispatcher.
  ui.dispatcher->RunPending();
  EXPECT_TRUE(launcher.Uris().empty());
  // Set once for this provider; the launches in the loop below then go straight through.
  provider.IsAppActivatedCompletionSource().TrySetResult(true);
  ui.dispatcher->RunUntil(early);
  EXPECT_EQ(launcher.Uris(), std::vector<std::string>{"https://example.com/early"});

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Launcher, registrations and server all keep adding to their lists, and the early launch is
    // already in there. The three counts mark where this case's entries begin.
    auto before = launcher.Uris().size();
    auto reportsBefore = provider.RedirectRegistrations().size();
    auto requestsBefore = server.RequestCount();
    auto task = provider.ApplicationLaunchAsync(c.arguments);
    ui.dispatcher->RunUntil(task);
    auto uris = launcher.Uris();
    EXPECT_EQ(std::vector<std::string>(uris.begin() + static_cast<long>(before), uris.end()), c.opened);
    auto reports = provider.RedirectRegistrations();
    ASSERT_EQ(reports.size() - reportsBefore, c.reported.size());
    // The launch task can finish before its report has reached the server, so the reports are
    // awaited before requests are counted.
    for (std::size_t i = reportsBefore; i < reports.size(); ++i) reports[i].Wait();
    auto requests = server.Requests();
    // Fatal on a mismatch because the loop below indexes the request list by the expected count.
    ASSERT_EQ(requests.size() - requestsBefore, c.reported.size());
    for (std::size_t i = 0; i < c.reported.size(); ++i) {
      const auto& request = requests[requestsBefore + i];
      EXPECT_EQ(request.path, "/GetRedirectInfo/");
      EXPECT_EQ(request.Header("X-Push-Id"), c.reported[i]);
      EXPECT_EQ(request.Header("X-Application-Id"), platform::appmodel::Package::Current()->Id().Name);
    }
  }
}

}  // namespace
}  // namespace tarvolin
