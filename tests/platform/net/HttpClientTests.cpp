/*
 * Exercises the HTTP client over real loopback connections: what goes out on the wire, how answers
 * are decoded, and how a request ends when it fails, times out, is canceled or is redirected.
 * Tests on the fixture typically register routes, start the server and then send; a raw server
 * takes over where the exact bytes of the request matter. Time out tests hold the handler at a
 * Gate and move a manual clock, so they need no real waiting. Failures travel in the returned
 * task, while an unusable address throws from the call itself.
 */
#include "platform/net/HttpClient.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <memory>
#include <string>

#include "platform/async/Cancellation.h"
#include "platform/async/Clock.h"
#include "platform/core/Exceptions.h"
#include "platform/net/HttpRequestException.h"
#include "tests/support/LoopbackHttpServer.h"

namespace tarvolin::platform::net {
namespace {

using namespace std::chrono_literals;
using async::Task;
using testing::Gate;
using testing::LoopbackHttpServer;
using testing::RawLoopbackServer;

// Packs the whole text with a single deflate call. windowBits also picks the wrapper: 15 gives the
// zlib format that "deflate" answers use, and 15 + 16 gives gzip.
std::string Compress(const std::string& text, int windowBits) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // compressBound reckons with the small zlib wrapper; the extra 64 bytes leave room for the
  // longer gzip header and trailer.
  std::string out(compressBound(text.size()) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  // Z_STREAM_END from one Z_FINISH call means that all input was taken and all output fitted, so
  // no loop is needed.
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Waits for the task to end and hands back its exception instead of throwing it, so a test can
// check the task's state and the exception's type separately.
template <typename T>
std::exception_ptr FailureOf(const Task<T>& task) {
  task.Wait();
  return task.Exception();
}

// Shares one manual clock with the client, so a test moves the client's time outs by calling
// Advance. Members are destroyed in reverse order: the client goes before the server it talks to.
// The server is not started here, because each test registers its routes first.
class HttpClientTests : public ::testing::Test {
 protected:
  std::shared_ptr<async::ManualClock> clock = std::make_shared<async::ManualClock>();
  LoopbackHttpServer server;
  HttpClient client{clock};

  std::string Url(const std::string& path) const { return server.BaseUrl() + path; }
};

TEST_F(HttpClientTests, ReturnsStatusReasonHeadersAndBodyOfTheAnswer) {
  server.Server().Get("/hello", [](const httplib::Request&, httplib::Response& response) {
    response.status = 203;
    response.set_header("X-Answer", "42");
    response.set_content("hi there", "application/octet-stream");
  });
  server.Start();

  auto response = client.GetAsync(Url("/hello")).Get();

  EXPECT_EQ(response.StatusCode(), 203);
  EXPECT_EQ(response.ReasonPhrase(), "Non-Authoritative Information");
  // Set as X-Answer and found as x-answer: header names are looked up without regard to case.
  EXPECT_EQ(response.Headers().TryGetValue("x-answer"), "42");
  EXPECT_EQ(response.ContentString(), "hi there");
  EXPECT_TRUE(response.IsSuccessStatusCode());
  EXPECT_EQ(response.RequestUri(), Url("/hello"));
}

TEST_F(HttpClientTests, SendsEachMethodWithItsBody) {
  // Answers method:body:content type, so a request without a body or a type shows up as empty
  // parts, as in "GET::".
  auto echo = [](const httplib::Request& request, httplib::Response& response) {
    response.set_content(request.method + ":" + request.body + ":" + request.get_header_value("Content-Type"),
                         "application/octet-stream");
  };
  server.Server().Get("/echo", echo).Post("/echo", echo).Put("/echo", echo).Delete("/echo", echo).Patch("/echo", echo);
  server.Server().Options("/echo", echo);
  server.Start();

  struct Case {
    HttpMethod method;
    bool withBody;
    std::string expected;
  };
  // POST appears with and without a body: the default text type must be sent along with content,
  // and must be absent when there is none.
  const Case cases[] = {
      {HttpMethod::Get(), false, "GET::"},
      {HttpMethod::Post(), true, "POST:payload:text/plain; charset=utf-8"},
      {HttpMethod::Post(), false, "POST::"},
      {HttpMethod::Put(), true, "PUT:payload:text/plain; charset=utf-8"},
      {HttpMethod::Delete(), false, "DELETE::"},
      {HttpMethod::Patch(), true, "PATCH:payload:text/plain; charset=utf-8"},
      {HttpMethod::Options(), false, "OPTIONS::"},
  };
  for (const auto& c : cases) {
    HttpRequestMessage request(c.method, Url("/echo"));
    if (c.withBody) request.SetContent(HttpContent::FromString("payload"));
    auto response = client.SendAsync(request).Get();
    EXPECT_EQ(response.StatusCode(), 200) << c.method.Method();
    EXPECT_EQ(response.ContentString(), c.expected) << c.method.Method();
  }
}

TEST_F(HttpClientTests, HeadGetsTheHeadersWithoutABody) {
  // The server answers HEAD from its GET route, so the length of 10 is announced although no body
  // follows.
  server.Server().Get("/file", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("0123456789", "application/octet-stream");
  });
  server.Start();
  auto response = client.SendAsync(HttpRequestMessage(HttpMethod::Head(), Url("/file"))).Get();
  EXPECT_EQ(response.StatusCode(), 200);
  EXPECT_EQ(response.Headers().TryGetValue("Content-Length"), "10");
  EXPECT_TRUE(response.Content().empty());
}

TEST_F(HttpClientTests, CarriesBinaryBodiesBothWaysUnchanged) {
  std::string bytes;
  // 31 is odd, so the pattern runs through all 256 byte values, zero included, before it repeats.
  // The length, 196615, is deliberately not a multiple of 65536, which leaves a short last piece
  // for code that works in blocks.
  for (int i = 0; i < 3 * 65536 + 7; ++i) bytes.push_back(static_cast<char>((i * 31) & 0xFF));
  server.Server().Post("/mirror", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content(request.body, "application/octet-stream");
  });
  server.Start();

