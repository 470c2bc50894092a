/*
 * Sends log records to a real HTTP server on the loopback address and checks what arrives and how
 * the answer is judged. A LogRequestState holds the record and yields it in parts; each
 * SendNextPartAsync call posts one part and returns the HTTP status, or 0 when there was no
 * answer. PartAnswer turns that status into accepted, refused or neither. The fixture swaps the
 * process-wide default clock for a manual one, so a time-out happens when a test advances the
 * clock.
 */
#include "foundation/logging/ErrorPartSender.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <atomic>
#include <memory>

#include "platform/async/Clock.h"
#include "platform/core/Base64.h"
#include "tests/support/LoopbackHttpServer.h"

namespace tarvolin::foundation::logging {
namespace {

using namespace std::chrono_literals;


struct SentPart {
  std::string requestId;
  std::vector<std::uint8_t> bytes;
  std::string completed;
};

// Undoes the Base64 step so that tests can compare bytes. pugixml returns empty text for a missing
// element, so a wrong document shows up as a failed comparison and not as a crash.
SentPart ParseBody(const std::string& body) {
  pugi::xml_document document;
  EXPECT_TRUE(document.load_string(body.c_str()));
  auto operation = document.child("Envelope").child("Body").child("SaveExceptionPart");
  return {operation.child_value("requestId"), platform::Base64::Decode(operation.child_value("errorPart")),
          operation.child_value("completed")};
}

std::vector<std::uint8_t> Record(std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return bytes;
}

class ErrorPartSenderTests : public ::testing::Test {
 protected:
  // Keeps the previous default clock, because the setting is global and the destructor must put it
  // back for tests that run later.
  ErrorPartSenderTests() : previousClock(platform::async::Clock::Default()) {
    platform::async::Clock::SetDefault(clock);
    settings.Address = server.BaseUrl();
    settings.ServiceNamespace = "http://logging.test/";
  }
  ~ErrorPartSenderTests() override { platform::async::Clock::SetDefault(previousClock); }

  void AnswerWith(int status) {
    // The handler is registered before the server starts and copies the status, so it does not
    // depend on this call's local variable.
    server.Server().Post(LoggingServiceSettings::ServicePath, [status](const httplib::Request&, httplib::Response& response) { response.status = status; });
    server.Start();
  }

  std::shared_ptr<platform::async::ManualClock> clock = std::make_shared<platform::async::ManualClock>();
  std::shared_ptr<platform::async::Clock> previousClock;
  testing::LoopbackHttpServer server;
  LoggingServiceSettings settings;
};

TEST_F(ErrorPartSenderTests, SendsEachPartAsASoapRequestUnderOneRequestId) {
  AnswerWith(200);
  // One byte more than 16384, so the record needs a full first part and a second part holding a
  // single byte.
  const auto record = Record(16385);
  auto state = std::make_shared<LogRequestState>(platform::Guid::NewGuid(), record);

  EXPECT_EQ(ErrorPartSender::SendNextPartAsync(state, settings).Get(), 200);
  EXPECT_FALSE(state->PartsEnded());
  EXPECT_EQ(ErrorPartSender::SendNextPartAsync(state, settings).Get(), 200);
  EXPECT_TRUE(state->PartsEnded());

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  std::vector<std::uint8_t> joined;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const auto& request = requests[i];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, LoggingServiceSettings::ServicePath);
    EXPECT_EQ(request.Header("SOAPAction"), "\"http://logging.test/ILoggingService/SaveExceptionPart\"");
    EXPECT_EQ(request.Header("Content-Type"), "text/xml; charset=utf-8");
    auto part = ParseBody(request.body);
    EXPECT_EQ(part.requestId, state->RequestId().ToString());
    // Only the last request may be marked completed, while the request id stays the same for both.
    EXPECT_EQ(part.completed, i == 1 ? "true" : "false");
    joined.insert(joined.end(), part.bytes.begin(), part.bytes.end());
  }
  EXPECT_EQ(ParseBody(requests[1].body).bytes.size(), 1u);
  EXPECT_EQ(joined, record);
}

