// Which server a promotion request goes to, and what reaches the cacher.
#include <gtest/gtest.h>

#include <thread>

#include "services/promotion/requests/TaskExtensions.h"
#include "services/promotion/requests/Constants.h"
#include "services/promotion/requests/RequestExtensions.h"
#include "tests/services/promotion/PromotionTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"

using namespace tarvolin;
using namespace tarvolin::services::promotion;
using namespace tarvolin::services::promotion::requests;
namespace support = tarvolin::testing;

namespace {

// One row holds both answers for a path: the subdomain goes in front of the production domain, the
// port goes behind the test server's address. The separators are added by the test.
struct Endpoint {
  const char* path;
  const char* subDomain;
  const char* port;
};
// Hosts are shared, and the path's name does not tell which one serves it: RegisterUserTeaserCache
// belongs to coreapi on 27650, not to teaser, and RegisterUserVote belongs to ratemessage.
const Endpoint kEndpoints[] = {
    {"v1/GetAvailableServices/", "coreapi", "27650"},   {"v1/GetTeasers/", "teaser", "27655"},
    {"v1/RegisterUserTeaserCache/", "coreapi", "27650"}, {"v1/GetRateMessages/", "ratemessage", "27660"},
    {"v1/GetUpdateMessages/", "updatemessage", "27680"}, {"v1/GetSystemMessages/", "systemmessage", "27670"},
    {"v1/RegisterUserCache/", "coreapi", "27650"},       {"v1/RegisterUserVote/", "ratemessage", "27660"},
};

class LinkTest : public support::PromotionTestBase {
 protected:
  // Blocks until the link is resolved. An empty optional means the client is off; a link is the
  // full address including the path.
  static std::optional<std::string> Link(const std::string& path) {
    auto resolving = RequestExtensions::GetRightLink(path);
    return resolving.Get();
  }
  // Stores both addresses at once; whether the domain or the test address is used depends on the
  // marker file, not on these settings.
  static void SetServers(const std::string& domain, const std::string& testAddress) {
    Settings().Insert(Constants::ServerDomainSettingKey, domain);
    Settings().Insert(Constants::TestServerAddressSettingKey, testAddress);
  }
};

// Stands in for a real cacher: it notes how it was called and fills the envelope from kept, as if
// that had been in the cache.
template <typename T>
class RecordingCacher final : public ICacher<T> {
 public:
  platform::async::Task<> ProcessResponse(ResponsePtr<T> response, std::string cacheKey) override {
    ++calls;
    key = cacheKey;
    // Taken before the envelope is touched, so it shows the state in which the exchange handed it
    // over.
    seenError = response->HasError();
    // Only the result and its access mode are replaced. The error stays, so a caller can receive
    // cached data and a failure together.
    response->Result = kept;
    response->ResultAccessMode = DataAccessMode::Cache;
    co_return;
  }
  T kept{};
  int calls = 0;
  std::string key;
  bool seenError = false;
};

}  // namespace

TEST_F(LinkTest, EachServicePathHasItsHostAndItsTestPort) {
  SetServers("promo.example.org:8080", "10.1.2.3");
  for (const auto& endpoint : kEndpoints)
    EXPECT_EQ(Link(endpoint.path), "http://" + std::string(endpoint.subDomain) + ".promo.example.org:8080/" + endpoint.path);
  MarkTestDevice();
  ResetRun();
  for (const auto& endpoint : kEndpoints)
    EXPECT_EQ(Link(endpoint.path), "http://10.1.2.3:" + std::string(endpoint.port) + "/" + endpoint.path);
  // Removing the marker changes nothing for this run.
  std::filesystem::remove(platform::storage::KnownFolders::MusicLibraryPath() / "CnvZuvkh.ndu");
  // The file is gone but the check was already made in this run, so the link still names the test
  // server.
  EXPECT_EQ(Link("v1/GetTeasers/"), "http://10.1.2.3:27655/v1/GetTeasers/");
}

TEST_F(LinkTest, AMarkerThatCantBeLookedAtMeansTheProductionServer) {
  SetServers("promo.example.org", "10.1.2.3");
  MarkTestDevice();
  // Only queries on paths containing "Music" are denied, so the settings and other files keep
  // working. The injector is installed after the marker is written, so writing it is not
  // disturbed, and it lasts until the end of the test.
  platform::storage::ScopedFaultInjector denied([](platform::storage::FileOperation operation, const std::string& path) {
    if (operation == platform::storage::FileOperation::Query && path.find("Music") != std::string::npos)
      throw platform::storage::FileSystemFaults::AccessDenied(path);
  });
  ResetRun();
  // The marker does exist, so the production host shows that a failed look counts as "not a test
  // device" and does not surface as an error.
  EXPECT_EQ(Link("v1/GetTeasers/"), "http://teaser.promo.example.org/v1/GetTeasers/");
}