  auto response =
      client.PostAsync(Url("/mirror"), HttpContent(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), "application/octet-stream"))
          .Get();

  EXPECT_EQ(response.ContentString(), bytes);
  EXPECT_EQ(server.Requests().at(0).Header("Content-Length"), std::to_string(bytes.size()));
}

TEST(HttpClientWireTests, SendsHeaderLinesInOrderDefaultsFirstAndNothingUnasked) {
  // This server replies with fixed bytes and keeps the request as received, so order and spelling
  // of the header lines can be checked without a parser in between.
  RawLoopbackServer server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
  HttpClient client;
  client.DefaultRequestHeaders().Add("X-Zulu", "default");
  client.DefaultRequestHeaders().Add("X-Override", "default");
  client.DefaultRequestHeaders().Add("X-Alpha", "default");
  HttpRequestMessage request(HttpMethod::Post(), server.BaseUrl() + "/order");
  request.Headers().Add("X-Mike", "1");
  // Same name as a default: the request's value replaces it, and the line takes its place among
  // the request's own headers, after X-Mike.
  request.Headers().Add("X-Override", "request");
  request.Headers().Add("X-Bravo", "");
  request.SetContent(HttpContent::FromString("<a/>", "text/xml"));

  auto response = client.SendAsync(request).Get();
  auto raw = server.RawRequest();

  EXPECT_EQ(response.ContentString(), "ok");
  auto head = raw.substr(0, raw.find("\r\n\r\n"));
  // Finds a complete header line only, since both line ends are part of the search. The head was
  // cut before its final line end, so one is added back to let the last header match.
  auto at = [&](const std::string& line) { return (head + "\r\n").find("\r\n" + line + "\r\n"); };
  // X-Bravo has an empty value and must still be sent, as a name and colon with nothing after
  // them.
  const std::string ordered[] = {"X-Zulu: default", "X-Alpha: default", "X-Mike: 1", "X-Override: request", "X-Bravo:",
                                 "Content-Type: text/xml; charset=utf-8"};
  // The request line comes first, so the position of a header found by the search is above 0.
  std::size_t previous = 0;
  for (const auto& line : ordered) {
    auto position = at(line);
    ASSERT_NE(position, std::string::npos) << line << "\n" << head;
    EXPECT_GT(position, previous) << line << "\n" << head;
    previous = position;
  }
  EXPECT_EQ(head.find("X-Override: default"), std::string::npos) << head;
  // Neither header was set by the caller, so neither may be added on the way out.
  EXPECT_EQ(head.find("Accept: "), std::string::npos) << head;
  EXPECT_EQ(head.find("Expect:"), std::string::npos) << head;
  EXPECT_NE(head.find("Content-Length: 4"), std::string::npos) << head;
  EXPECT_TRUE(raw.ends_with("\r\n\r\n<a/>"));
}

