// One promotion exchange against real loopback servers: whatever the server does ends in the envelope.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>

#include "platform/appmodel/CultureInfo.h"
#include "platform/appmodel/DeviceFamily.h"
#include "platform/appmodel/Package.h"
#include "platform/async/Clock.h"
#include "platform/core/Exceptions.h"
#include "platform/storage/AppDataPaths.h"
#include "services/promotion/requests/Request.h"
#include "tests/services/promotion/PromotionTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"

using namespace tarvolin;
using namespace tarvolin::services::promotion;
using namespace tarvolin::services::promotion::requests;
namespace support = tarvolin::testing;
using namespace std::chrono_literals;

namespace {

// windowBits also picks the wrapper: 15 gives a zlib stream, which the deflate encoding uses, and
// 31 (15 + 16) gives a gzip file.
std::string Zip(const std::string& text, int windowBits) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
  // The whole input is packed by one deflate call, so the buffer must hold the largest possible
  // output. compressBound covers that for a zlib wrapper; the extra 64 bytes leave room for the
  // longer gzip header and trailer.
  std::string out(compressBound(text.size()) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  // Cuts the oversized buffer down to the bytes written, or the padding zeros would be sent as
  // part of the body.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// An empty message means the envelope carried none, which is different from a message that is an
// empty string. Success and an error without a message look alike there, so hasError is kept as
// well.
struct Outcome {
  bool hasError;
  std::optional<std::string> message;
  std::vector<int> result;
};

class RequestTest : public support::PromotionTestBase {
 protected:
  // Puts a known device id into the local settings before any request is made, so the X-User-Id
  // header can be predicted when no shared file supplies another one.
  RequestTest() {
    Settings().Insert("DeviceId", platform::Guid::Parse("0f8fad5b-d9cb-469f-a165-70867728950e"));
  }
  // The server must have been started, because its base address is part of the link. Blocks until
  // the exchange is over and copies what the tests compare out of the envelope.
  Outcome Run(const std::string& path) {
    Request<std::vector<int>> request;
    auto executing = request.Execute(server.BaseUrl() + path);
    auto response = executing.Get();
    return {response->HasError(), response->Error ? response->Error->Message : std::nullopt, response->Result};
  }
  // Tests add their handlers first and call Start afterwards. As a member of the derived fixture
  // it is destroyed before the base class takes down the shared state.
  support::LoopbackHttpServer server;
};

void Serve(httplib::Server& server, const std::string& path, int status, std::string body,
            std::map<std::string, std::string> headers = {}) {
  // Captures by copy, because the handler runs long after Serve has returned and its arguments are
  // gone.
  server.Get(path, [=](const httplib::Request&, httplib::Response& response) {
    response.status = status;
    for (const auto& [name, value] : headers) response.set_header(name, value);
    // With no body no content type is set either, so the empty answers arrive without one.
    if (!body.empty()) response.set_content(body, "application/json");
  });
}

}  // namespace

TEST_F(RequestTest, EveryAnswerOfTheServerEndsInTheEnvelope) {
  auto& http = server.Server();
  const std::string json = "[0,1,3]";
  Serve(http, "/json", 200, json);
  Serve(http, "/empty", 200, "");
  Serve(http, "/blanks", 200, " \r\n\t ");
  Serve(http, "/nocontent", 204, "");
  Serve(http, "/garbage", 200, "<html>Service Unavailable</html>");
  Serve(http, "/shape", 200, "{\"a\":1}");
  // Nested arrays that never close: a parser that calls itself for each bracket could run out of
  // stack here, yet the expected outcome is an ordinary deserialization error.
  Serve(http, "/deep", 200, std::string(100'000, '['));
  // 50 × 1,048,576 blanks between two brackets make 52,428,802 bytes of valid JSON for an empty
  // array. The error expected below therefore comes from the size, not the content.
  Serve(http, "/huge", 200, "[" + std::string(50u << 20, ' ') + "]");
  // Small on the wire, 64 MiB of blanks once unpacked. The limit has to hold for the unpacked
  // data, as the length of the received body gives no hint.
  Serve(http, "/bomb", 200, Zip("[" + std::string(64u << 20, ' ') + "]", 31), {{"Content-Encoding", "gzip"}});
  // The rejection header supplies the message here, ahead of the status's own phrase.
  Serve(http, "/rejected", 403, "", {{"X-Rejected-Reason", "Unknown application"}});
  // The body "oops" is not reported; the expected message is the phrase of status 500.
  Serve(http, "/failed", 500, "oops");
  Serve(http, "/gzip", 200, Zip(json, 31), {{"Content-Encoding", "gzip"}});
  Serve(http, "/deflate", 200, Zip(json, 15), {{"Content-Encoding", "deflate"}});
  auto corrupt = Zip("[" + std::string(1000, '1') + "]", 31);
  // Starts at byte 12, behind the 10-byte gzip header, and stops before the 8-byte trailer, so the
  // body is still recognised as gzip and fails only while it is being unpacked. Every third byte
  // is flipped.
  for (std::size_t i = 12; i < corrupt.size() - 8; i += 3) corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5a);
  Serve(http, "/corrupt", 200, corrupt, {{"Content-Encoding", "gzip"}});
  http.Get("/drop", [](const httplib::Request&, httplib::Response& response) {
    // Announces 100,000 bytes, sends five and then gives up, so the client sees a body that ends
    // too early. The five bytes alone are not valid JSON either, but the expected error has no
    // message, unlike a failed deserialization.
    response.set_content_provider(100'000, "application/json", [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
      if (offset > 0) return false;  // the connection drops after the first part of the body
      sink.write("[1,2,", 5);
      return true;
    });
  });
  server.Start();

  struct Case {
    const char* path;
    Outcome expected;
  };
  const std::string cantDeserialize = "Can't deserialize data.";
  // Three groups of failures: content that can't be read has the fixed text, a status outside
  // success has the header's or the status's phrase, and a body that is too large, damaged or cut
  // off has no message. An empty body, blanks and a 204 are successes with an empty result.
  const Case cases[] = {
      {"/json", {false, std::nullopt, {0, 1, 3}}},
      {"/empty", {false, std::nullopt, {}}},
      {"/blanks", {false, std::nullopt, {}}},
      {"/nocontent", {false, std::nullopt, {}}},
      {"/garbage", {true, cantDeserialize, {}}},
      {"/shape", {true, cantDeserialize, {}}},
      {"/deep", {true, cantDeserialize, {}}},
      {"/huge", {true, std::nullopt, {}}},
      {"/bomb", {true, std::nullopt, {}}},
      {"/rejected", {true, "Unknown application", {}}},
      {"/failed", {true, "Internal Server Error", {}}},
      {"/gzip", {false, std::nullopt, {0, 1, 3}}},
      {"/deflate", {false, std::nullopt, {0, 1, 3}}},
      {"/corrupt", {true, std::nullopt, {}}},
      {"/drop", {true, std::nullopt, {}}},
  };
  for (const auto& c : cases) {
    auto outcome = Run(c.path);
    EXPECT_EQ(outcome.hasError, c.expected.hasError) << c.path;
    EXPECT_EQ(outcome.message, c.expected.message) << c.path;
    EXPECT_EQ(outcome.result, c.expected.result) << c.path;
  }
  // Every failure has to end in the envelope, so none may also turn up at the unhandled error
  // handler.
  EXPECT_EQ(UnhandledCount(), 0u);
}

TEST_F(RequestTest, AReasonPhraseIsReportedAsSentOrAsTheStatussStandardOne) {
  // With 500 an empty phrase is replaced by the standard one; with 418 the expected message is an
  // empty string, which is present but blank, not missing.
  for (auto [statusLine, message] : {std::pair{"HTTP/1.1 500 Kaputt", "Kaputt"}, std::pair{"HTTP/1.1 500 ", "Internal Server Error"},
                                     std::pair{"HTTP/1.1 418 ", ""}}) {
    // A raw server, since the status line has to go out exactly as written, including an empty
    // phrase. A new one is made for each line.
    support::RawLoopbackServer raw(std::string(statusLine) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    Request<bool> request;
    auto executing = request.Execute(raw.BaseUrl() + "/x");
    auto response = executing.Get();
    ASSERT_TRUE(response->HasError()) << statusLine;
    EXPECT_EQ(response->Error->Message, message) << statusLine;
    // The HTTP status is not copied into the error code: it is 0 even for a 500.
    EXPECT_EQ(response->Error->ErrorCode, 0);
  }
}

TEST_F(RequestTest, AServerThatIsNotThereOrSilentIsAnErrorWithoutMessageAndOnlyABadLinkFaults) {
  int closedPort;
  {
    // Started only to obtain a port; after the block nothing listens on it and the connection is
    // refused.
    support::LoopbackHttpServer closed;
    closed.Start();
    closedPort = closed.Port();
  }
  Request<bool> refused;
  auto refusing = refused.Execute("http://127.0.0.1:" + std::to_string(closedPort) + "/v1/");
  auto response = refusing.Get();
  EXPECT_TRUE(response->HasError());
  EXPECT_FALSE(response->Error->Message);

  // Replaced before the silent request is made, so that its timeout is counted on this clock and
  // the test need not wait a real minute. The default is shared by the process, so the previous
  // clock is kept for putting back.
  auto clock = std::make_shared<platform::async::ManualClock>();
  auto previous = platform::async::Clock::Default();
  platform::async::Clock::SetDefault(clock);
  support::Gate gate;
  server.Server().Get("/silent", [&](const httplib::Request&, httplib::Response& answer) {
    gate.Wait();
    answer.set_content("[]", "application/json");
  });
  server.Start();
  Request<std::vector<int>> silent;
  auto waiting = silent.Execute(server.BaseUrl() + "/silent");
  // Time may only move once the handler is entered, because then the request is surely on its way
  // and waiting for an answer.
  ASSERT_TRUE(gate.WaitForEntered(1));
  // Brackets the limit: still waiting after 59 seconds, over once the next second makes it 60.
  clock->Advance(59s);
  EXPECT_FALSE(waiting.IsCompleted());
  clock->Advance(1s);
  auto timedOut = waiting.Get();
  // The handler is still blocked although the client has given up; it must be let go so that the
  // server can finish its work and shut down.
  gate.Open();
  platform::async::Clock::SetDefault(previous);
  EXPECT_TRUE(timedOut->HasError());
  EXPECT_FALSE(timedOut->Error->Message);
  EXPECT_EQ(clock->PendingTimers(), 0u) << "nothing is left waiting on the clock";

  // A link without scheme and host, one with an empty host label and one with a scheme other than
  // HTTP. These are the caller's mistakes, so the task faults and no envelope is returned.
  for (const char* bad : {"v1/GetTeasers/", "http://.localhost/v1/", "ftp://127.0.0.1/"}) {
    Request<bool> request;
    auto executing = request.Execute(bad);
    EXPECT_THROW(executing.Get(), platform::ArgumentException) << bad;
  }
}

TEST_F(RequestTest, GetQueriesAndPostBodiesAreBuiltFromTheParameters) {
  server.Server().Get(R"(/.*)", [](const httplib::Request&, httplib::Response& answer) { answer.set_content("true", "application/json"); });
  server.Server().Post(R"(/.*)", [](const httplib::Request&, httplib::Response& answer) { answer.set_content("true", "application/json"); });
  server.Start();
  struct Sent {
    std::string target;
    std::string body;
    std::string contentType;
  };
  // Sends one request and returns what the server received. The count taken beforehand shows that
  // each Execute leads to exactly one request, and so that the last record is the one just sent.
  auto send = [&](Request<bool>& request, const std::string& link) {
    auto before = server.RequestCount();
    auto executing = request.Execute(server.BaseUrl() + link);
    EXPECT_TRUE(executing.Get()->Result) << link;
    auto recorded = server.Requests();
    EXPECT_EQ(recorded.size(), before + 1);
    const auto& last = recorded.back();
    return Sent{last.target, last.body, last.Header("Content-Type")};
  };

  Request<bool> get;
  get.Parameters.Add("a", "1");
  get.Parameters.Add("b", "x y");
  // When a query is built, the slash at the end of the path is dropped before the question mark,
  // and a blank becomes %20, not a plus sign.
  EXPECT_EQ(send(get, "/v1/GetTeasers/").target, "/v1/GetTeasers?a=1&b=x%20y");
  // The state keeps the shortened link without the query; the parameters are held apart from it.
  EXPECT_EQ(get.State()->Link, server.BaseUrl() + "/v1/GetTeasers");

  Request<bool> query;
  query.Parameters.Add("a", "1");
  query.Parameters.Add("c", "\xc3\xa4/&=");
  // A link that already has a query keeps its slash and gets the parameters appended with &. The
  // value is encoded byte by byte, so the two UTF-8 bytes of ä become %C3%A4, and / & = can't be
  // taken for separators.
  EXPECT_EQ(send(query, "/v1/x/?k=v").target, "/v1/x/?k=v&a=1&c=%C3%A4%2F%26%3D");

  // Method names are compared without regard to case: a "get" is a GET.
  Request<bool> lower;
  lower.Method = platform::net::HttpMethod("get");
  lower.Parameters.Add("a", "1");
  EXPECT_EQ(lower.State(), nullptr);
  // The answer does not matter here: Execute has built the state by the time it returns, so the
  // link can be checked while the exchange is still running.
  auto building = lower.Execute("http://127.0.0.1:1/v1/z/");
  EXPECT_EQ(lower.State()->Link + lower.State()->ParametersData, "http://127.0.0.1:1/v1/z?a=1");
  // Waits for the exchange to end, so that it doesn't outlive the request object it was started
  // from.
  building.Wait();

  Request<bool> blanks;
  // Parameters without a value are left out. With none remaining there is no question mark, but
  // the slash at the end is dropped all the same.
  blanks.Parameters = services::common::ParametersCollection(std::map<std::string, std::string>{{"a", ""}, {"b", ""}});
  EXPECT_EQ(send(blanks, "/v1/y/").target, "/v1/y");

  Request<bool> post;
  post.Method = platform::net::HttpMethod::Post();
  post.Parameters.Add("a", "1");
  post.Parameters.Add("b", "x y");
  // Parameters win over content: the list is not sent, the body is the encoded parameters.
  post.SetPostContent(std::vector<int>{1});
  // For a POST the link stays untouched, including its slash, as the parameters travel in the body
  // as text/plain.
  auto sent = send(post, "/v1/RegisterUserCache/");
  EXPECT_EQ(sent.target, "/v1/RegisterUserCache/");
  EXPECT_EQ(sent.body, "a=1&b=x%20y");
  EXPECT_EQ(sent.contentType, "text/plain; charset=utf-8");

  Request<bool> json;
  json.Method = platform::net::HttpMethod::Post();
  // Without parameters the content is used, serialized as JSON and labelled so.
  json.SetPostContent(std::map<std::string, int>{{"Version", 7}});
  sent = send(json, "/v1/json/");
  EXPECT_EQ(sent.body, "{\"Version\":7}");
  EXPECT_EQ(sent.contentType, "application/json; charset=utf-8");

  // Neither parameters nor content: the body is empty and no content type is sent.
  Request<bool> bare;
  bare.Method = platform::net::HttpMethod::Post();
  sent = send(bare, "/v1/RegisterUserTeaserCache/");
  EXPECT_EQ(sent.body, "");
  EXPECT_EQ(sent.contentType, "");
}

namespace {

/// The "X-" header lines of a raw request, in order.
std::vector<std::pair<std::string, std::string>> XHeaders(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> lines;
  // Walks from one line end to the next and stops at the empty line that closes the headers, where
  // end equals start, so a body is never searched.
  for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos && end != start; start = end + 2) {
    auto line = text.substr(start, end - start);
    auto colon = line.find(':');
    // Takes off one blank after the colon if there is one: "X-OS: Windows 10" gives "Windows 10".
    // The length is checked first, so a header with nothing behind its colon gives an empty value.
    if (line.rfind("X-", 0) == 0 && colon != std::string::npos)
      lines.emplace_back(line.substr(0, colon), line.substr(colon + 1 + (line.size() > colon + 1 && line[colon + 1] == ' ')));
  }
  return lines;
}

// The order is part of the expectation, since the tests compare whole vectors. Version and
// platform match what PromotionApplicationInfo returns by default; the package and culture values
// are read from the running system.
std::vector<std::pair<std::string, std::string>> ExpectedIdentification(const std::string& deviceId, const std::string& os) {
  auto package = platform::appmodel::Package::Current();
  return {{"X-Application-Id", package->Id().FamilyName},
          {"X-Application-Name", package->DisplayName()},
          {"X-Culture", platform::appmodel::CultureInfo::CurrentUICulture()->Name()},
          {"X-Platform", "desktop"},
          {"X-Application-Version", "1.2.3.0"},
          {"X-User-Id", deviceId},
          {"X-Publisher", package->PublisherDisplayName()},
          {"X-AdvertisingId", ""},
          {"X-OS", os}};
}

}  // namespace

TEST_F(RequestTest, TheNineIdentificationHeadersGoOutInOrderAlsoWhenTheDeviceIdIsReadLate) {
  // The shared file holds the id and nothing is loaded yet: the id is read after the constructor returned.
  support::WriteFile(platform::storage::AppDataPaths::PublisherCacheFolder("InstalledApplications") / "PublisherInfo",
                     "{\"DeviceId\":\"11111111-2222-3333-4444-555555555555\",\"InstalledApplications\":[]}");
  support::RawLoopbackServer raw("HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\ntrue");
  Request<bool> request;
  // Set before Execute and thus possibly before the identification headers are complete; it must
  // neither be lost nor keep any of them out.
  request.Headers().Set("X-Result-Type", "all");
  auto executing = request.Execute(raw.BaseUrl() + "/v1/GetTeasers/");
  EXPECT_TRUE(executing.Get()->Result);
  auto sent = XHeaders(raw.RawRequest());
  std::vector<std::pair<std::string, std::string>> identification;
  // The caller's header is taken out first, so the test fixes the order of the nine but not where
  // the tenth stands among them.
  for (const auto& header : sent)
    if (header.first != "X-Result-Type") identification.push_back(header);
  // The id from the shared file is expected, not the one the fixture put into the settings: the
  // file takes precedence.
  EXPECT_EQ(identification, ExpectedIdentification("11111111-2222-3333-4444-555555555555", "Windows 10"));
  EXPECT_EQ(sent.size(), 10u);
  EXPECT_EQ(UnhandledCount(), 0u);
}

TEST_F(RequestTest, ACallersAddOfAnIdentificationHeaderFailsAndASetReplacesItInPlace) {
  // Loads the publisher data first, so the identification headers are already there when the
  // constructor returns and Add meets an existing X-OS.
  auto updating = PublisherProvider::Instance()->UpdateApplicationData();
  updating.Get();
  support::RawLoopbackServer raw("HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\ntrue");
  Request<bool> request;
  EXPECT_THROW(request.Headers().Add("X-OS", "Linux"), platform::ArgumentException);
  // The line break is removed from the value, so what follows stays part of X-OS: the server gets
  // the one header "LinuxX-Injected: 1".
  request.Headers().Set("X-OS", "Linux\r\nX-Injected: 1");
  // A name not yet present is accepted and goes behind the nine identification headers.
  request.Headers().Add("X-Mac-Address", "3C-52-82-0A-1B-2C");
  auto executing = request.Execute(raw.BaseUrl() + "/v1/GetAvailableServices/");
  EXPECT_TRUE(executing.Get()->Result);
  // No shared file was written in this test, so the id is the one from the settings.
  auto expected = ExpectedIdentification("0f8fad5b-d9cb-469f-a165-70867728950e", "LinuxX-Injected: 1");
  expected.emplace_back("X-Mac-Address", "3C-52-82-0A-1B-2C");
  EXPECT_EQ(XHeaders(raw.RawRequest()), expected) << "control characters are removed, not sent";
}

namespace {
// The version is the fifth identification header, so collecting breaks off after four of them.
class VersionlessApplicationInfo : public support::PromotionApplicationInfo {
 public:
  std::string Version() const override { throw platform::InvalidOperationException("No version."); }
};
}  // namespace

TEST_F(RequestTest, AFailedHeaderCollectionIsAnUnhandledErrorAndTheRequestStillGoesOut) {
  auto& factory = foundation::Factory::CommonFactory();
  // Must be bound before the request is created, because that is when the headers start to be
  // collected.
  factory.Bind<foundation::application::IApplicationInfo, VersionlessApplicationInfo>(foundation::LifetimeMode::Singleton);
  support::RawLoopbackServer broken("HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\ntrue");
  Request<bool> request;
  auto executing = request.Execute(broken.BaseUrl() + "/v1/");
  EXPECT_TRUE(executing.Get()->Result);
  auto sent = XHeaders(broken.RawRequest());
  // Headers added before the failure are still sent. ASSERT, since the next line reads the fourth.
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[3].first, "X-Platform");
  // The failure goes to the unhandled error handler and not into the envelope, which reports
  // success above.
  EXPECT_EQ(UnhandledCount(), 1u);

  factory.Bind<foundation::application::IApplicationInfo, support::PromotionApplicationInfo>(foundation::LifetimeMode::Singleton);
  // The setting is static and also reaches an instance created later; the next test's fixture sets
  // it back to Desktop.
  support::PromotionApplicationInfo::Device = foundation::application::DeviceType::IoT;
  support::RawLoopbackServer raw("HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\ntrue");
  Request<bool> iot;
  auto sending = iot.Execute(raw.BaseUrl() + "/v1/");
  EXPECT_TRUE(sending.Get()->Result);
  sent = XHeaders(raw.RawRequest());
  ASSERT_EQ(sent.size(), 9u);
  // An unnamed platform keeps its header with an empty value, so there are still nine.
  EXPECT_EQ(sent[3], (std::pair<std::string, std::string>{"X-Platform", ""})) << "an IoT device sends an empty platform";
  // Still the one error from the first request; the second added none.
  EXPECT_EQ(UnhandledCount(), 1u);
}