TEST_F(LinkTest, WithoutAValidAddressForTheServerInUseTheClientIsOff) {
  struct Case {
    const char* name;
    std::string domain;
    std::string testAddress;
    bool testDevice;
  };
  // There is no falling back from one server to the other: the third case has a valid test address
  // but no marker, and the last two have a valid domain but are test devices. In each case only
  // the address in use decides.
  const Case cases[] = {
      {"nothing set", "", "", false},
      {"a domain with a scheme", "http://promo.example.org", "", false},
      {"a domain with a blank", "promo example.org", "10.1.2.3", false},
      {"a test device without a test server", "promo.example.org", "", true},
      {"a test server with a port of its own", "promo.example.org", "10.1.2.3:80", true},
  };
  for (const auto& c : cases) {
    SetServers(c.domain, c.testAddress);
    // The previous case may have left its marker behind. Removing a file that does not exist is no
    // error, so this also serves the cases without one.
    std::filesystem::remove(platform::storage::KnownFolders::MusicLibraryPath() / "CnvZuvkh.ndu");
    if (c.testDevice) MarkTestDevice();
    // Must follow the marker change, or the case would run with the device check of the one
    // before.
    ResetRun();
    EXPECT_EQ(Link("v1/GetTeasers/"), std::nullopt) << c.name;
  }
}

TEST_F(LinkTest, RequestsReachTheServiceHostOnTheDomainAndNothingLeavesWithoutAnAddress) {
  support::LoopbackHttpServer server;
  // Echoes the Host header and the path as a JSON string, so the answer itself shows where the
  // request was sent.
  server.Server().Get(R"(/.*)", [](const httplib::Request& request, httplib::Response& answer) {
    answer.set_content("\"" + request.get_header_value("Host") + " " + request.path + "\"", "application/json");
  });
  server.Start();
  const auto port = std::to_string(server.Port());
  // The subdomain is put in front of localhost, so the request goes to teaser.localhost with the
  // loopback server's port. The test relies on that name leading back to this machine.
  Settings().Insert(Constants::ServerDomainSettingKey, "localhost:" + port);
  Request<std::string> teasers;
  auto asking = RequestExtensions::ExecuteAsync(teasers, Constants::LinkGetTeasersService);
  auto answer = asking.Get();
  ASSERT_TRUE(answer->IsSuccess());
  EXPECT_EQ(answer->Result, "teaser.localhost:" + port + " /v1/GetTeasers/");

  // Off: a test device without a test server, then no domain at all.
  MarkTestDevice();
  ResetRun();
  // Handed in only to show that it is not asked: its call count is checked at the end.
  auto cacher = std::make_shared<RecordingCacher<std::string>>();
  Request<std::string> marked;
  auto offTest = RequestExtensions::GetResponseAsync(marked, Constants::LinkGetTeasersService, "TeaserCache", cacher);
  auto off = offTest.Get();
  // Being off is reported in the envelope with a fixed message; the task itself does not fault.
  EXPECT_EQ(off->Error->Message, RequestExtensions::NoServerMessage);
  std::filesystem::remove(platform::storage::KnownFolders::MusicLibraryPath() / "CnvZuvkh.ndu");
  // Without the marker the production domain counts again, and the next line takes that away, so
  // the second way of being off is reached.
  ResetRun();
  Settings().Remove(Constants::ServerDomainSettingKey);
  Request<std::string> unset;
  auto offUnset = RequestExtensions::ExecuteAsync(unset, Constants::LinkAvailableServices);
  EXPECT_TRUE(offUnset.Get()->HasError());
  // The one request is the successful exchange above; neither of the two made while the client was
  // off got here.
  EXPECT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(cacher->calls, 0) << "nothing is written while the client is off";
}

