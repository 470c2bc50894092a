/*
 * Turns events and views into form-encoded hits and posts them in background tasks. SendEvent and
 * SendView supply the fields of their kind; Send puts the common fields in front, encodes the
 * whole, starts Post and records the task in pending_, which Flush waits on. mutex_ guards
 * pending_ alone: configuration_ does not change after the constructor, so it is read without the
 * lock.
 */
#include "platform/system/AnalyticsTracker.h"

#include <cctype>
#include <random>

#include "platform/async/Tasks.h"
#include "platform/net/HttpClient.h"

namespace tarvolin::platform::system {

namespace {

std::string RandomClientId() {
  std::random_device device;
  std::mt19937_64 generator((static_cast<std::uint64_t>(device()) << 32) ^ device());
  std::uniform_int_distribution<unsigned> nibble(0, 15);
  static constexpr char hex[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 32; ++i) {
    // Dashes before these digits give the 8-4-4-4-12 grouping of a UUID.
    if (i == 8 || i == 12 || i == 16 || i == 20) id += '-';
    unsigned value = nibble(generator);
    if (i == 12) value = 4;                    // version 4: random
    // Keeps two random bits under a fixed high bit, so the digit is 8, 9, a or b: 6 becomes 8 | 2
    // = 10, written "a".
    if (i == 16) value = 8 | (value & 3);      // the RFC 4122 variant
    id += hex[value];
  }
  return id;
}

async::Task<bool> Off() { co_return false; }

}  // namespace

AnalyticsTracker::AnalyticsTracker(AnalyticsConfiguration configuration) : configuration_(std::move(configuration)) {
  // Chosen once here, so all hits of this tracker carry the same id.
  if (configuration_.ClientId.empty()) configuration_.ClientId = RandomClientId();
}

std::string AnalyticsTracker::EncodeForm(const std::vector<std::pair<std::string, std::string>>& fields) {
  static constexpr char hex[] = "0123456789ABCDEF";
  auto encode = [](std::string& out, const std::string& text) {
    // Unsigned matters twice: isalnum is undefined for negative values, and c >> 4 must stay
    // within 0 to 15 to index hex. The UTF-8 bytes C3 A9 become "%C3%A9".
    for (unsigned char c : text) {
      if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
        out += static_cast<char>(c);
      } else if (c == ' ') {
        out += '+';
      } else {
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
      }
    }
  };
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += '&';
    encode(body, name);
    body += '=';
    encode(body, value);
  }
  return body;
}

async::Task<bool> AnalyticsTracker::SendEvent(const std::string& category, const std::string& action,
                                              const std::string& label, std::int64_t value) {
  return Send({{"t", "event"}, {"ec", category}, {"ea", action}, {"el", label}, {"ev", std::to_string(value)}});
}

async::Task<bool> AnalyticsTracker::SendView(const std::string& screenName) {
  return Send({{"t", "screenview"}, {"cd", screenName}});
}

async::Task<bool> AnalyticsTracker::Send(std::vector<std::pair<std::string, std::string>> fields) {
  if (!IsEnabled()) return Off();
  std::vector<std::pair<std::string, std::string>> hit{{"v", "1"},
                                                       {"tid", configuration_.TrackingId},
                                                       {"cid", configuration_.ClientId},
                                                       {"an", configuration_.ApplicationName},
                                                       {"av", configuration_.ApplicationVersion}};
  hit.insert(hit.end(), fields.begin(), fields.end());
  // The lambda owns copies of the endpoint and the body, and Post is static, so the running post
  // does not use the tracker.
  auto sent = async::Run([endpoint = configuration_.Endpoint, body = EncodeForm(hit)] { return Post(endpoint, body); });
  std::lock_guard lock(mutex_);
  // Finished tasks are dropped at each send, which keeps the list from growing with every hit.
  std::erase_if(pending_, [](const async::Task<bool>& task) { return task.IsCompleted(); });
  pending_.push_back(sent);
  return sent;
}

async::Task<> AnalyticsTracker::Flush() {
  std::vector<async::Task<bool>> pending;
  {
    std::lock_guard lock(mutex_);
    // Works on a copy so the lock is not held across co_await; sends can go on meanwhile, and hits
    // added after this point are not waited for.
    pending = pending_;
  }
  for (auto& task : pending) co_await task.ConfigureAwait(false);
}

// Takes its strings by value because a coroutine's references could dangle once it suspends.
async::Task<bool> AnalyticsTracker::Post(std::string endpoint, std::string body) {
  try {
    net::HttpClient client;
    auto answer = co_await client
                      .PostAsync(std::move(endpoint),
                                 net::HttpContent(std::vector<std::uint8_t>(body.begin(), body.end()),
                                                  "application/x-www-form-urlencoded"))
                      .ConfigureAwait(false);
    // An error status gives false, the same as a hit that could not be delivered.
    co_return answer.IsSuccessStatusCode();
  } catch (...) {
    // No network, a refused address or a time-out: the hit is dropped.
    co_return false;
  }
}

}  // namespace tarvolin::platform::system
