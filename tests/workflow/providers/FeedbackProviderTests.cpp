/*
 * Sends feedback through FeedbackProvider to an HTTP server on loopback and checks the request,
 * the failures and the stored address. The fixture's Answer installs a handler that records each
 * body and replies with a chosen status; Bodies reads the records back under the same mutex. A
 * test has to start the server and point the provider at it before sending. The timeout test
 * replaces real waiting with a controllable clock, and the last two tests need no server, as they
 * look only at the JSON text and the address built from the settings.
 */
#include "workflow/providers/FeedbackProvider.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/net/HttpRequestException.h"
#include "platform/storage/ApplicationData.h"
#include "tests/support/AsyncTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"

namespace support = tarvolin::testing;
namespace platform = tarvolin::platform;
using namespace tarvolin::workflow;
using namespace std::chrono_literals;

namespace {

Feedback SampleFeedback() {
  Feedback feedback;
  feedback.Subject = "Rate and Review";
  // Line breaks, quotes and non-ASCII letters are here so that the expected JSON shows both what
  // gets escaped and what passes through as UTF-8.
  feedback.Body = "me@example.org\nRate: 4\nFine \"quotes\" and ünïcode";
  feedback.ApplicationName = "Tarvolin";
  feedback.ApplicationVersion = "1.2.3.0";
  return feedback;
}

// The feedback service on loopback; keeps the bodies it receives.
class FeedbackProviderTests : public ::testing::Test {
 protected:
  void Answer(int status) {
    server_.Server().Post("/feedback", [this, status](const httplib::Request& request, httplib::Response& response) {
      // The handler runs on a server thread while the test reads from its own, so both sides take
      // the mutex.
      std::lock_guard lock(mutex_);
      bodies_.push_back(request.body);
      response.status = status;
    });
    server_.Start();
  }
  std::vector<std::string> Bodies() {
    std::lock_guard lock(mutex_);
    return bodies_;
  }

  support::LoopbackHttpServer server_;
  FeedbackProvider provider_;

 private:
  std::mutex mutex_;
  std::vector<std::string> bodies_;
};

}  // namespace

TEST_F(FeedbackProviderTests, PostsTheFeedbackAsJsonToTheServicesFeedbackPath) {
  Answer(200);
  // The trailing slash must not be doubled: the request path checked below is /feedback, not
  // //feedback.
  provider_.SetFeedbackEndpoint(server_.BaseUrl() + "/");
  provider_.SendFeedback(SampleFeedback()).Get();

  auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/feedback");
  EXPECT_EQ(requests[0].Header("Content-Type"), "application/json");
  EXPECT_EQ(requests[0].Header("Accept-Encoding"), "gzip");
  ASSERT_EQ(Bodies().size(), 1u);
  EXPECT_EQ(Bodies()[0],
            "{\"ApplicationName\":\"Tarvolin\",\"ApplicationVersion\":\"1.2.3.0\","
            "\"Body\":\"me@example.org\\nRate: 4\\nFine \\\"quotes\\\" and ünïcode\",\"Subject\":\"Rate and Review\"}");
}

TEST_F(FeedbackProviderTests, FailsWhenTheFeedbackCouldNotBeDelivered) {
  Answer(500);
  std::string closed;
  {
    support::LoopbackHttpServer gone;
    // Only the address outlives this scope; the server is destroyed before the provider tries to
    // reach it.
    closed = gone.BaseUrl();
  }
  provider_.SetFeedbackEndpoint(server_.BaseUrl());
  EXPECT_THROW(provider_.SendFeedback(SampleFeedback()).Get(), platform::net::HttpRequestException);
  provider_.SetFeedbackEndpoint(closed);
  EXPECT_THROW(provider_.SendFeedback(SampleFeedback()).Get(), platform::net::HttpRequestException);
  provider_.SetFeedbackEndpoint("");
  EXPECT_THROW(provider_.SendFeedback(SampleFeedback()).Get(), platform::InvalidOperationException);
  // Just the attempt answered with 500 reached the handler. The one to the closed server and the
  // one with an empty address left no body.
  EXPECT_EQ(Bodies().size(), 1u);
}

TEST_F(FeedbackProviderTests, GivesUpAfterAHundredSeconds) {
  support::UiThreadScope ui;
  support::Gate gate;
  server_.Server().Post("/feedback", [&gate](const httplib::Request&, httplib::Response&) { gate.Wait(); });
  server_.Start();
  provider_.SetFeedbackEndpoint(server_.BaseUrl());

  auto sent = provider_.SendFeedback(SampleFeedback());
  // The request must be held in the handler before the clock moves, or the advance could come
  // before the send is under way.
  ASSERT_TRUE(gate.WaitForEntered(1));
  // At 99 seconds the send is still pending; one more second makes 100 and ends it with a
  // TimeoutException.
  ui.clock->Advance(99s);
  EXPECT_FALSE(sent.IsCompleted());
  ui.clock->Advance(1s);
  EXPECT_THROW(sent.Get(), platform::TimeoutException);
  // Lets the handler, still blocked in Wait, return.
  gate.Open();
}

TEST(FeedbackProviderJsonTests, KeepsTheMemberOrderSendsAbsentTextsAsNullAndSurvivesBrokenText) {
  Feedback feedback;
  // The byte 0xFF can't occur in UTF-8, so it is expected back as the replacement character U+FFFD
  // (EF BF BD). The two fields left unset become null, while the Subject set to "" stays an empty
  // string.
  feedback.Body = "bad \xff byte";
  feedback.Subject = "";
  EXPECT_EQ(FeedbackProvider::ToJson(feedback),
            "{\"ApplicationName\":null,\"ApplicationVersion\":null,\"Body\":\"bad \xEF\xBF\xBD byte\",\"Subject\":\"\"}");
  EXPECT_EQ(&FeedbackProvider::Instance(), &FeedbackProvider::Instance());
}

TEST(FeedbackProviderSettingsTests, TheAddressComesFromTheLocalSettings) {
  struct Case {
    const char* stored;
    const char* url;
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {"feedback.example.org:8080", "http://feedback.example.org:8080/feedback"},
      {" https://feedback.example.org/ ", "https://feedback.example.org/feedback"},
      {"http://127.0.0.1/api//", "http://127.0.0.1/api/feedback"},
  };
  FeedbackProvider provider;
  for (const auto& c : cases) {
    provider.SetFeedbackEndpoint(c.stored);
    EXPECT_EQ(provider.FeedbackUrl(), c.url) << c.stored;
  }
  // Writes a number straight into the settings where text is expected. The same provider then
  // reports no URL, so it looks the setting up again instead of keeping the last address.
  tarvolin::platform::storage::ApplicationData::Current()->LocalSettings()->Values().Insert(
      FeedbackProvider::AddressSettingKey, std::int32_t{5});
  EXPECT_EQ(provider.FeedbackUrl(), "");
}