TEST_F(HttpClientTests, DecodesGzipAndDeflateAnswers) {
  const std::string text(20000, 'z');
  server.Server().Get("/gzip", [&](const httplib::Request&, httplib::Response& response) {
    response.set_header("Content-Encoding", "gzip");
    response.set_content(Compress(text, 15 + 16), "application/octet-stream");
  });
  server.Server().Get("/deflate", [&](const httplib::Request&, httplib::Response& response) {
    response.set_header("Content-Encoding", "deflate");
    response.set_content(Compress(text, 15), "application/octet-stream");
  });
  server.Start();

  for (const char* path : {"/gzip", "/deflate"}) {
    auto response = client.GetAsync(Url(path)).Get();
    EXPECT_EQ(response.ContentString(), text) << path;
    // Both headers describe the packed body. Once it is unpacked to 20000 characters they would
    // mislead a reader, so the client drops them.
    EXPECT_FALSE(response.Headers().Contains("Content-Encoding")) << path;
    EXPECT_FALSE(response.Headers().Contains("Content-Length")) << path;
  }
  // The test never sets this header; the client must offer both encodings by itself.
  auto accepted = server.Requests().at(0).Header("Accept-Encoding");
  EXPECT_NE(accepted.find("gzip"), std::string::npos);
  EXPECT_NE(accepted.find("deflate"), std::string::npos);
}

TEST_F(HttpClientTests, LeavesCompressedAnswersAloneWhenDecompressionIsOff) {
  const std::string packed = Compress("plain words", 15 + 16);
  server.Server().Get("/gzip", [&](const httplib::Request&, httplib::Response& response) {
    response.set_header("Content-Encoding", "gzip");
    response.set_content(packed, "application/octet-stream");
  });
  server.Start();
  // With the option off the client neither asks for compression nor touches the body, so the
  // encoding header stays to tell the caller what the bytes are.
  client.SetAutomaticDecompression(false);

  auto response = client.GetAsync(Url("/gzip")).Get();

  EXPECT_EQ(response.ContentString(), packed);
  EXPECT_EQ(response.Headers().TryGetValue("Content-Encoding"), "gzip");
  EXPECT_TRUE(server.Requests().at(0).Header("Accept-Encoding").empty());
}

TEST_F(HttpClientTests, ACorruptCompressedAnswerFailsTheRequest) {
  server.Server().Get("/broken", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("Content-Encoding", "gzip");
    response.set_content("this is not gzip at all", "application/octet-stream");
  });
  server.Start();
  auto task = client.GetAsync(Url("/broken"));
  // The unpacking error must surface as a request failure, not as a success with a damaged or
  // empty body.
  EXPECT_THROW(std::rethrow_exception(FailureOf(task)), HttpRequestException);
}

