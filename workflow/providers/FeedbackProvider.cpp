/*
 * Turns a Feedback into a JSON body and posts it to an address derived from a local setting.
 * SendFeedback works out the address through FeedbackUrl on the calling thread, then hands it with
 * the feedback to a background task that serializes and calls Post. The address is not cached, so
 * a changed setting takes effect with the next send.
 */
#include "workflow/providers/FeedbackProvider.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <vector>

#include "platform/async/Tasks.h"
#include "platform/core/Exceptions.h"
#include "platform/net/HttpClient.h"
#include "platform/storage/ApplicationData.h"

namespace tarvolin::workflow {

namespace {

// Both strings are taken by value because the coroutine outlives the call that starts it;
// references could dangle once it suspends.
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
  auto value = platform::storage::ApplicationData::Current()->LocalSettings()->Values().Lookup(AddressSettingKey);
  auto text = value.TryGet<std::string>().value_or("");
  auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  // Trims both ends: " host:80 " has its first kept character at 1 and its last at 7, so 7
  // characters remain, "host:80". Text of blanks alone has already returned as empty.
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

void FeedbackProvider::SetFeedbackEndpoint(const std::string& endpoint) {
  auto& values = platform::storage::ApplicationData::Current()->LocalSettings()->Values();
  // Only an exactly empty string removes the setting; a blank one is stored, and FeedbackEndpoint
  // then reads it as no address.
  if (endpoint.empty()) values.Remove(AddressSettingKey);
  else values.Insert(AddressSettingKey, endpoint);
}

std::string FeedbackProvider::FeedbackUrl() const {
  auto base = FeedbackEndpoint();
  if (base.empty()) return {};
  if (base.rfind("http://", 0) != 0 && base.rfind("https://", 0) != 0) base = "http://" + base;
  while (base.ends_with('/')) base.pop_back();
  return base + FeedbackPath;
}

std::string FeedbackProvider::ToJson(const Feedback& feedback) {
  nlohmann::ordered_json object;
  // A missing field is sent as null rather than left out, so the object has the same four keys
  // every time.
  auto text = [](const std::optional<std::string>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
  };
  object["ApplicationName"] = text(feedback.ApplicationName);
  object["ApplicationVersion"] = text(feedback.ApplicationVersion);
  object["Body"] = text(feedback.Body);
  object["Subject"] = text(feedback.Subject);
  // Invalid UTF-8 from a text box is replaced rather than failing the whole feedback.
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

platform::async::Task<> FeedbackProvider::SendFeedback(Feedback feedback) {
  auto url = FeedbackUrl();
  return platform::async::Run([url = std::move(url), feedback = std::move(feedback)]() -> platform::async::Task<> {
    // Thrown inside the task, so a missing address faults the task the caller awaits instead of
    // escaping from the SendFeedback call itself.
    if (url.empty()) throw platform::InvalidOperationException("No feedback service address is set.");
    return Post(url, ToJson(feedback));
  });
}

}  // namespace tarvolin::workflow
