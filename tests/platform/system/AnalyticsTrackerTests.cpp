/*
 * Checks the analytics tracker against an HTTP server on the loopback interface, and its
 * configuration loader against small XML files. ConfigurationFor builds one fixed identity around
 * a given endpoint, the tracker turns a hit into a form-encoded POST, and DecodeForm reads that
 * body back so that fields can be compared without regard to their order. Sends return a pending
 * result: Get() waits for it and tells whether the hit was delivered. An empty endpoint is how
 * analytics is switched off.
 */
#include "platform/system/AnalyticsTracker.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <vector>

#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestSupport.h"

namespace support = tarvolin::testing;
using namespace tarvolin::platform::system;

namespace {

// Splits at '&' and '=' first and decodes the parts afterwards, so an escaped separator inside a
// value cannot end its field: "el=.7z+%26+more%3D" gives el the value ".7z & more=".
std::map<std::string, std::string> DecodeForm(const std::string& body) {
  auto decode = [](const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      // For "%26" the first increment moves to the '2', "26" is read as hex 0x26 ('&'), the second
      // increment moves to the '6', and the loop's own step leaves the escape. An escape cut short
      // by the end of the text is copied as it stands.
      if (text[i] == '+') out += ' ';
      else if (text[i] == '%' && i + 2 < text.size()) out += static_cast<char>(std::stoi(text.substr(++i, 2), nullptr, 16)), ++i;
      else out += text[i];
    }
    return out;
  };
  std::map<std::string, std::string> fields;
  std::size_t start = 0;
  while (start < body.size()) {
    auto end = body.find('&', start);
    // The last field has no '&' behind it, so it runs to the end; start then lands one past the
    // size and the loop stops.
    if (end == std::string::npos) end = body.size();
    auto pair = body.substr(start, end - start);
    auto equals = pair.find('=');
    fields[decode(pair.substr(0, equals))] = decode(pair.substr(equals + 1));
    start = end + 1;
  }
  return fields;
}

AnalyticsConfiguration ConfigurationFor(const std::string& endpoint) {
  AnalyticsConfiguration configuration;
  configuration.Endpoint = endpoint;
  configuration.TrackingId = "UA-1-1";
  configuration.ApplicationName = "Tarvolin";
  configuration.ApplicationVersion = "1.0.0.0";
  configuration.ClientId = "client-7";
  return configuration;
}

}  // namespace

TEST(AnalyticsTrackerTests, PostsEventsAndPageViewsWithTheApplicationsIdentity) {
  support::LoopbackHttpServer server;
  std::mutex mutex;
  std::vector<std::string> bodies;  // the server's own record is made before the body arrives
  // The handler runs on a thread of the server, hence the lock. It keeps the bodies itself because
  // the server's own request list lacks them.
  server.Server().Post("/collect", [&](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(mutex);
    bodies.push_back(request.body);
  });
  server.Start();
  AnalyticsTracker tracker(ConfigurationFor(server.BaseUrl() + "/collect"));

  // Get() finishes the event before the view is sent, which fixes the order of the entries checked
  // below. The label holds a blank, '&' and '=', which would break the form if they went out
  // unescaped.
  EXPECT_TRUE(tracker.SendEvent("Pack", ".7z", ".7z & more=", 3).Get());
  EXPECT_TRUE(tracker.SendView("MainPage").Get());

  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  // Comparing the whole map also catches a field too many, which checks of single keys would let
  // through.
  EXPECT_EQ(DecodeForm(bodies[0]),
            (std::map<std::string, std::string>{{"v", "1"}, {"tid", "UA-1-1"}, {"cid", "client-7"}, {"an", "Tarvolin"},
                                                {"av", "1.0.0.0"}, {"t", "event"}, {"ec", "Pack"}, {"ea", ".7z"},
                                                {"el", ".7z & more="}, {"ev", "3"}}));
  auto view = DecodeForm(bodies[1]);
  EXPECT_EQ(view["t"], "screenview");
  EXPECT_EQ(view["cd"], "MainPage");
}

TEST(AnalyticsTrackerTests, SendsNothingWithoutAnEndpoint) {
  support::LoopbackHttpServer server;
  server.Start();
  AnalyticsTracker tracker(ConfigurationFor(""));
  EXPECT_FALSE(tracker.IsEnabled());
  EXPECT_FALSE(tracker.SendEvent("a", "b", "c", 1).Get());
  EXPECT_FALSE(tracker.SendView("MainPage").Get());
  tracker.Flush().Get();
  EXPECT_EQ(server.RequestCount(), 0u);
}