TEST_F(HttpClientTests, AnErrorStatusIsAnAnswerUntilEnsureSuccessStatusCode) {
  server.Server().Get("/missing", [](const httplib::Request&, httplib::Response& response) { response.status = 500; });
  server.Start();
  // Get does not throw here: a 500 is still a completed request, and only EnsureSuccessStatusCode
  // turns it into an exception, which carries the status.
  auto response = client.GetAsync(Url("/missing")).Get();
  EXPECT_EQ(response.StatusCode(), 500);
  EXPECT_FALSE(response.IsSuccessStatusCode());
  try {
    response.EnsureSuccessStatusCode();
    FAIL() << "no exception";
  } catch (const HttpRequestException& error) {
    EXPECT_EQ(error.StatusCode(), 500);
  }
}

TEST_F(HttpClientTests, NoServerListeningFailsWithARequestError) {
  // The port comes from a server that has started and gone again by the end of the block, so
  // nothing is expected to listen there when the request is made.
  int port = 0;
  {
    LoopbackHttpServer closed;
    closed.Start();
    port = closed.Port();
  }
  auto task = client.GetAsync("http://127.0.0.1:" + std::to_string(port) + "/");
  try {
    std::rethrow_exception(FailureOf(task));
  } catch (const HttpRequestException& error) {
    // 0 marks a failure in which no answer, and so no status, was received.
    EXPECT_EQ(error.StatusCode(), 0);
  }
  EXPECT_TRUE(task.IsFaulted());
}

TEST_F(HttpClientTests, TimesOutOnTheClockWhenTheServerDoesNotAnswer) {
  Gate gate;
  server.Server().Get("/slow", [&](const httplib::Request&, httplib::Response& response) {
    gate.Wait();
    response.set_content("late", "text/plain");
  });
  server.Start();
  client.SetTimeout(5s);

  auto task = client.GetAsync(Url("/slow"));
  // Makes sure that the request is in the handler before time moves; otherwise the clock could
  // advance before the time out has begun to count.
  ASSERT_TRUE(gate.WaitForEntered(1));
  // 4 of 5 seconds must leave the request running; the next second lands exactly on the limit and
  // must end it.
  clock->Advance(4s);
  EXPECT_FALSE(task.IsCompleted());
  clock->Advance(1s);
  auto failure = FailureOf(task);
  // Opened only once the failure has been collected, so the late answer cannot win the race.
  gate.Open();

  EXPECT_TRUE(task.IsFaulted());
  EXPECT_THROW(std::rethrow_exception(failure), TimeoutException);
}

TEST_F(HttpClientTests, AnAnswerBeforeTheTimeOutCompletesNormally) {
  Gate gate;
  server.Server().Get("/slow", [&](const httplib::Request&, httplib::Response& response) {
    gate.Wait();
    response.set_content("in time", "application/octet-stream");
  });
  server.Start();
  client.SetTimeout(5s);

  auto task = client.GetAsync(Url("/slow"));
  ASSERT_TRUE(gate.WaitForEntered(1));
  // 100 ms short of the limit, so the answer released next still counts.
  clock->Advance(4900ms);
  gate.Open();

  EXPECT_EQ(task.Get().ContentString(), "in time");
  // A finished request must take its time out timer off the clock; otherwise each request would
  // leave one behind.
  EXPECT_EQ(clock->PendingTimers(), 0u);
}

TEST_F(HttpClientTests, CancellationStopsARunningRequestAtOnce) {
  Gate gate;
  server.Server().Get("/slow", [&](const httplib::Request&, httplib::Response& response) {
    gate.Wait();
    response.set_content("late", "text/plain");
  });
  server.Start();
  async::CancellationTokenSource source;

  auto task = client.GetAsync(Url("/slow"), source.Token());
  ASSERT_TRUE(gate.WaitForEntered(1));
  source.Cancel();
  // The handler is still held at the gate here, so this can return only if cancellation ends the
  // request without waiting for the server.
  task.Wait();
  gate.Open();

  // Canceled and faulted are separate outcomes: a caller can tell its own cancellation from a
  // failed request.
  EXPECT_TRUE(task.IsCanceled());
}