TEST_F(LinkTest, ATestDeviceTalksToTheTestServersOwnPort) {
  httplib::Server testServer;
  testServer.Get(R"(/.*)", [](const httplib::Request& request, httplib::Response& answer) {
    answer.set_content("\"" + request.path + "\"", "application/json");
  });
  // The port can't be chosen freely, because the link fixes it at 27650 for the coreapi paths.
  // Binding happens before the thread starts, so a taken port skips the test while there is no
  // thread to join.
  if (!testServer.bind_to_port("127.0.0.1", 27650)) GTEST_SKIP() << "port 27650, the core services' test port, is taken";
  // listen_after_bind blocks until stop is called, so it needs a thread of its own.
  std::thread serving([&] { testServer.listen_after_bind(); });
  // The .invalid domain is reserved and never resolves, so a request sent to production by mistake
  // would fail instead of passing unnoticed.
  SetServers("promo.invalid", "127.0.0.1");
  MarkTestDevice();
  ResetRun();
  Request<std::string> request;
  auto asking = RequestExtensions::ExecuteAsync(request, Constants::LinkRegisterUserCache);
  auto answer = asking.Get();
  // Stopped and joined before the first ASSERT: a failing ASSERT returns from the test, and
  // destroying a thread that is still joinable ends the process.
  testServer.stop();
  serving.join();
  ASSERT_TRUE(answer->IsSuccess()) << answer->Error->Message.value_or("(no message)");
  EXPECT_EQ(answer->Result, "/v1/RegisterUserCache/");
}

TEST_F(LinkTest, TheCacherCompletesTheEnvelopeOfAnUnreachableServerButNotOfAFaultedExchange) {
  // The inner block starts a server only to learn a port and destroys it again, so nothing is
  // listening there when the request goes out.
  int closedPort;
  {
    support::LoopbackHttpServer closed;
    closed.Start();
    closedPort = closed.Port();
  }
  Settings().Insert(Constants::ServerDomainSettingKey, "localhost:" + std::to_string(closedPort));
  auto cacher = std::make_shared<RecordingCacher<std::vector<int>>>();
  // Differs from an empty vector, so the result can only have come from the cacher.
  cacher->kept = {0, 3};
  Request<std::vector<int>> services;
  auto asking = RequestExtensions::GetResponseAsync(services, Constants::LinkAvailableServices, Constants::ServicesCacheKey, cacher);
  auto answer = asking.Get();
  EXPECT_EQ(cacher->calls, 1);
  EXPECT_TRUE(cacher->seenError);
  EXPECT_EQ(cacher->key, "ServicesCache");
  EXPECT_TRUE(answer->HasError());
  // No server answered, so there is neither a reason phrase nor a rejection reason to report.
  EXPECT_FALSE(answer->Error->Message);
  EXPECT_EQ(answer->Result, (std::vector<int>{0, 3}));
  EXPECT_EQ(answer->ResultAccessMode, DataAccessMode::Cache);

  // A path the table doesn't know has no host: the exchange faults and the cacher is not asked.
  Request<std::vector<int>> unknown;
  // The call itself returns a task; the exception appears only in Get, which is why only that is
  // inside EXPECT_THROW.
  auto faulting = RequestExtensions::GetResponseAsync(unknown, "v1/Unknown/", "Key", cacher);
  EXPECT_THROW(faulting.Get(), platform::ArgumentException);
  EXPECT_EQ(cacher->calls, 1);
}

// Runs without the fixture, so it installs its own handler and has to remove it before the locals
// the handler refers to go away.
TEST(TaskExtensionsTests, OnlyFailuresOfExactlyAnAcceptedTypeDisappear) {
  std::vector<std::exception_ptr> reported;
  std::mutex mutex;
  platform::async::SetUnhandledErrorHandler([&](std::exception_ptr error) {
    std::lock_guard lock(mutex);
    reported.push_back(error);
  });
  // The auto parameter keeps the concrete type. With a base class parameter, the derived exception
  // below would be cut down to an IOException and the test would lose its point.
  auto fail = [](auto error) { return platform::async::Task<>::FromException(std::make_exception_ptr(error)); };
  TaskExtensions::FireAndForget<platform::IOException>(fail(platform::IOException("accepted")));
  // FileNotFoundException is a kind of IOException and is still reported: an accepted type covers
  // exactly itself, not the types derived from it.
  TaskExtensions::FireAndForget<platform::IOException>(fail(platform::FileNotFoundException("derived")));
  // With no accepted type given, every failure is reported.
  TaskExtensions::FireAndForget(fail(platform::IOException("none accepted")));
  TaskExtensions::FireAndForget<platform::IOException>(platform::async::CompletedTask());
  platform::async::SetUnhandledErrorHandler(nullptr);
  // The accepted failure and the completed task leave no trace, so two reports remain. ASSERT,
  // because the next line indexes the first.
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_THROW(std::rethrow_exception(reported[0]), platform::FileNotFoundException);
}
