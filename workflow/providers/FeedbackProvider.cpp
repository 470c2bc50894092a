#include "workflow/providers/FeedbackProvider.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <vector>

#include "platform/async/Tasks.h"
#include "platform/core/Exceptions.h"
#include "platform/net/HttpClient.h"

namespace tarvolin::workflow {

namespace {

platform::async::Task<> Post(std::string address, std::string json) {
  platform::net::HttpClient client;
  client.SetTimeout(std::chrono::seconds(100));
  platform::net::HttpRequestMessage request(platform::net::HttpMethod::Post(), std::move(address));
  request.Headers().Set("Accept-Encoding", "gzip");
  request.SetContent(platform::net::HttpContent(std::vector<std::uint8_t>(json.begin(), json.end()), "application/json"));
  auto sending = client.SendAsync(std::move(request));
  auto answer = co_await sending.ConfigureAwait(false);
  // A refused post must not look delivered: the feedback would be lost without anyone knowing.
  answer.EnsureSuccessStatusCode();
}

}  // namespace

FeedbackProvider& FeedbackProvider::Instance() {
  static FeedbackProvider instance;
  return instance;
}

std::string FeedbackProvider::FeedbackEndpoint() const {
  std::lock_guard lock(mutex_);
  return endpoint_;
}

void FeedbackProvider::SetFeedbackEndpoint(std::string endpoint) {
  std::lock_guard lock(mutex_);
  endpoint_ = std::move(endpoint);
}

std::string FeedbackProvider::ToJson(const Feedback& feedback) {
  nlohmann::ordered_json object;
  object["ApplicationName"] = feedback.ApplicationName;
  object["ApplicationVersion"] = feedback.ApplicationVersion;
  object["Body"] = feedback.Body;
  object["Subject"] = feedback.Subject;
  // Invalid UTF-8 from a text box is replaced rather than failing the whole feedback.
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

platform::async::Task<> FeedbackProvider::SendFeedback(Feedback feedback) {
  auto endpoint = FeedbackEndpoint();
  return platform::async::Run([endpoint = std::move(endpoint), feedback = std::move(feedback)]() -> platform::async::Task<> {
    if (endpoint.empty()) throw platform::InvalidOperationException("No feedback service address is set.");
    auto base = endpoint;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return Post(base + "/feedback", ToJson(feedback));
  });
}

}  // namespace tarvolin::workflow