// Quitting stops every request at once, whatever a server does, and any request started after it.
TEST_F(HttpClientTests, StoppingAllRequestsEndsRunningOnesAndRefusesNewOnes) {
  Gate gate;
  server.Server().Get("/silent", [&](const httplib::Request&, httplib::Response& response) {
    gate.Wait();
    response.set_content("late", "text/plain");
  });
  server.Server().Get("/", [](const httplib::Request&, httplib::Response& response) { response.set_content("x", "text/plain"); });
  server.Start();
  // A second client shows that the stop reaches requests of every instance, not just those of one.
  HttpClient other{clock};
  auto first = client.GetAsync(Url("/silent"));
  auto second = other.GetAsync(Url("/silent"));
  // Both requests must be in their handlers, so that the stop meets running requests and not ones
  // yet to be sent.
  ASSERT_TRUE(gate.WaitForEntered(2));

  HttpClient::StopAllRequests();
  first.Wait();
  second.Wait();
  // Started after the stop, and ended as canceled without the gate being opened.
  auto later = client.GetAsync(Url("/silent"));
  later.Wait();
  // The stop applies to the whole process and lasts until this call; without it, requests in the
  // tests that follow would be canceled too.
  HttpClient::ResumeRequestsForTesting();
  gate.Open();

  EXPECT_TRUE(first.IsCanceled());
  EXPECT_TRUE(second.IsCanceled());
  EXPECT_TRUE(later.IsCanceled());
  // Requests run again once resumed.
  EXPECT_EQ(client.GetAsync(Url("/")).Get().ContentString(), "x");
}

TEST_F(HttpClientTests, AnAlreadyCancelledTokenSendsNothing) {
  server.Server().Get("/", [](const httplib::Request&, httplib::Response& response) { response.set_content("x", "text/plain"); });
  server.Start();
  async::CancellationTokenSource source;
  source.Cancel();
  auto task = client.GetAsync(Url("/"), source.Token());
  task.Wait();
  EXPECT_TRUE(task.IsCanceled());
  // Canceling before the call must keep the request off the network entirely, not merely discard
  // its answer.
  EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(HttpClientTests, RefusesAddressesThatAreNotAbsoluteHttp) {
  for (const char* uri : {"ftp://127.0.0.1/file", "file:///etc/passwd", "not an address", "/relative/path", ""}) {
    // Thrown by GetAsync itself before any task exists, so there is no need to wait. The server is
    // not even started.
    EXPECT_THROW(client.GetAsync(uri), ArgumentException) << uri;
  }
}

TEST_F(HttpClientTests, FollowsRedirectsOnlyToHttpAddresses) {
  server.Server().Get("/moved", [&](const httplib::Request&, httplib::Response& response) {
    // The address is built when the request arrives, by which time the server has started and its
    // port is known.
    response.set_redirect(server.BaseUrl() + "/target");
  });
  server.Server().Get("/target", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("arrived", "application/octet-stream");
  });
  server.Server().Get("/to-file", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("file:///etc/passwd");
  });
  server.Start();

  auto followed = client.GetAsync(Url("/moved")).Get();
  EXPECT_EQ(followed.ContentString(), "arrived");
  // After a redirect the answer reports the address that finally replied, not the one asked for.
  EXPECT_EQ(followed.RequestUri(), Url("/target"));

  auto refused = client.GetAsync(Url("/to-file"));
  // The target must be refused as a failed request, never opened as a local file.
  EXPECT_THROW(std::rethrow_exception(FailureOf(refused)), HttpRequestException);

  client.SetAllowAutoRedirect(false);
  // With redirects off the 302 is itself the answer, and the caller can read the target from
  // Location.
  auto kept = client.GetAsync(Url("/moved")).Get();
  EXPECT_EQ(kept.StatusCode(), 302);
  EXPECT_EQ(kept.Headers().TryGetValue("Location"), Url("/target"));
}