// A hit may fail through a 500 answer, an address where the server is gone, or a URL that cannot
// be parsed. In each case Get() has to return false and not throw.
TEST(AnalyticsTrackerTests, DropsHitsThatCannotBeDeliveredWithoutFailing) {
  support::LoopbackHttpServer refusing;
  refusing.Server().Post("/collect", [](const httplib::Request&, httplib::Response& response) { response.status = 500; });
  refusing.Start();
  std::string closedAddress;
  {
    support::LoopbackHttpServer gone;
    closedAddress = gone.BaseUrl() + "/collect";
  }
  for (const auto& endpoint : {refusing.BaseUrl() + "/collect", closedAddress, std::string("http://[bad")}) {
    AnalyticsTracker tracker(ConfigurationFor(endpoint));
    EXPECT_FALSE(tracker.SendEvent("a", "b", "c", 1).Get()) << endpoint;
  }
}

// Both handlers are held at the gate, so the flush cannot be complete yet. Waiting for two entries
// also requires the tracker to have both hits under way at once; sending the second only after the
// first was answered would never get there.
TEST(AnalyticsTrackerTests, FlushWaitsForEveryHitSentBefore) {
  support::LoopbackHttpServer server;
  support::Gate gate;
  server.Server().Post("/collect", [&gate](const httplib::Request&, httplib::Response&) { gate.Wait(); });
  server.Start();
  AnalyticsTracker tracker(ConfigurationFor(server.BaseUrl() + "/collect"));
  auto first = tracker.SendView("MainPage");
  auto second = tracker.SendView("PackingPage");
  auto flushed = tracker.Flush();
  ASSERT_TRUE(gate.WaitForEntered(2));
  EXPECT_FALSE(flushed.IsCompleted());
  gate.Open();
  flushed.Get();
  EXPECT_TRUE(first.IsCompleted());
  EXPECT_TRUE(second.IsCompleted());
}

// A configured id is kept as given. Two trackers built from the same configuration without an id
// must still differ, so the id is made per tracker and not stored in the shared configuration
// object.
TEST(AnalyticsTrackerTests, GivesEachInstallationWithoutAnIdItsOwnRandomId) {
  AnalyticsTracker one(ConfigurationFor(""));
  AnalyticsConfiguration anonymous;
  AnalyticsTracker two(anonymous), three(anonymous);
  EXPECT_EQ(one.Configuration().ClientId, "client-7");
  EXPECT_EQ(two.Configuration().ClientId.size(), 36u);
  EXPECT_NE(two.Configuration().ClientId, three.Configuration().ClientId);
}

// Names are escaped like values, a blank becomes '+', and "ü" is escaped byte by byte from its
// UTF-8 form, C3 BC. An empty value keeps its "e=".
TEST(AnalyticsTrackerTests, EncodesFormFieldsSafely) {
  EXPECT_EQ(AnalyticsTracker::EncodeForm({{"a", "b c"}, {"x&y", "1=2/ü"}, {"e", ""}}),
            "a=b+c&x%26y=1%3D2%2F%C3%BC&e=");
}

TEST(AnalyticsConfigurationTests, ReadsTheFileAndTurnsAnythingDoubtfulIntoAnalyticsOff) {
  struct Case {
    const char* name;
    std::string content;
    std::string endpoint;
    std::string trackingId;
  };
  // Blanks around an endpoint are trimmed, but one inside it rejects the endpoint. Without an
  // endpoint the tracking id is still read, so the fields are judged separately.
  const Case cases[] = {
      {"complete",
       "<analytics>\n <endpoint> https://stats.example.org/collect </endpoint>\n <trackingId>UA-9</trackingId>\n"
       " <clientId>c1</clientId></analytics>",
       "https://stats.example.org/collect", "UA-9"},
      {"no endpoint", "<analytics><trackingId>UA-9</trackingId></analytics>", "", "UA-9"},
      {"not http", "<analytics><endpoint>file:///etc/passwd</endpoint></analytics>", "", ""},
      {"blank inside", "<analytics><endpoint>http://a b/</endpoint></analytics>", "", ""},
      {"not xml", "endpoint=http://x", "", ""},
  };
  auto folder = support::MakeScratchFolder("config");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    support::WriteFile(folder / "analytics.xml", c.content);
    auto configuration = AnalyticsConfiguration::Load(folder / "analytics.xml");
    EXPECT_EQ(configuration.Endpoint, c.endpoint);
    EXPECT_EQ(configuration.TrackingId, c.trackingId);
  }
  EXPECT_EQ(AnalyticsConfiguration::Load(folder / "missing.xml").Endpoint, "");
}
