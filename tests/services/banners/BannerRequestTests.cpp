// The banner request layer against real loopback servers: every answer ends in the envelope, the
// identification headers are the machine's (cleaned), and the cache answers by mode.
#include <gtest/gtest.h>
#include <zlib.h>

#include "platform/appmodel/Package.h"
#include "tests/services/banners/BannerTestSupport.h"

namespace tarvolin::services::banners {
namespace {

using namespace std::chrono_literals;
using testing::Gate;
using testing::LoopbackHttpServer;

// Compresses in a single call, which works because the whole text is the input and the output
// buffer is large enough from the start.
std::string Gzip(const std::string& text) {
  z_stream stream{};
  // 31 is 15 + 16 in zlib's terms: the largest window, plus 16 to ask for a gzip header and
  // trailer instead of zlib's own.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
  // compressBound() reckons with the smaller zlib wrapper; the 64 extra bytes leave room for the
  // gzip one, so Z_FINISH can complete at once.
  std::string out(compressBound(text.size()) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  // Cuts the buffer to the bytes written; the zeros left behind them would otherwise be sent as
  // part of the body.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// The handler copies its arguments, because it runs long after this call has returned. An empty
// `body` sets no content at all, which gives the tests their answer without a body.
void Serve(httplib::Server& server, const std::string& path, int status, std::string body,
           std::map<std::string, std::string> headers = {}) {
  server.Get(path, [=](const httplib::Request&, httplib::Response& response) {
    response.status = status;
    for (const auto& [name, value] : headers) response.set_header(name, value);
    if (!body.empty()) response.set_content(body, "application/json");
  });
}

// One complete banner and a null advertisement list, which must parse as well as a filled one. The
// address is not fetched: this layer only reads the list.
const std::string kList = R"({"Banners":[{"ImageUri":"http://x/a.png","Redirect":"0f8fad5b-d9cb-469f-a165-70867728950e","Width":728,"Height":90}],"Advertisments":null})";

class BannerRequestTest : public testing::BannerTestBase {
 protected:
  // Sends a new request straight to the server, with no cache between them, so each answer seen is
  // the server's own.
  Response<BannerAdvertisementResponse> Get(const std::string& link) {
    auto request = std::make_shared<Request<BannerAdvertisementResponse>>();
    request->Parser = std::make_shared<BannerParser<BannerAdvertisementResponse>>();
    return Await(request->Execute(link));
  }
};

TEST_F(BannerRequestTest, EveryAnswerOfTheServerEndsInTheEnvelope) {
  auto& http = server.Server();
  Serve(http, "/json", 200, kList);
  Serve(http, "/null", 200, "null");
  Serve(http, "/empty", 200, "");
  Serve(http, "/garbage", 200, "<html>oops</html>");
  Serve(http, "/missing", 404, "");
  Serve(http, "/gzip", 200, Gzip(kList), {{"Content-Encoding", "gzip"}});
  // Valid JSON padded with 10,485,760 spaces, 10,485,774 bytes in all. It would parse, so the
  // NetworkError expected below can come only from its size.
  Serve(http, "/huge", 200, "{\"Banners\":[" + std::string(10u << 20, ' ') + "]}");
  Serve(http, "/badimage", 200, R"({"Banners":[{"ImageUri":"a.png"}]})");
  // A relative redirect target spoils the whole answer, as do a relative picture address and an id
  // that is no Guid: one bad banner fails the list.
  Serve(http, "/badtarget", 200, R"({"Banners":[{"ImageUri":"http://x/a.png","RedirectUri":"/relative"}]})");
  Serve(http, "/badid", 200, R"({"Banners":[{"ImageUri":"http://x/a.png","Redirect":"spring"}]})");
  server.Start();

  struct Case {
    const char* path;
    bool success;
    std::optional<ErrorType> error;
    std::optional<std::string> message;
    // Whether a Result is present. It is separate from `success`, because `null` is a successful
    // answer that carries no object.
    bool result;
  };
  const Case cases[] = {
      {"/json", true, std::nullopt, std::nullopt, true},
      {"/null", true, std::nullopt, std::nullopt, false},
      {"/empty", false, ErrorType::EmptyStream, std::nullopt, false},
      {"/garbage", false, ErrorType::ParsingError, std::nullopt, false},
      {"/missing", false, ErrorType::ServiceError, "Not Found", false},
      {"/gzip", true, std::nullopt, std::nullopt, true},
      {"/huge", false, ErrorType::NetworkError, std::nullopt, false},
      {"/badimage", false, ErrorType::ParsingError, std::nullopt, false},
      {"/badtarget", false, ErrorType::ParsingError, std::nullopt, false},
      {"/badid", false, ErrorType::ParsingError, std::nullopt, false},
  };
  for (const auto& c : cases) {
    auto response = Get(server.BaseUrl() + c.path);
    EXPECT_EQ(response.IsSuccess(), c.success) << c.path;
    // Turns the error, if there is one, into an optional type, so that one comparison covers both
    // the kind of error and its absence.
    EXPECT_EQ(response.Error ? std::optional(response.Error->ErrorType) : std::nullopt, c.error) << c.path;
    if (c.message) {
      EXPECT_EQ(response.Error->ErrorMessage, c.message) << c.path;
    }
    EXPECT_EQ(response.Result != nullptr, c.result) << c.path;
  }
  auto list = Get(server.BaseUrl() + "/json").Result;
  ASSERT_TRUE(list && list->Banners);
  EXPECT_EQ((*list->Banners)[0].Redirect->ToString(), "0f8fad5b-d9cb-469f-a165-70867728950e");
  EXPECT_EQ((*list->Banners)[0].Width, 728);

  // A port where nothing listens.
  std::string url;
  {
    // Starting a server and letting the block destroy it gives a port that has just become free;
    // `url` is declared outside so that it outlives the server.
    LoopbackHttpServer closed;
    closed.Start();
    url = closed.BaseUrl();
  }
  EXPECT_EQ(Get(url + "/x").Error->ErrorType, ErrorType::NetworkError);
}

TEST_F(BannerRequestTest, ASilentServerIsANetworkErrorAfterSixtySeconds) {
  Gate gate;
  server.Server().Get("/silent", [&](const httplib::Request&, httplib::Response& response) {
    gate.Wait();
    response.set_content("null", "application/json");
  });
  server.Start();
  auto request = std::make_shared<Request<BannerAdvertisementResponse>>();
  auto executing = request->Execute(server.BaseUrl() + "/silent");
  // The clock may move only after the request has reached the handler; otherwise the 59 seconds
  // could pass before the waiting begins.
  ASSERT_TRUE(gate.WaitForEntered(1));
  ui.clock->Advance(59s);
  ui.Pump();
  EXPECT_FALSE(executing.IsCompleted());
  ui.clock->Advance(1s);
  // Awaited while the gate is still closed, so the answer cannot have come from the server; only
  // the 60th second ends the request.
  auto response = Await(executing);
  gate.Open();
  ASSERT_TRUE(response.Error);
  EXPECT_EQ(response.Error->ErrorType, ErrorType::NetworkError);
}

TEST_F(BannerRequestTest, RequestsCarryTheSevenIdentificationHeadersCleaned) {
  // A scratch folder takes the place of the system's device files. They must be written before
  // ResetDefaultHeaders reads them.
  auto sys = testing::MakeScratchFolder("dmi");
  testing::WriteFile(sys / "class/dmi/id/sys_vendor", "Acme\r\nX-Evil: 1\n");
  testing::WriteFile(sys / "class/dmi/id/product_name", " \r\n");
  RequestCore::ResetDefaultHeaders(sys);
  // 204 comes without a body and still counts as success for this request, which has no parser
  // set.
  server.Server().Post("/post", [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
  server.Start();

  auto request = std::make_shared<Request<int>>();
  request->Method = "POST";
  request->SetPostContent(std::vector<BannerViewResponse>{{platform::Guid::Parse("0f8fad5b-d9cb-469f-a165-70867728950e"), 3}});
  request->PostContentType = "application/json";
  request->SetHeader("X-Application-Id", "app");
  EXPECT_TRUE(Await(request->Execute(server.BaseUrl() + "/post")).IsSuccess());
  auto second = std::make_shared<Request<int>>();
  // A request starts with the default headers, and SetHeader changes its own set only; a leak into
  // the defaults would show up here.
  EXPECT_EQ(second->Headers, RequestCore::DefaultHeaders()) << "X-Application-Id stays with its request";

  auto sent = server.Requests().at(0);
  // The line breaks are removed and the rest stays, so the text after them remains part of this
  // value instead of starting a header of its own; the last check confirms that.
  EXPECT_EQ(sent.Header("X-Device-Manufacturer"), "AcmeX-Evil: 1");
  // A name of nothing but white space is empty once cleaned and is replaced by this word.
  EXPECT_EQ(sent.Header("X-Device-Name"), "Undefined");
  EXPECT_EQ(sent.Header("X-Device-Os"), "Windows 10");
  EXPECT_EQ(sent.Header("X-Package-Os"), "Windows 10");
  auto package = platform::appmodel::Package::Current();
  EXPECT_EQ(sent.Header("X-Application-DisplayName"),
            package->DisplayName() + " (" + package->PublisherDisplayName() + ", Windows 10)");
  EXPECT_EQ(sent.Header("X-Region").size(), 2u);
  EXPECT_EQ(sent.Header("X-Application-Id"), "app");
  EXPECT_EQ(sent.Header("Content-Type"), "application/json");
  EXPECT_EQ(sent.body, R"([{"ImageId":"0f8fad5b-d9cb-469f-a165-70867728950e","Count":3}])");
  EXPECT_EQ(sent.headers.count("X-Evil"), 0u);
}

TEST_F(BannerRequestTest, TheCacheAnswersByMode) {
  // Atomic, because the test changes it while the handler reads it on a server thread.
  std::atomic<int> status{200};
  server.Server().Get("/list", [&](const httplib::Request&, httplib::Response& response) {
    response.status = status;
    if (status == 200) response.set_content(kList, "application/json");
  });
  server.Start();
  auto link = server.BaseUrl() + "/list";
  // Each run builds a new request but uses the same key and cache, so the steps below build on
  // each other and their order matters.
  auto run = [&](DataAccessMode mode) {
    auto request = std::make_shared<Request<BannerAdvertisementResponse>>();
    request->Parser = std::make_shared<BannerParser<BannerAdvertisementResponse>>();
    return Await(RequestSender::Execute(mode, "key", request, link, *cache));
  };

  auto first = run(DataAccessMode::Cache);
  EXPECT_FALSE(first.Result);
  EXPECT_EQ(server.RequestCount(), 0u) << "Cache never asks the server";

  auto fetched = run(DataAccessMode::CacheOrServer);
  EXPECT_TRUE(fetched.Result && fetched.IsSuccess());
  EXPECT_EQ(server.RequestCount(), 1u);
  auto fresh = run(DataAccessMode::CacheOrServer);
  EXPECT_TRUE(fresh.Result);
  // Source names the mode asked for when the answer is fresh; it says Cache when an expired entry
  // had to stand in, as happens below.
  EXPECT_EQ(fresh.Source, DataAccessMode::CacheOrServer);
  EXPECT_EQ(server.RequestCount(), 1u) << "a fresh entry is served without a request";

  // 31 minutes take the entry past its lifetime, and the server now fails, so the expired entry is
  // the only list left to return.
  ui.clock->Advance(31min);
  status = 500;
  auto expired = run(DataAccessMode::CacheOrServer);
  EXPECT_EQ(server.RequestCount(), 2u) << "an expired entry asks the server";
  EXPECT_TRUE(expired.IsSuccess() && expired.Result) << "and falls back to the expired entry";
  EXPECT_EQ(expired.Source, DataAccessMode::Cache);

  // The expired entry is still there, as the run before has just shown, so the failure here comes
  // from the mode and not from an empty cache.
  auto serverOnly = run(DataAccessMode::Server);
  EXPECT_FALSE(serverOnly.IsSuccess()) << "Server never falls back to the cache";
  EXPECT_EQ(serverOnly.Error->ErrorType, ErrorType::ServiceError);

  status = 200;
  // With the server answering again, the list comes from it and replaces the expired entry.
  auto refreshed = run(DataAccessMode::ServerOrCache);
  EXPECT_TRUE(refreshed.IsSuccess());
  EXPECT_EQ(refreshed.Source, DataAccessMode::ServerOrCache);
  auto fresher = run(DataAccessMode::CacheOrServer);
  EXPECT_EQ(fresher.Source, DataAccessMode::CacheOrServer) << "ServerOrCache wrote the entry fresh";
}

}  // namespace
}  // namespace tarvolin::services::banners