TEST_F(HttpClientTests, AnAnswerLargerThanTheLimitFails) {
  server.Server().Get("/big", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(std::string(100000, 'b'), "application/octet-stream");
  });
  server.Start();
  // The body of 100000 bytes is a hundred times this limit; the request must fail rather than
  // return the first 1000 bytes.
  client.SetMaxResponseContentBufferSize(1000);
  auto task = client.GetAsync(Url("/big"));
  EXPECT_THROW(std::rethrow_exception(FailureOf(task)), HttpRequestException);
}

TEST(HttpClientSettingsTests, EveryRequestKeepsATimeOut) {
  HttpClient client;
  EXPECT_EQ(client.Timeout(), HttpClient::DefaultTimeout);
  EXPECT_THROW(client.SetTimeout(0s), ArgumentOutOfRangeException);
  EXPECT_THROW(client.SetTimeout(-1s), ArgumentOutOfRangeException);
  // The refused values must leave the earlier setting in place, so a client cannot end up without
  // a time out.
  EXPECT_EQ(client.Timeout(), HttpClient::DefaultTimeout);
}

// A server with a certificate made for this test, trusted through the client's option.
TEST(HttpClientSecureTests, AnHttpsRequestNeverFollowsARedirectToPlainHttp) {
  // TARVOLIN_HOME must be set, since a path cannot be built from a null pointer. The key and
  // certificate are written to that folder.
  auto folder = std::filesystem::path(std::getenv("TARVOLIN_HOME"));
  auto cert = (folder / "cert.pem").string(), key = (folder / "key.pem").string();
  // Needs the openssl tool on the command path. The address goes in as a subject alternative name
  // because the client connects by IP, and that is the entry an IP address is checked against.
  std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                     "-addext subjectAltName=IP:127.0.0.1 -keyout '" + key + "' -out '" + cert + "' 2>/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0);

  LoopbackHttpServer plain;
  plain.Server().Post("/landed", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
  plain.Start();
  httplib::SSLServer secure(cert.c_str(), key.c_str());
  ASSERT_TRUE(secure.is_valid());
  secure.Get("/fine", [](const httplib::Request&, httplib::Response& res) { res.set_content("fine", "text/plain"); });
  secure.Get("/upgrade", [&](const httplib::Request&, httplib::Response& res) {
    res.status = 302;
    // A relative target keeps the scheme of the request, so this redirect stays on https and may
    // be followed.
    res.set_header("Location", "/fine");
  });
  secure.Post("/report", [&](const httplib::Request&, httplib::Response& res) {
    // 307 asks for the same method and body again, so following it would send the report's text
    // over plain http.
    res.status = 307;
    res.set_header("Location", plain.BaseUrl() + "/landed");
  });
  // Binding here, ahead of the serving thread, makes the port known before the base address is
  // built.
  int port = secure.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { secure.listen_after_bind(); });
  std::string base = "https://127.0.0.1:" + std::to_string(port);

  HttpClient client;
  client.SetTrustedCertificatesFile(cert);
  EXPECT_EQ(client.GetAsync(base + "/upgrade").Get().StatusCode(), 200);  // https to https is followed
  auto report = client.PostAsync(base + "/report", HttpContent::FromString("a private error report"));
  try {
    report.Get();
    ADD_FAILURE() << "the downgrade was followed";
  } catch (const HttpRequestException& e) {
    // The wording is checked so that another failure, such as a rejected certificate, cannot pass
    // for the refused redirect.
    EXPECT_NE(std::string(e.what()).find("insecure"), std::string::npos) << e.what();
  }
  EXPECT_EQ(plain.RequestCount(), 0u);  // nothing was sent in clear text

  // Stopping makes listen_after_bind return; the thread must then be joined, because destroying a
  // joinable std::thread ends the program.
  secure.stop();
  serving.join();
}

}  // namespace
}  // namespace tarvolin::platform::net