TEST_F(ErrorPartSenderTests, AnEmptyRecordGoesOutAsOneEmptyCompletedPart) {
  AnswerWith(200);
  auto state = std::make_shared<LogRequestState>(platform::Guid::NewGuid(), std::vector<std::uint8_t>{});
  EXPECT_EQ(ErrorPartSender::SendNextPartAsync(state, settings).Get(), 200);
  auto part = ParseBody(server.Requests().at(0).body);
  EXPECT_TRUE(part.bytes.empty());
  EXPECT_EQ(part.completed, "true");
}

TEST_F(ErrorPartSenderTests, OnlyASuccessStatusCountsAsDeliveredAndOnlyALastingClientErrorAsARefusal) {
  std::atomic<int> status = 200;  // the server's thread reads it
  server.Server().Post(LoggingServiceSettings::ServicePath,
                       [&](const httplib::Request&, httplib::Response& response) { response.status = status.load(); });
  server.Start();
  struct Case {
    int answer;
    bool delivered;
    bool refusal;
  };
  // 408 and 429 are client errors that may pass with time, so they count as neither delivered nor
  // refused, like the 5xx answers and the redirect 301.
  const Case cases[] = {{200, true, false},  {202, true, false},  {299, true, false},  {301, false, false},
                        {400, false, true},  {404, false, true},  {408, false, false}, {413, false, true},
                        {429, false, false}, {500, false, false}, {503, false, false}};
  for (const auto& [answer, delivered, refusal] : cases) {
    status = answer;
    // A new state for each answer, since the previous one has already given up its single 10-byte
    // part.
    auto state = std::make_shared<LogRequestState>(platform::Guid::NewGuid(), Record(10));
    const PartAnswer got{ErrorPartSender::SendNextPartAsync(state, settings).Get()};
    EXPECT_EQ(got.StatusCode, answer);
    EXPECT_EQ(got.Accepted(), delivered) << answer;
    EXPECT_EQ(got.IsRefusal(), refusal) << answer;
  }
}

TEST_F(ErrorPartSenderTests, NoAnswerIsAFailureNotAnError) {
  int port = 0;
  {
    // Starting and then destroying a server yields a port number on which nothing is listening any
    // more.
    testing::LoopbackHttpServer closed;
    closed.Start();
    port = closed.Port();
  }
  settings.Address = "127.0.0.1:" + std::to_string(port);
  auto state = std::make_shared<LogRequestState>(platform::Guid::NewGuid(), Record(10));
  EXPECT_EQ(ErrorPartSender::SendNextPartAsync(state, settings).Get(), 0);
}

TEST_F(ErrorPartSenderTests, ARequestThatOutlivesItsTimeOutFails) {
  // Shared with the handler: the server thread may still be leaving Wait() when the test body ends.
  auto gate = std::make_shared<testing::Gate>();
  server.Server().Post(LoggingServiceSettings::ServicePath, [gate](const httplib::Request&, httplib::Response&) { gate->Wait(); });
  server.Start();
  settings.Timeout = 10s;
  auto state = std::make_shared<LogRequestState>(platform::Guid::NewGuid(), Record(10));

  auto sent = ErrorPartSender::SendNextPartAsync(state, settings);
  // Makes sure the request has reached the handler before time moves, so it is an outstanding
  // request that times out.
  ASSERT_TRUE(gate->WaitForEntered(1));
  // Advances by exactly the configured time-out; reaching the limit is enough.
  clock->Advance(10s);
  // The result is taken while the gate is still shut, so the handler cannot have answered in the
  // meantime.
  const bool delivered = PartAnswer{sent.Get()}.Accepted();
  gate->Open();

  EXPECT_FALSE(delivered);
}

TEST_F(ErrorPartSenderTests, WithDeliveryOffNothingIsSentOrTaken) {
  AnswerWith(200);
  // An empty address is what switches delivery off, even though a working server is listening.
  settings.Address.clear();
  auto state = std::make_shared<LogRequestState>(platform::Guid::NewGuid(), Record(10));
  EXPECT_EQ(ErrorPartSender::SendNextPartAsync(state, settings).Get(), 0);
  // The part is still there in full, so the skipped send did not use up any of the record.
  EXPECT_EQ(state->GetNextPart().size(), 10u);
  EXPECT_EQ(server.RequestCount(), 0u);
}

}  // namespace
}  // namespace tarvolin::foundation::logging
